// 3x3 filters. Each run keeps three padded copies of the unfiltered rows (below, at and above
// the row being filtered) and writes one finished row back at a time, so every storage row is
// read once and written once whatever the picture size.
//
// The kernels work on a row as a run of bytes with a pixel step of 1 (grey) or 3 (true
// colour): a channel only ever meets bytes of its own channel, and the same loop serves both
// types. The per-row work is split into a column pass (sums, differences or a sort of the
// three rows) and a row pass that combines three neighbouring columns; both are plain loops
// over arrays that the compiler turns into vector code. The results equal the kernels written
// in signed 16-bit arithmetic with division truncating toward zero.
#include "core/processing/neighbourhood_filter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/common/messages.h"
#include "core/processing/pixel_access.h"

namespace vistarel::processing {

namespace {

using document::Picture;
using document::PictureType;

// (sum of nine) / 9 for sums up to 2295: the multiply-shift is exact below 32768.
inline uint8_t divideByNine(uint32_t sum) { return static_cast<uint8_t>((sum * 7282u) >> 16); }

template <int S>
void meanRow(const uint8_t* __restrict b, const uint8_t* __restrict c, const uint8_t* __restrict a,
             uint8_t* __restrict out, size_t n, uint16_t* __restrict col) {
    const size_t m = n + 2 * S;
    b -= S, c -= S, a -= S;
    for (size_t j = 0; j < m; ++j) col[j] = static_cast<uint16_t>(b[j] + c[j] + a[j]);
    for (size_t i = 0; i < n; ++i)
        out[i] = divideByNine(uint32_t{col[i]} + col[i + S] + col[i + 2 * S]);
}

template <int S>
void sharpenRow(const uint8_t* __restrict b, const uint8_t* __restrict c,
                const uint8_t* __restrict a, uint8_t* __restrict out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // -1020..1275: 16-bit lanes suffice.
        const auto v = static_cast<int16_t>(5 * c[i] - b[i] - a[i] - c[i - S] - c[i + S]);
        out[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

template <int S>
void edgeRow(const uint8_t* __restrict b, const uint8_t* __restrict c, const uint8_t* __restrict a,
             uint8_t* __restrict out, size_t n, int16_t* __restrict diff,
             int16_t* __restrict weighted) {
    const size_t m = n + 2 * S;
    b -= S, c -= S, a -= S;
    for (size_t j = 0; j < m; ++j) {
        diff[j] = static_cast<int16_t>(b[j] - a[j]);
        weighted[j] = static_cast<int16_t>(b[j] + 2 * c[j] + a[j]);
    }
    // 16-bit lanes: |Gx| and |Gy| are at most 1020, their sum at most 2040.
    for (size_t i = 0; i < n; ++i) {
        const auto gy = static_cast<int16_t>(diff[i] + 2 * diff[i + S] + diff[i + 2 * S]);
        const auto gx = static_cast<int16_t>(weighted[i] - weighted[i + 2 * S]);
        const auto ax = static_cast<uint16_t>(gx < 0 ? -gx : gx);
        const auto ay = static_cast<uint16_t>(gy < 0 ? -gy : gy);
        const auto t = static_cast<uint16_t>((ax + ay) >> 1);
        out[i] = static_cast<uint8_t>(255 - (t < 255 ? t : 255));
    }
}

inline uint8_t min3(uint8_t x, uint8_t y, uint8_t z) { return std::min(std::min(x, y), z); }
inline uint8_t max3(uint8_t x, uint8_t y, uint8_t z) { return std::max(std::max(x, y), z); }
inline uint8_t med3(uint8_t x, uint8_t y, uint8_t z) {
    return std::max(std::min(x, y), std::min(std::max(x, y), z));
}

// Median of nine: with each column of three sorted, the median is the median of the largest
// column minimum, the median of the column medians and the smallest column maximum.
template <int S>
void medianRow(const uint8_t* __restrict b, const uint8_t* __restrict c,
               const uint8_t* __restrict a, uint8_t* __restrict out, size_t n,
               uint8_t* __restrict lo, uint8_t* __restrict mid, uint8_t* __restrict hi) {
    const size_t m = n + 2 * S;
    b -= S, c -= S, a -= S;
    for (size_t j = 0; j < m; ++j) {
        lo[j] = min3(b[j], c[j], a[j]);
        mid[j] = med3(b[j], c[j], a[j]);
        hi[j] = max3(b[j], c[j], a[j]);
    }
    for (size_t i = 0; i < n; ++i) {
        out[i] =
            med3(max3(lo[i], lo[i + S], lo[i + 2 * S]), med3(mid[i], mid[i + S], mid[i + 2 * S]),
                 min3(hi[i], hi[i + S], hi[i + 2 * S]));
    }
}

// Inlined into one vector-cloned function per pixel size (clones cannot be templates).
template <int S>
[[gnu::always_inline]] inline void filterRowFor(FilterKind kind, const uint8_t* b, const uint8_t* c,
                                                const uint8_t* a, uint8_t* out, size_t n,
                                                int16_t* scratch) {
    const size_t m = n + 2 * S;
    switch (kind) {
        case FilterKind::Mean:
            meanRow<S>(b, c, a, out, n, reinterpret_cast<uint16_t*>(scratch));
            break;
        case FilterKind::Sharpen:
            sharpenRow<S>(b, c, a, out, n);
            break;
        case FilterKind::Edge:
            edgeRow<S>(b, c, a, out, n, scratch, scratch + m);
            break;
        case FilterKind::Median: {
            auto* bytes = reinterpret_cast<uint8_t*>(scratch);
            medianRow<S>(b, c, a, out, n, bytes, bytes + m, bytes + 2 * m);
            break;
        }
    }
}

// Writes the filtered pixels of one row; with a mask only those whose mask bit is set, so
// the others keep their bytes.
void storeRow(uint8_t* row, const uint8_t* result, const uint8_t* mask, size_t width, int s) {
    if (!mask) {
        std::memcpy(row, result, width * s);
        return;
    }
    for (size_t x0 = 0; x0 < width; x0 += 8) {
        const uint8_t bits = mask[x0 >> 3];
        if (bits == 0) continue;
        const size_t end = std::min(width, x0 + 8);
        if (bits == 0xFF && end == x0 + 8) {
            std::memcpy(row + x0 * s, result + x0 * s, 8 * s);
            continue;
        }
        for (size_t x = x0; x < end; ++x)
            if (bitAt(mask, x)) std::memcpy(row + x * s, result + x * s, s);
    }
}

bool knownKind(FilterKind kind) {
    return kind == FilterKind::Mean || kind == FilterKind::Sharpen || kind == FilterKind::Edge ||
           kind == FilterKind::Median;
}

common::Outcome runFilter(Picture& p, FilterKind kind, int s, common::Progress& progress) {
    if (!knownKind(kind)) return notForThisPicture();
    const size_t width = p.width(), height = p.height();
    // Without a row above and below there is no neighbourhood to filter with.
    if (height < 3) return common::Outcome::done();
    const size_t n = width * s, padded = n + 2 * s;
    std::vector<uint8_t> window, result;
    std::vector<int16_t> scratch;
    try {
        window.assign(3 * padded, 127);  // the borders stay 127 for the whole run
        result.resize(n);
        scratch.resize(3 * padded);
    } catch (const std::bad_alloc&) {
        return common::Outcome::outOfMemory();
    }
    uint8_t* below = window.data() + s;
    uint8_t* centre = below + padded;
    uint8_t* above = centre + padded;

    common::ProgressScope scope(progress, msg::kFilterProgress);
    std::memcpy(centre, p.storageRow(0), n);
    std::memcpy(above, p.storageRow(1), n);
    for (size_t r = 1; r + 1 < height; ++r) {
        if (scope.poll(rowPercent(r, height))) {
            document::restoreUndo(p);
            document::discardUndo(p);
            return common::Outcome::cancelled();
        }
        std::swap(below, centre);                    // old centre becomes the row below,
        std::swap(centre, above);                    // the old row above the centre,
        std::memcpy(above, p.storageRow(r + 1), n);  // and the freed buffer the new row above
        filterRow(kind, s, below, centre, above, result.data(), n, scratch.data());
        storeRow(p.storageRow(r), result.data(), maskStorageRow(p, r), width, s);
    }
    return common::Outcome::done();
}

VISTAREL_VECTOR_CLONES void filterColourRow(FilterKind kind, const uint8_t* b, const uint8_t* c,
                                            const uint8_t* a, uint8_t* out, size_t n,
                                            int16_t* scratch) {
    filterRowFor<3>(kind, b, c, a, out, n, scratch);
}

VISTAREL_VECTOR_CLONES void filterByteRow(FilterKind kind, const uint8_t* b, const uint8_t* c,
                                          const uint8_t* a, uint8_t* out, size_t n,
                                          int16_t* scratch) {
    filterRowFor<1>(kind, b, c, a, out, n, scratch);
}

}  // namespace

void filterRow(FilterKind kind, int bytesPerPixel, const uint8_t* below, const uint8_t* centre,
               const uint8_t* above, uint8_t* out, size_t count, int16_t* scratch) {
    if (bytesPerPixel == 3)
        filterColourRow(kind, below, centre, above, out, count, scratch);
    else
        filterByteRow(kind, below, centre, above, out, count, scratch);
}

common::Outcome filterGreyPicture(Picture& p, FilterKind kind, common::Progress& progress) {
    if (p.pictureType != PictureType::Grey || !buffersFit(p)) return notForThisPicture();
    return runFilter(p, kind, 1, progress);
}

common::Outcome filterTrueColourPicture(Picture& p, FilterKind kind, common::Progress& progress) {
    if (p.pictureType != PictureType::TrueColour || !buffersFit(p)) return notForThisPicture();
    return runFilter(p, kind, 3, progress);
}

common::Outcome filterCommand(Picture& p, FilterKind kind, common::Progress& progress) {
    if (!buffersFit(p) || !knownKind(kind)) return notForThisPicture();
    if (p.pictureType != PictureType::Grey && p.pictureType != PictureType::TrueColour)
        return notForThisPicture();
    document::saveUndo(p);
    p.pictureModified = true;
    return p.pictureType == PictureType::Grey ? filterGreyPicture(p, kind, progress)
                                              : filterTrueColourPicture(p, kind, progress);
}

}  // namespace vistarel::processing
