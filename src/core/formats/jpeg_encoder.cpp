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
#include "core/formats/row_stream.h"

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

// The entropy-coded data of one band (one MCU row). Blocks are transformed in pairs (the
// two luma blocks of a row of an MCU, Cb with Cr, two grey MCUs) and coded in their order.
void codeBand(BitWriter& w, const Setup& s, const uint8_t* const* band, Coder& k) {
    const size_t pw = s.planeWidth;
    alignas(64) int32_t blocks[2][64];
    uint64_t nonZero[2];
    // Worst case per block: 64 codes of 16 + 10 bits, each byte possibly stuffed.
    constexpr size_t kBlockRoom = 512;
    if (!s.colour) {
        for (size_t mx = 0; mx < s.mcusX; mx += 2) {
            w.reserve(2 * kBlockRoom);
            const uint8_t* at = band[0] + mx * 8;
            if (mx + 1 == s.mcusX) {
                nonZero[0] = transformBlock(at, pw, k.quant[0], blocks[0]);
                encodeBlock(w, blocks[0], nonZero[0], k.predictors[0], k.dc[0], k.ac[0]);
                break;
            }
            transformBlockPair(at, at + 8, pw, k.quant[0], blocks, nonZero);
            for (int i = 0; i < 2; ++i)
                encodeBlock(w, blocks[i], nonZero[i], k.predictors[0], k.dc[0], k.ac[0]);
        }
        return;
    }
    for (size_t mx = 0; mx < s.mcusX; ++mx) {
        w.reserve(6 * kBlockRoom);
        const uint8_t* origin = band[0] + mx * s.mcuSize;
        for (size_t by = 0; by < 2; ++by) {
            transformBlockPair(origin + by * 8 * pw, origin + by * 8 * pw + 8, pw, k.quant[0],
                               blocks, nonZero);
            for (int i = 0; i < 2; ++i)
                encodeBlock(w, blocks[i], nonZero[i], k.predictors[0], k.dc[0], k.ac[0]);
        }
        transformBlockPair(band[1] + mx * 8, band[2] + mx * 8, pw / 2, k.quant[1], blocks, nonZero);
        for (int c = 1; c < 3; ++c)
            encodeBlock(w, blocks[c - 1], nonZero[c - 1], k.predictors[c], k.dc[1], k.ac[1]);
    }
}

// The writer's state between rows: headers go out with the head, each band is coded as soon
// as its last row is in, and the last band is padded at the end.
class RowEncoder final : public RowConsumer {
public:
    RowEncoder(int quality, common::ByteSink& out, common::Progress& progress)
        : quality_(quality), out_(out), progress_(progress), w_(out.buffer()) {}

    common::Outcome begin(const document::Picture& head) override {
        if (head.width() == 0 || head.height() == 0 ||
            (head.pictureType != document::PictureType::Grey &&
             head.pictureType != document::PictureType::TrueColour))
            return unwritable(common::Reason::NotPossibleForPicture);
        s_ = setupFor(head, quality_);
        // Every byte of a band is written before it is read (the padding included).
        const size_t lumaBytes = s_.planeWidth * s_.mcuSize;
        const size_t chromaBytes = s_.colour ? lumaBytes / 4 : 0;
        bandBlock_ = common::UninitialisedByteBlock(lumaBytes + 2 * chromaBytes);
        band_[0] = bandBlock_.data();
        band_[1] = bandBlock_.data() + lumaBytes;
        band_[2] = bandBlock_.data() + lumaBytes + chromaBytes;
        if (s_.colour) {
            held_.resize(3 * s_.width);
            last_.resize(3 * s_.width);
        }
        makeCoder(s_, coder_);
        w_.resume();
        writeHeaders(w_, s_);
        handedOver_ = w_.written();
        return common::Outcome::done();
    }

    RowOrder preferredOrder() const override { return RowOrder::Bgr; }

    common::Outcome rows(const uint8_t* first, ptrdiff_t step, size_t count,
                         RowOrder order) override {
        const uint8_t* row = nullptr;
        for (size_t i = 0; i < count && y_ < s_.height; ++i, ++y_) {
            const size_t r = y_ % s_.mcuSize;
            if (r == 0 && progress_.poll(static_cast<int>((y_ / s_.mcuSize + 1) * 100 / s_.mcusY)))
                return common::Outcome::cancelled();
            row = first + static_cast<ptrdiff_t>(i) * step;
            if (!s_.colour) {
                putGrey(row, r);
            } else if (r % 2 == 0) {
                top_ = row;
                topOrder_ = order;
            } else {
                putPair(top_, topOrder_, row, order, r - 1);
            }
            if (r + 1 == s_.mcuSize)
                if (auto coded = codeAndHandOver(); !coded.isDone()) return coded;
        }
        if (row && s_.colour) {
            // The caller's rows are gone after the call: a top row still waiting for its
            // partner, and the last row for the padding at the end, are kept.
            if (y_ % 2 == 1) {
                std::memcpy(held_.data(), top_, held_.size());
                top_ = held_.data();
            }
            std::memcpy(last_.data(), row, last_.size());
            lastOrder_ = order;
        }
        return common::Outcome::done();
    }

