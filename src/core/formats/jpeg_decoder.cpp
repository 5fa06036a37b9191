// The JPEG reader: headers, then the scan under the progress window, one row of MCUs at a
// time.
//
// Each row of MCUs is decoded block by block and each block transformed straight into a band
// of one sample plane per component, one MCU high. The bands cover whole MCUs, so blocks at
// the right and bottom edge have room without any special case. As soon as a row of MCUs is
// complete its picture rows are made: the chroma bands upsampled by replicating samples and
// each row converted to B,G,R (or grey rows copied). The bands are a few hundred kilobytes
// that stay in the cache between the transform and the conversion; nothing picture-sized is
// needed besides the picture.
//
// Before anything large is allocated the scan is checked against the bytes that follow it:
// every block takes at least two bits, so a tiny file cannot ask for a huge picture.

#include "core/formats/jpeg_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/common/messages.h"
#include "core/formats/jpeg_decoder_internal.h"

namespace vistarel::formats {

using common::Outcome;
using common::Reason;

namespace {

using namespace jpeg;

struct Layout {
    bool interleaved = false;
    size_t mcusX = 0, mcusY = 0;
    size_t planeWidth[kMaxComponents] = {};
    size_t bandHeight[kMaxComponents] = {};  // plane rows of one row of MCUs
    size_t bandRows = 8;                     // picture rows of one row of MCUs
    uint64_t totalBlocks = 0;
    size_t progressBlockRows = 1;  // block rows of the first component inside the picture
};

size_t ceilDiv(size_t a, size_t b) { return (a + b - 1) / b; }

Layout layoutFor(const Frame& f) {
    Layout l;
    const Component& first = f.components[0];
    if (f.componentCount == 1) {
        // A non-interleaved scan: one block per MCU over the component's own size.
        l.mcusX = ceilDiv(f.width, 8);
        l.mcusY = ceilDiv(f.height, 8);
        l.planeWidth[0] = l.mcusX * 8;
        l.bandHeight[0] = 8;
        l.totalBlocks = uint64_t{l.mcusX} * l.mcusY;
        l.progressBlockRows = l.mcusY;
        return l;
    }
    l.interleaved = true;
    l.mcusX = ceilDiv(f.width, 8 * size_t{f.hMax});
    l.mcusY = ceilDiv(f.height, 8 * size_t{f.vMax});
    int blocksPerMcu = 0;
    for (int c = 0; c < f.componentCount; ++c) {
        l.planeWidth[c] = l.mcusX * f.components[c].h * 8;
        l.bandHeight[c] = size_t{f.components[c].v} * 8;
        blocksPerMcu += f.components[c].h * f.components[c].v;
    }
    l.bandRows = size_t{f.vMax} * 8;
    l.totalBlocks = uint64_t{l.mcusX} * l.mcusY * blocksPerMcu;
    l.progressBlockRows = ceilDiv(ceilDiv(size_t{f.height} * first.v, f.vMax), 8);
    return l;
}

// Inches per metre as a single-precision constant widened to double, so that 300 dpi
// reads as 11810 pixels per metre.
int32_t pixelsPerMetre(uint8_t units, uint16_t density) {
    if (units == 2) return int32_t{density} * 100;
    return static_cast<int32_t>(static_cast<double>(39.37f) * density);
}

// The picture's type, size, header and palette, without pixels.
Outcome describeHead(const Frame& f, document::Picture& p) {
    const auto type =
        f.componentCount == 1 ? document::PictureType::Grey : document::PictureType::TrueColour;
    p.pictureType = type;
    if (auto d = describeFilePicture(p.descriptor, type, f.width, f.height); !d.isDone()) return d;
    p.descriptor.bitsPerSample = 8;
    document::fillHeader(p, pixelsPerMetre(f.densityUnits, f.xDensity),
                         pixelsPerMetre(f.densityUnits, f.yDensity));
    if (type == document::PictureType::Grey) document::fillDefaultPalette(p);
    return Outcome::done();
}

// Where converted rows go: picture row i at top + (i - firstRow) * step.
struct RowTarget {
    uint8_t* top = nullptr;
    ptrdiff_t step = 0;
    size_t firstRow = 0;
    uint8_t* row(size_t i) const { return top + static_cast<ptrdiff_t>(i - firstRow) * step; }
};

// Repeats each of the first ceil(width / factor) samples factor times.
void upsampleRow(const uint8_t* in, uint8_t* out, size_t width, int factor) {
    if (factor == 2) {
        for (size_t x = 0; x + 1 < width; x += 2) out[x] = out[x + 1] = in[x / 2];
        if (width & 1) out[width - 1] = in[width / 2];
        return;
    }
    for (size_t x = 0; x < width; ++x) out[x] = in[x / static_cast<size_t>(factor)];
}

// The picture rows of one row of MCUs, from its bands (top-down rows into the bottom-up
// block).
class BandConverter {
public:
    BandConverter(const Frame& f, const Layout& l, const uint8_t* const* bands, RowOrder order)
        : f_(f),
          l_(l),
          bands_(bands),
          order_(order == RowOrder::Rgb ? SampleOrder::Rgb : SampleOrder::Bgr) {
        if (f.componentCount == 3)
            for (auto& w : wide_) w.resize(f.width);
        halfChroma_ = f.componentCount == 3 && f.hMax == 2 && f.components[0].h == 2 &&
                      f.components[1].h == 1 && f.components[2].h == 1;
        pairedChroma_ = halfChroma_ && f.vMax == 2 && f.components[0].v == 2 &&
                        f.components[1].v == 1 && f.components[2].v == 1;
    }

