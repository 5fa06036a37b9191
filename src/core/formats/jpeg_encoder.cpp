// The JPEG writer: tables, then the picture MCU row by MCU row under one progress window.
//
// For each MCU row the picture's rows (bottom-up B,G,R) are converted into top-down sample
// bands that cover whole MCUs; the area beyond the picture repeats its last column and row,
// which keeps the edge blocks cheap to code and invisible after decoding. Chroma is reduced
// to the means of 2x2 samples as each row pair is complete, so only a quarter of it is kept.
// The band is then coded MCU by MCU: for colour four luminance blocks, then one Cb and one Cr
// block, and the coded bytes go to the output before the next band is filled.
//
// The bands are our own scratch memory, a few rows deep: the picture, and with it the undo
// copy, is only read. Esc ends the writer with a cancelled outcome; a save then discards what
// was written.

#include "core/formats/jpeg_encoder.h"

#include <algorithm>
#include <cstring>

#include "core/common/messages.h"
#include "core/formats/jpeg_encoder_internal.h"

namespace vistarel::formats {

namespace {

using namespace jpeg;

struct Setup {
    bool colour = false;
    size_t width = 0, height = 0;
    size_t mcuSize = 8;  // pixels per MCU side: 16 for 4:2:0
    size_t mcusX = 0, mcusY = 0;
    size_t planeWidth = 0, planeHeight = 0;
    uint8_t quant[2][64] = {};  // zigzag order
    uint8_t densityUnits = 0;
    uint16_t xDensity = 1, yDensity = 1;
};

void scaleQuantTable(const std::array<uint8_t, 64>& base, int quality, uint8_t out[64]) {
    quality = std::clamp(quality, 1, 100);
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    for (int k = 0; k < 64; ++k) {
        const int v = (base[kNaturalOrder[k]] * scale + 50) / 100;
        out[k] = static_cast<uint8_t>(std::clamp(v, 1, 255));
    }
}

uint16_t densityFor(int32_t pixelsPerMetre) {
    // Clamped to the 16-bit field, and never 0, which JFIF does not allow.
    const double dpi = pixelsPerMetre * document::kDpiPerPixelsPerMetre;
    if (dpi >= 65535.0) return 65535;
    return static_cast<uint16_t>(std::max(1, static_cast<int>(dpi)));
}

Setup setupFor(const document::Picture& p, int quality) {
    Setup s;
    s.colour = p.pictureType == document::PictureType::TrueColour;
    s.width = p.width();
    s.height = p.height();
    s.mcuSize = s.colour ? 16 : 8;
    s.mcusX = (s.width + s.mcuSize - 1) / s.mcuSize;
    s.mcusY = (s.height + s.mcuSize - 1) / s.mcuSize;
    s.planeWidth = s.mcusX * s.mcuSize;
    s.planeHeight = s.mcusY * s.mcuSize;
    scaleQuantTable(kLuminanceQuant, quality, s.quant[0]);
    scaleQuantTable(kChrominanceQuant, quality, s.quant[1]);
    const auto h = document::readBitmapHeader(p.bitmapInfo);
    if (h.xPixelsPerMetre != 0) {
        s.densityUnits = 1;
        s.xDensity = densityFor(h.xPixelsPerMetre);
        s.yDensity = densityFor(h.yPixelsPerMetre);
    }
    return s;
}

// One row of the half-size chroma plane: means of 2x2 samples of two full rows.
void averageRows(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t halfWidth) {
    for (size_t c = 0; c < halfWidth; ++c)
        out[c] = static_cast<uint8_t>((a[2 * c] + a[2 * c + 1] + b[2 * c] + b[2 * c + 1]) / 4);
}

// The samples of MCU row `my`: Y (or grey) at full size, Cb and Cr already reduced to half
// size, padded to whole MCUs by repeating the last column and row.
void fillBand(const document::Picture& p, const Setup& s, size_t my, uint8_t* const* band,
              std::vector<uint8_t> (&chroma)[2][2]) {
    const size_t pw = s.planeWidth, hw = pw / 2;
    auto pad = [&](uint8_t* row) { std::memset(row + s.width, row[s.width - 1], pw - s.width); };
    const size_t first = my * s.mcuSize;
    for (size_t r = 0; r < s.mcuSize; ++r) {
        // Rows past the picture repeat its last row.
        const uint8_t* src = p.pictureRow(std::min(first + r, s.height - 1));
        uint8_t* y = band[0] + r * pw;
        if (!s.colour) {
            std::memcpy(y, src, s.width);
            pad(y);
            continue;
        }
        const size_t slot = r & 1;
        convertRowToYCbCr(src, SampleOrder::Bgr, y, chroma[0][slot].data(), chroma[1][slot].data(),
                          s.width);
        pad(y);
        pad(chroma[0][slot].data());
        pad(chroma[1][slot].data());
        if (slot == 1)
            for (int c = 0; c < 2; ++c)
                averageRows(chroma[c][0].data(), chroma[c][1].data(), band[1 + c] + r / 2 * hw, hw);
    }
}

void writeMarker(BitWriter& w, uint8_t marker, const std::vector<uint8_t>& body) {
    const size_t length = body.size() + 2;
    const uint8_t head[4] = {0xFF, marker, static_cast<uint8_t>(length >> 8),
                             static_cast<uint8_t>(length)};
    w.bytes(head, 4);
    w.bytes(body.data(), body.size());
}

void writeHuffmanTable(BitWriter& w, int tableClass, int number, const HuffmanCounts& source) {
    std::vector<uint8_t> body{static_cast<uint8_t>(tableClass * 16 + number)};
    body.insert(body.end(), source.counts, source.counts + 16);
    body.insert(body.end(), source.symbols, source.symbols + source.symbolCount);
    writeMarker(w, kDht, body);
}

void writeHeaders(BitWriter& w, const Setup& s) {
    const uint8_t soi[2] = {0xFF, kSoi};
    w.bytes(soi, 2);
    writeMarker(w, kApp0,
                {'J', 'F', 'I', 'F', 0, 1, 1, s.densityUnits, static_cast<uint8_t>(s.xDensity >> 8),
                 static_cast<uint8_t>(s.xDensity), static_cast<uint8_t>(s.yDensity >> 8),
                 static_cast<uint8_t>(s.yDensity), 0, 0});
    const int tables = s.colour ? 2 : 1;
    for (int t = 0; t < tables; ++t) {
        std::vector<uint8_t> body{static_cast<uint8_t>(t)};
        body.insert(body.end(), s.quant[t], s.quant[t] + 64);
        writeMarker(w, kDqt, body);
    }
    const int count = s.colour ? 3 : 1;
    std::vector<uint8_t> sof{8,
                             static_cast<uint8_t>(s.height >> 8),
                             static_cast<uint8_t>(s.height),
                             static_cast<uint8_t>(s.width >> 8),
                             static_cast<uint8_t>(s.width),
                             static_cast<uint8_t>(count)};
    for (int c = 0; c < count; ++c) {
        const uint8_t sampling = (s.colour && c == 0) ? 0x22 : 0x11;
        sof.push_back(static_cast<uint8_t>(c + 1));
        sof.push_back(sampling);
        sof.push_back(static_cast<uint8_t>(c ? 1 : 0));
    }
    writeMarker(w, kSof0, sof);
    writeHuffmanTable(w, 0, 0, kLuminanceDc);
    writeHuffmanTable(w, 1, 0, kLuminanceAc);
    if (s.colour) {
        writeHuffmanTable(w, 0, 1, kChrominanceDc);
        writeHuffmanTable(w, 1, 1, kChrominanceAc);
    }
    std::vector<uint8_t> sos{static_cast<uint8_t>(count)};
    for (int c = 0; c < count; ++c) {
        sos.push_back(static_cast<uint8_t>(c + 1));
        sos.push_back(static_cast<uint8_t>(c ? 0x11 : 0x00));
    }
    for (uint8_t b : {0, 63, 0}) sos.push_back(b);
    writeMarker(w, kSos, sos);
}

// The tables of the coding pass.
struct Coder {
    Quantiser quant[2];
    EncodeTable dc[2], ac[2];
    int32_t predictors[3] = {};
};

void makeCoder(const Setup& s, Coder& k) {
    makeQuantiser(s.quant[0], k.quant[0]);
    makeQuantiser(s.quant[1], k.quant[1]);
    buildEncodeTable(kLuminanceDc, k.dc[0]);
    buildEncodeTable(kLuminanceAc, k.ac[0]);
    buildEncodeTable(kChrominanceDc, k.dc[1]);
    buildEncodeTable(kChrominanceAc, k.ac[1]);
}

// The entropy-coded data of one band (one MCU row).
void codeBand(BitWriter& w, const Setup& s, const uint8_t* const* band, Coder& k) {
    const size_t pw = s.planeWidth;
    const size_t v = s.colour ? 2 : 1;
    alignas(16) int32_t block[64];
    for (size_t mx = 0; mx < s.mcusX; ++mx) {
        // Worst case per block: 64 codes of 16 + 10 bits, each byte possibly stuffed.
        w.reserve(6 * 512);
        const size_t origin = mx * s.mcuSize;
        for (size_t by = 0; by < v; ++by) {
            for (size_t bx = 0; bx < v; ++bx) {
                const uint64_t nonZero =
                    transformBlock(band[0] + origin + by * 8 * pw + bx * 8, pw, k.quant[0], block);
                encodeBlock(w, block, nonZero, k.predictors[0], k.dc[0], k.ac[0]);
            }
        }
        if (!s.colour) continue;
        for (int c = 1; c < 3; ++c) {
            const uint64_t nonZero = transformBlock(band[c] + mx * 8, pw / 2, k.quant[1], block);
            encodeBlock(w, block, nonZero, k.predictors[c], k.dc[1], k.ac[1]);
        }
    }
}

}  // namespace

common::Outcome encodeJpegPicture(const document::Picture& picture, int quality,
                                  common::ByteSink& out, common::Progress& progress) {
    if (!picture.hasPicture || picture.width() == 0 || picture.height() == 0 ||
        (picture.pictureType != document::PictureType::Grey &&
         picture.pictureType != document::PictureType::TrueColour) ||
        picture.pixels.size() < picture.stride() * picture.height())
        return unwritable(common::Reason::NotPossibleForPicture);
    const Setup s = setupFor(picture, quality);
    // Every byte of a band is written before it is read (the padding included).
    const size_t lumaBytes = s.planeWidth * s.mcuSize;
    const size_t chromaBytes = s.colour ? lumaBytes / 4 : 0;
    common::UninitialisedByteBlock bandBlock(lumaBytes + 2 * chromaBytes);
    uint8_t* band[3] = {bandBlock.data(), bandBlock.data() + lumaBytes,
                        bandBlock.data() + lumaBytes + chromaBytes};
    // Full-size chroma of the current row pair.
    std::vector<uint8_t> chroma[2][2];
    if (s.colour)
        for (auto& pair : chroma)
            for (auto& row : pair) row.resize(s.planeWidth);
    Coder coder;
    makeCoder(s, coder);

    common::ProgressScope scope(progress, msg::kJpegCompressing);
    BitWriter w(out.buffer());
    w.resume();
    writeHeaders(w, s);
    size_t handedOver = w.written();
    for (size_t my = 0; my < s.mcusY; ++my) {
        if (progress.poll(static_cast<int>((my + 1) * 100 / s.mcusY)))
            return common::Outcome::cancelled();
        fillBand(picture, s, my, band, chroma);
        codeBand(w, s, band, coder);
        if (w.written() - handedOver >= common::ByteSink::kFlushBytes) {
            // The whole bytes so far go out; the bits of an unfinished byte wait in the
            // writer. Seldom: the vector grows again (and is cleared) after each cut.
            w.close();
            if (!out.drain()) return unwritable(common::Reason::WriteFailed);
            w.resume();
            handedOver = w.written();
        }
    }
    w.finish();
    const uint8_t eoi[2] = {0xFF, kEoi};
    w.bytes(eoi, 2);
    w.close();
    return out.drain() ? common::Outcome::done() : unwritable(common::Reason::WriteFailed);
}

common::Outcome encodeJpegPicture(const document::Picture& picture, int quality,
                                  common::ByteBlock& out, common::Progress& progress) {
    common::ByteSink sink;
    common::Outcome written = encodeJpegPicture(picture, quality, sink, progress);
    if (written.isDone())
        out = sink.take();
    else
        common::ByteBlock().swap(out);
    return written;
}

common::Outcome writeJpegPicture(const document::Picture& picture, const vector::Drawing&,
                                 const WriteOptions& options, common::ByteSink& out,
                                 common::Progress& progress) {
    return encodeJpegPicture(picture, options.jpegQuality, out, progress);
}

common::Outcome writeJpegPicture(const document::Picture& picture, const vector::Drawing& drawing,
                                 const WriteOptions& options, common::ByteBlock& out,
                                 common::Progress& progress) {
    return writeToMemory(writeJpegPicture, picture, drawing, options, out, progress);
}

}  // namespace vistarel::formats