    common::Outcome end() override {
        // Rows past the picture repeat its last row.
        if (const size_t filled = y_ % s_.mcuSize; filled != 0) {
            const size_t pw = s_.planeWidth;
            size_t r = filled;
            if (!s_.colour) {
                for (; r < s_.mcuSize; ++r)
                    std::memcpy(band_[0] + r * pw, band_[0] + (filled - 1) * pw, pw);
            } else {
                // A last row at the top of a pair is its own partner.
                if (r % 2 == 1) putPair(top_, topOrder_, top_, topOrder_, r++ - 1);
                for (; r < s_.mcuSize; r += 2)
                    putPair(last_.data(), lastOrder_, last_.data(), lastOrder_, r);
            }
            if (auto coded = codeAndHandOver(); !coded.isDone()) return coded;
        }
        w_.finish();
        const uint8_t eoi[2] = {0xFF, kEoi};
        w_.bytes(eoi, 2);
        w_.close();
        return out_.drain() ? common::Outcome::done() : unwritable(common::Reason::WriteFailed);
    }

private:
    // A grey row into band row r, padded to whole MCUs by repeating the last column.
    void putGrey(const uint8_t* src, size_t r) {
        uint8_t* y = band_[0] + r * s_.planeWidth;
        std::memcpy(y, src, s_.width);
        std::memset(y + s_.width, y[s_.width - 1], s_.planeWidth - s_.width);
    }

    // Two colour rows into band rows r and r + 1 of Y and row r / 2 of Cb and Cr. A kept top
    // row of the other order (the rows of one call share theirs) is turned into the bottom's.
    void putPair(const uint8_t* top, RowOrder topOrder, const uint8_t* bottom, RowOrder order,
                 size_t r) {
        if (topOrder != order) {
            for (size_t x = 0; x < s_.width; ++x) std::swap(held_[3 * x], held_[3 * x + 2]);
            topOrder_ = order;
        }
        const size_t pw = s_.planeWidth, hw = pw / 2;
        convertRowPairTo420(top, bottom,
                            order == RowOrder::Rgb ? SampleOrder::Rgb : SampleOrder::Bgr,
                            band_[0] + r * pw, band_[0] + (r + 1) * pw, band_[1] + r / 2 * hw,
                            band_[2] + r / 2 * hw, s_.width, pw);
    }

    common::Outcome codeAndHandOver() {
        codeBand(w_, s_, band_, coder_);
        if (w_.written() - handedOver_ >= common::ByteSink::kFlushBytes) {
            // The whole bytes so far go out; the bits of an unfinished byte wait in the
            // writer. Seldom: the vector grows again (and is cleared) after each cut.
            w_.close();
            if (!out_.drain()) return unwritable(common::Reason::WriteFailed);
            w_.resume();
            handedOver_ = w_.written();
        }
        return common::Outcome::done();
    }

    int quality_;
    common::ByteSink& out_;
    common::Progress& progress_;
    BitWriter w_;
    Setup s_;
    Coder coder_;
    common::UninitialisedByteBlock bandBlock_;
    uint8_t* band_[3] = {};
    // The top row of the pair being filled, and its order.
    const uint8_t* top_ = nullptr;
    RowOrder topOrder_ = RowOrder::Bgr;
    // Copies of a waiting top row and of the last row given.
    std::vector<uint8_t> held_, last_;
    RowOrder lastOrder_ = RowOrder::Bgr;
    size_t y_ = 0;
    size_t handedOver_ = 0;
};

// The streaming form polls no progress of its own: the reader on the other end does.
class StreamEncoder final : public RowConsumer {
public:
    StreamEncoder(int quality, common::ByteSink& out) : encoder_(quality, out, quiet_) {}
    common::Outcome begin(const document::Picture& head) override { return encoder_.begin(head); }
    RowOrder preferredOrder() const override { return encoder_.preferredOrder(); }
    common::Outcome rows(const uint8_t* first, ptrdiff_t step, size_t count,
                         RowOrder order) override {
        return encoder_.rows(first, step, count, order);
    }
    common::Outcome end() override { return encoder_.end(); }

private:
    common::Progress quiet_;
    RowEncoder encoder_;
};

}  // namespace

common::Outcome encodeJpegPicture(const document::Picture& picture, int quality,
                                  common::ByteSink& out, common::Progress& progress) {
    if (!picture.hasPicture || picture.pixels.size() < picture.stride() * picture.height())
        return unwritable(common::Reason::NotPossibleForPicture);
    RowEncoder encoder(quality, out, progress);
    if (auto begun = encoder.begin(picture); !begun.isDone()) return begun;
    common::ProgressScope scope(progress, msg::kJpegCompressing);
    const auto step = -static_cast<ptrdiff_t>(picture.stride());
    if (auto coded = encoder.rows(picture.pictureRow(0), step, picture.height(), RowOrder::Bgr);
        !coded.isDone())
        return coded;
    return encoder.end();
}

std::unique_ptr<RowConsumer> makeJpegRowWriter(const WriteOptions& options, common::ByteSink& out) {
    return std::make_unique<StreamEncoder>(options.jpegQuality, out);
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