    // The rows of MCU row mcuRow, into target.
    void convert(size_t mcuRow, const RowTarget& target) {
        const size_t width = f_.width;
        const size_t first = mcuRow * l_.bandRows;
        const size_t last = std::min<size_t>(f_.height, first + l_.bandRows);
        for (size_t i = first; i < last; ++i) {
            const size_t local = i - first;
            uint8_t* dst = target.row(i);
            if (f_.componentCount == 1) {
                std::memcpy(dst, bands_[0] + local * l_.planeWidth[0], width);
                continue;
            }
            const uint8_t* rows[kMaxComponents];
            if (halfChroma_) {
                // 4:2:0 and 4:2:2, the usual files: upsampling and conversion in one go.
                for (int c = 0; c < 3; ++c)
                    rows[c] =
                        bands_[c] + (local / (f_.vMax / f_.components[c].v)) * l_.planeWidth[c];
                if (pairedChroma_ && local % 2 == 0 && i + 1 < last) {
                    // 4:2:0: the next row has the same chroma row.
                    convertRowPairYCbCrHalf(rows[0], rows[0] + l_.planeWidth[0], rows[1], rows[2],
                                            dst, target.row(i + 1), width, order_);
                    ++i;
                    continue;
                }
                convertRowYCbCrHalf(rows[0], rows[1], rows[2], dst, width, order_);
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                const int hs = f_.hMax / f_.components[c].h, vs = f_.vMax / f_.components[c].v;
                const uint8_t* src = bands_[c] + (local / vs) * l_.planeWidth[c];
                if (hs == 1) {
                    rows[c] = src;
                } else {
                    upsampleRow(src, wide_[c].data(), width, hs);
                    rows[c] = wide_[c].data();
                }
            }
            convertRowYCbCr(rows[0], rows[1], rows[2], dst, width, order_);
        }
    }

private:
    const Frame& f_;
    const Layout& l_;
    const uint8_t* const* bands_;
    SampleOrder order_;
    std::vector<uint8_t> wide_[kMaxComponents];
    bool halfChroma_ = false;
    bool pairedChroma_ = false;
};

// Entropy decoding and inverse DCT into the bands; rowsDone(my) as soon as MCU row my is
// complete, which makes its picture rows and gives an outcome.
template <class RowsDone>
Outcome decodeScan(std::span<const uint8_t> file, const Frame& f, const Layout& l,
                   uint8_t* const* bands, RowsDone&& rowsDone, common::Progress& progress) {
    DecodeTable dcTables[kMaxTables], acTables[kMaxTables];
    BlockTables tables[kMaxComponents];
    for (int c = 0; c < f.componentCount; ++c) {
        const Component& comp = f.components[c];
        const QuantTable& q = f.quant[comp.quantTable];
        const HuffmanTable& dc = f.dc[comp.dcTable];
        const HuffmanTable& ac = f.ac[comp.acTable];
        if (!q.defined || !dc.defined || !ac.defined) return unreadable(Reason::CorruptData);
        if (!buildDecodeTable(dc, dcTables[comp.dcTable]) ||
            !buildDecodeTable(ac, acTables[comp.acTable]))
            return unreadable(Reason::CorruptData);
        tables[c] = {&dcTables[comp.dcTable], &acTables[comp.acTable], q.values};
    }

    // The blocks of an MCU in coding order and where each goes in its band.
    McuBlocks blocks;
    size_t blockOffset[kMaxBlocksPerMcu] = {};  // from the MCU's corner in the band
    size_t blockStride[kMaxBlocksPerMcu] = {};
    size_t mcuStep[kMaxBlocksPerMcu] = {};  // band columns per MCU
    for (int j = 0; j < f.componentCount; ++j) {
        const int c = f.scanComponents[j];
        const Component& comp = f.components[c];
        const int bh = l.interleaved ? comp.h : 1, bv = l.interleaved ? comp.v : 1;
        for (int by = 0; by < bv; ++by) {
            for (int bx = 0; bx < bh; ++bx) {
                const int i = blocks.count++;
                blocks.tables[i] = tables[c];
                blocks.component[i] = c;
                blockStride[i] = l.planeWidth[c];
                blockOffset[i] = size_t(by) * 8 * l.planeWidth[c] + size_t(bx) * 8;
                mcuStep[i] = size_t(bh) * 8;
            }
        }
    }

    BitReader in(file.data() + f.scanDataOffset, file.size() - f.scanDataOffset);
    int32_t predictors[kMaxComponents] = {};
    alignas(32) int16_t coef[kMaxBlocksPerMcu][64];
    int32_t magnitudes[kMaxBlocksPerMcu];
    for (size_t my = 0; my < l.mcusY; ++my) {
        const size_t firstRow = l.interleaved ? my * f.components[0].v : my;
        const auto percent =
            static_cast<int>(std::min<size_t>(100, (firstRow + 1) * 100 / l.progressBlockRows));
        if (progress.poll(percent)) return Outcome::cancelled();
        for (size_t mx = 0; mx < l.mcusX; ++mx) {
            if (!decodeMcu(in, blocks, predictors, coef, magnitudes))
                return unreadable(Reason::CorruptData);
            for (int i = 0; i < blocks.count; ++i) {
                const int c = blocks.component[i];
                uint8_t* out = bands[c] + blockOffset[i] + mx * mcuStep[i];
                if (magnitudes[i] == 0) {
                    fillDcOnly(coef[i][0], out, blockStride[i]);
                    continue;
                }
                const auto bits = [&](int b) {
                    const int32_t dc = coef[b][0];
                    return static_cast<uint32_t>(magnitudes[b] | (dc < 0 ? -dc : dc));
                };
                // The next block with it where both can go through at once.
                if (const int j = i + 1;
                    j < blocks.count && magnitudes[j] != 0 &&
                    inverseDctPair(coef[i], coef[j], out, blockStride[i],
                                   bands[blocks.component[j]] + blockOffset[j] + mx * mcuStep[j],
                                   blockStride[j], bits(i), bits(j))) {
                    ++i;
                    continue;
                }
                inverseDctTransposed(coef[i], out, blockStride[i], bits(i));
            }
            // The data ended before the picture.
            if (in.overrun()) return unreadable(Reason::Truncated);
        }
        if (Outcome done = rowsDone(my); !done.isDone()) return done;
    }
    return Outcome::done();
}

// Headers, the check of the scan's size, the head and the bands: what both forms need.
struct Setup {
    Frame frame;
    Layout layout;
    std::vector<uint8_t> bandBytes;
    uint8_t* bands[kMaxComponents] = {};
};

Outcome prepare(std::span<const uint8_t> file, Setup& s, document::Picture& head) {
    if (const Reason r = readHeaders(file, s.frame); r != Reason::None) return unreadable(r);
    s.layout = layoutFor(s.frame);
    const uint64_t scanBytes = file.size() - s.frame.scanDataOffset;
    // Every block takes two bits at least: the scan cannot hold the frame.
    if (scanBytes * 4 < s.layout.totalBlocks) return unreadable(Reason::Truncated);
    if (auto described = describeHead(s.frame, head); !described.isDone()) return described;
    size_t total = 0;
    for (int c = 0; c < s.frame.componentCount; ++c)
        total += s.layout.planeWidth[c] * s.layout.bandHeight[c];
    s.bandBytes.resize(total);
    uint8_t* base = s.bandBytes.data();
    for (int c = 0; c < s.frame.componentCount; ++c) {
        s.bands[c] = base;
        base += s.layout.planeWidth[c] * s.layout.bandHeight[c];
    }
    return Outcome::done();
}

}  // namespace

Outcome readJpegPicture(std::span<const uint8_t> file, PictureFile& out,
                        common::Progress& progress) {
    document::Picture picture;
    try {
        Setup s;
        if (auto prepared = prepare(file, s, picture); !prepared.isDone()) return prepared;
        // Allocating clears the header and palette the head has.
        const auto info = picture.bitmapInfo;
        if (auto a = allocateFilePicture(picture); !a.isDone()) return a;
        picture.bitmapInfo = info;
        common::ProgressScope scope(progress, msg::kJpegDecompressing);
        BandConverter rows(s.frame, s.layout, s.bands, RowOrder::Bgr);
        const RowTarget target{picture.pictureRow(0), -static_cast<ptrdiff_t>(picture.stride()), 0};
        auto convert = [&](size_t my) {
            rows.convert(my, target);
            return Outcome::done();
        };
        if (Outcome outcome = decodeScan(file, s.frame, s.layout, s.bands, convert, progress);
            !outcome.isDone())
            return outcome;
    } catch (const std::bad_alloc&) {
        return Outcome::outOfMemory();
    }
    out.picture = std::move(picture);
    return Outcome::done();
}

Outcome readJpegRows(std::span<const uint8_t> file, PictureFile&, RowConsumer& out,
                     common::Progress& progress) {
    try {
        Setup s;
        document::Picture head;
        if (auto prepared = prepare(file, s, head); !prepared.isDone()) return prepared;
        if (auto begun = out.begin(head); !begun.isDone()) return begun;
        // One row of MCUs of picture rows at a time.
        const size_t width = s.frame.width, height = s.frame.height;
        const size_t stride = width * (s.frame.componentCount == 1 ? 1 : 3);
        common::UninitialisedByteBlock band(stride * s.layout.bandRows);
        const RowOrder order = out.preferredOrder();
        common::ProgressScope scope(progress, msg::kJpegDecompressing);
        BandConverter rows(s.frame, s.layout, s.bands, order);
        auto handOn = [&](size_t my) {
            const size_t first = my * s.layout.bandRows;
            rows.convert(my, RowTarget{band.data(), static_cast<ptrdiff_t>(stride), first});
            const size_t count = std::min(height, first + s.layout.bandRows) - first;
            return out.rows(band.data(), static_cast<ptrdiff_t>(stride), count, order);
        };
        return decodeScan(file, s.frame, s.layout, s.bands, handOn, progress);
    } catch (const std::bad_alloc&) {
        return Outcome::outOfMemory();
    }
}

}  // namespace vistarel::formats
