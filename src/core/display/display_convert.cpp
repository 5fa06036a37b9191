/*
 * Turns stored picture rows into screen pixels, either packed 32-bit colours or palette indices. A
 * DisplaySource is prepared first: it checks the buffers against the picture's size and folds
 * gamma into look-up tables, so the row code needs neither checks nor gamma of its own. The paint
 * functions clip the invalid rectangle to the frame and the picture, then go row by row through
 * sampleRow32, which chooses the pixel look-up by picture type and passes it to a span loop built
 * for the zoom. Indexed screens take the same samples as 16-bit triplets and keep two rows in
 * work, so that dithering can push error into the row below. scrollFrame stands apart: it only
 * moves pixels already painted and reports what must be painted again.
 */
#include "core/display/display_convert.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

namespace vistarel::display {

using document::Picture;
using document::PictureType;

namespace {

// The switch has no default, so a value that is none of the enumerators falls through to false and
// prepareDisplay leaves the source invalid.
bool knownType(PictureType t) {
    switch (t) {
        case PictureType::BlackWhite:
        case PictureType::Grey:
        case PictureType::Palette:
        case PictureType::TrueColour:
            return true;
    }
    return false;
}

// Fills only the tables that sampleRow32 reads for this type; the others stay zero. Values outside
// the mask skip gamma: they are the raw value halved.
void prepareTables(DisplaySource& s, const Picture& p, const DisplayTables& t) {
    switch (s.type) {
        case PictureType::BlackWhite:
            // No gamma: white is white on every screen.
            s.inside[1] = packColour(255, 255, 255);
            s.inside[0] = s.outside[0] = s.outside[1] = packColour(0, 0, 0);
            break;
        case PictureType::Grey:
            // One gamma table serves all three channels, which keeps them equal; greyToIndex
            // relies on that when it looks at blue alone.
            for (uint32_t v = 0; v < 256; ++v) {
                const uint32_t g = t.gammaBlue[v];
                s.inside[v] = packColour(g, g, g);
                s.outside[v] = packColour(v / 2, v / 2, v / 2);
            }
            break;
        case PictureType::Palette:
            for (int i = 0; i < 256; ++i) {
                const auto e = p.paletteEntry(i);
                s.inside[i] =
                    packColour(t.gammaRed[e.red], t.gammaGreen[e.green], t.gammaBlue[e.blue]);
                s.outside[i] = packColour(e.red / 2, e.green / 2, e.blue / 2);
            }
            break;
        case PictureType::TrueColour:
            for (uint32_t v = 0; v < 256; ++v) {
                // Only the blue part carries kOpaque, so OR-ing the three parts gives a finished
                // pixel: 0xFF000030 | 0x00002000 | 0x00100000 is 0xFF102030.
                s.blue[v] = kOpaque | t.gammaBlue[v];
                s.green[v] = uint32_t{t.gammaGreen[v]} << 8;
                s.red[v] = uint32_t{t.gammaRed[v]} << 16;
            }
            break;
    }
}

// The leftmost pixel is the highest bit of its byte: column 10 is in byte 1, shifted right by 5.
inline int bitAt(const uint8_t* row, int c) { return (row[c >> 3] >> (7 - (c & 7))) & 1; }

// Division that rounds down for negative a too, where C++ rounds towards zero: -3 by 2 gives -2,
// not -1. b must be positive.
inline int64_t floorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// One output span: `n` values for area columns from x0, from picture row `row`.
struct Span {
    uint32_t* out;
    // x0 counts screen pixels, while scroll and width count picture columns.
    int x0, n, scroll, width;
    const uint8_t* row;
    // Used only to decide on and aim the prefetch; the pixels themselves are read by the look-up
    // passed along with the span.
    int bitsPerPixel;
};

// Reductions read one pixel in K but still touch every cache line of the row, so the row is
// fetched ahead explicitly; the hardware's own prefetch stops at every page boundary.
inline void fetchAhead(const Span& s, int column) {
#if defined(__GNUC__) || defined(__clang__)
    constexpr uintptr_t kAhead = 1536;
    // The address is computed as an integer because it may lie past the end of the pixels, where
    // pointer arithmetic would be undefined. A prefetch of such an address does not fault.
    const uintptr_t at = reinterpret_cast<uintptr_t>(s.row) +
                         (static_cast<uintptr_t>(column) * s.bitsPerPixel >> 3) + kAhead;
    __builtin_prefetch(reinterpret_cast<const void*>(at));
#else
    (void)s, (void)column;
#endif
}

// Reduction or 1:1: output pixel i shows picture column c + i * K.
template <int K, class Px>
void spanReduced(const Span& s, Px px) {
    // Splits the span into columns left of the picture, inside it and right of it, so that the
    // main loop needs no clamping. With K = 4, x0 = -2, scroll 3, width 10 and n = 6, c is -5 and
    // the columns shown are 0, 0, 3, 7, 9, 9.
    uint32_t* out = s.out;
    const int n = s.n;
    const int64_t c = int64_t{s.x0} * K + s.scroll;
    int i = 0;
    while (i < n && c + int64_t{i} * K < 0) out[i++] = px(0);
    const int64_t last = s.width - 1;
    // The first i whose column lies past the last one, or n. The case c > last is taken separately
    // because the division rounds towards zero: c = last + 1 with K = 4 would give 1 and read one
    // column too far.
    const int end = c > last ? i : static_cast<int>(std::min<int64_t>(n, (last - c) / K + 1));
    const int base = static_cast<int>(c);  // in range whenever the loop below runs
    // Only where samples lie at least 8 bytes apart; denser rows the hardware streams well.
    if (K > 1 && s.bitsPerPixel * K >= 64) {
        // Reached by true colour at 1:4 and 1:8 and by 8-bit pictures at 1:8. It leaves i at end,
        // so the plain loop below then does nothing.
        for (; i < end; ++i) {
            fetchAhead(s, base + i * K);
            out[i] = px(base + i * K);
        }
    }
    for (; i < end; ++i) out[i] = px(base + i * K);
    if (i < n) {
        const uint32_t edge = px(s.width - 1);
        for (; i < n; ++i) out[i] = edge;
    }
}

// Enlargement: each picture column is written M times.
template <int M, class Px>
void spanEnlarged(const Span& s, Px px) {
    // Finds the picture column under x0 and how far into its run of M the span starts. With M = 4,
    // x0 = 6 and scroll 10, q is 1 and phase 2, so two pixels of column 11 come first and then
    // four of column 12. floorDiv keeps phase in 0..M-1 for negative x0 as well.
    uint32_t* out = s.out;
    const int n = s.n, width = s.width;
    const int64_t q = floorDiv(s.x0, M);
    const int phase = static_cast<int>(s.x0 - q * M);
    int64_t c = q + s.scroll;
    auto clamped = [&](int64_t col) {
        return px(static_cast<int>(std::clamp<int64_t>(col, 0, width - 1)));
    };
    int i = 0;
    if (phase != 0) {  // the rest of a picture pixel cut by the left edge
        i = std::min(M - phase, n);
        std::fill_n(out, i, clamped(c++));
    }
    // Columns left of the picture repeat column 0. i may end past n by less than M; the division
    // below then gives 0 and no further loop writes.
    for (; i < n && c < 0; i += M, ++c) std::fill_n(out + i, std::min(M, n - i), clamped(c));
    // Whole runs over columns inside the picture, then the clamped rest.
    const int64_t whole = c < width ? std::min<int64_t>(width - c, (n - i) / M) : 0;
    // Used only when the loop below runs, and then c lies in 0..width-1, so the cast loses
    // nothing.
    const int first = static_cast<int>(c);
    for (int k = 0; k < whole; ++k, i += M) {
        const uint32_t val = px(first + k);
        for (int j = 0; j < M; ++j) out[i + j] = val;
    }
    c += whole;
    // What remains is a run cut by the right end of the span, or columns past the picture, which
    // repeat the last one.
    for (; i < n; i += M, ++c) std::fill_n(out + i, std::min(M, n - i), clamped(c));
}

// Turns the zoom, in eighths (8 is 1:1), into a compile-time factor, so each loop is built for a
// fixed step. Zooms not listed get 32 times enlargement, so callers normalise the zoom first.
template <class Px>
void sampleSpan(const Span& s, int zoom, Px px) {
    switch (zoom) {
        case 1:
            return spanReduced<8>(s, px);
        case 2:
            return spanReduced<4>(s, px);
        case 4:
            return spanReduced<2>(s, px);
        case 8:
            return spanReduced<1>(s, px);
        case 16:
            return spanEnlarged<2>(s, px);
        case 32:
            return spanEnlarged<4>(s, px);
        case 64:
            return spanEnlarged<8>(s, px);
        case 128:
            return spanEnlarged<16>(s, px);
        default:
            return spanEnlarged<32>(s, px);
    }
}

// The mask is tested per pixel only when there is one. Both look-ups get the column already
// clamped by the span loop, so the mask bit and the pixel belong to the same column; a set bit
// means inside.
template <class In, class Out>
void sampleMasked(const Span& s, int zoom, const uint8_t* maskRow, In in, Out outside) {
    if (!maskRow) return sampleSpan(s, zoom, in);
    sampleSpan(s, zoom, [=](int c) { return bitAt(maskRow, c) ? in(c) : outside(c); });
}

}  // namespace

// Each early return hands back a source with valid still false, which the paint functions answer
// with an empty rectangle and sampleRow32 with black.
DisplaySource prepareDisplay(const Picture& p, const DisplayTables& t) {
    DisplaySource s;
    if (!p.hasPicture || !knownType(p.pictureType)) return s;
    const int w = p.descriptor.width, h = p.descriptor.height;
    if (w <= 0 || h <= 0) return s;
    // The stride follows from the type, whatever the descriptor's sample fields say.
    const uint64_t stride = document::rowStrideFor(w, document::samplesFor(p.pictureType),
                                                   document::bitsFor(p.pictureType));
    // This is what lets the row code index any row below height without a check of its own.
    if (p.pixels.size() < stride * h) return s;
    s.type = p.pictureType;
    s.width = w;
    s.height = h;
    s.pixels = p.pixels.data();
    s.stride = static_cast<size_t>(stride);
    const uint64_t maskStride = document::maskStrideFor(w);
    // A mask too short for the picture is treated as no mask, so the whole picture then shows as
    // inside.
    if (p.maskState != 0 && p.maskBits.size() >= maskStride * h) {
        s.mask = p.maskBits.data();
        s.maskStride = static_cast<size_t>(maskStride);
    }
    prepareTables(s, p, t);
    s.valid = true;
    return s;
}

void sampleRow32(const DisplaySource& s, const View& v, int row, int x0, int x1, uint32_t* out) {
    if (x1 <= x0) return;
    // The difference is taken in 64 bits because x1 - x0 can exceed an int when x0 is far below
    // zero.
    const int n = static_cast<int>(std::min<int64_t>(int64_t{x1} - x0, INT32_MAX));
    if (!s.valid) {
        std::fill_n(out, n, packColour(0, 0, 0));
        return;
    }
    const int zoom = normaliseZoom(v.zoom);
    const int scroll = std::clamp(v.scrollX, 0, s.width - 1);
    const int y = pictureRowAt(v, row, s.height);
    // Rows are stored bottom row first: in a picture of height 100, row 0 is memory row 99. The
    // mask is stored in the same order.
    const size_t memoryRow = static_cast<size_t>(s.height - 1 - y);
    const uint8_t* pix = s.pixels + memoryRow * s.stride;
    const uint8_t* mask = s.mask ? s.mask + memoryRow * s.maskStride : nullptr;
    const int bits = s.type == PictureType::BlackWhite   ? 1
                     : s.type == PictureType::TrueColour ? 24
                                                         : 8;
    const Span span{out, x0, n, scroll, s.width, pix, bits};
    switch (s.type) {
        case PictureType::BlackWhite: {
            const auto* lut = s.inside.data();
            const auto* dark = s.outside.data();
            sampleMasked(
                span, zoom, mask, [=](int c) { return lut[bitAt(pix, c)]; },
                [=](int c) { return dark[bitAt(pix, c)]; });
            break;
        }
        case PictureType::Grey:
        case PictureType::Palette: {
            const auto* lut = s.inside.data();
            const auto* dark = s.outside.data();
            sampleMasked(
                span, zoom, mask, [=](int c) { return lut[pix[c]]; },
                [=](int c) { return dark[pix[c]]; });
            break;
        }
        case PictureType::TrueColour: {
            const auto* b = s.blue.data();
            const auto* g = s.green.data();
            const auto* r = s.red.data();
            sampleMasked(
                span, zoom, mask,
                [=](int c) {
                    // Pixels are stored as blue, green, red, hence the order of the tables here
                    // and the reversed arguments to packColour below.
                    const uint8_t* q = pix + 3 * c;
                    return b[q[0]] | g[q[1]] | r[q[2]];
                },
                [=](int c) {
                    const uint8_t* q = pix + 3 * c;
                    return packColour(q[2] >> 1, q[1] >> 1, q[0] >> 1);
                });
            break;
        }
    }
}

namespace {

// sampleRow32 in chunks, written out as blue, green, red triplets of T.
template <class T>
void sampleTriplets(const DisplaySource& s, const View& v, int row, int x0, int x1, T* bgr) {
    // A fixed buffer on the stack serves spans of any length without an allocation.
    uint32_t chunk[512];
    // x is 64-bit so that the step past x1 cannot overflow when x1 is near the largest int.
    for (int64_t x = x0; x < x1;) {
        const int n = static_cast<int>(std::min<int64_t>(x1 - x, 512));
        sampleRow32(s, v, row, static_cast<int>(x), static_cast<int>(x + n), chunk);
        for (int i = 0; i < n; ++i, bgr += 3) {
            bgr[0] = blueOf(chunk[i]);
            bgr[1] = greenOf(chunk[i]);
            bgr[2] = redOf(chunk[i]);
        }
        x += n;
    }
}

}  // namespace

void sampleRow24(const DisplaySource& s, const View& v, int row, int x0, int x1, uint8_t* bgr) {
    sampleTriplets(s, v, row, x0, x1, bgr);
}

// Signed 16-bit values leave room for the dithering to push a channel below 0 or above 255 until
// it is clamped.
void sampleRow(const DisplaySource& s, const View& v, int row, int x0, int x1, int16_t* bgr) {
    sampleTriplets(s, v, row, x0, x1, bgr);
}

namespace {

inline int clampChannel(int v) { return std::clamp(v, 0, 255); }

// Spreads the error of channel `ch` of pixel slot i (a value already clamped to 0 ... 255).
inline void spread(const ErrorSpread& e, int v, int16_t* current, int16_t* next, int i, int ch) {
    // Slots count from 1, so i - 1 and i + 1 stay inside the count + 2 triplets even for the first
    // and last pixel. The share to the right goes into `current` and is read on the caller's next
    // step.
    current[3 * (i + 1) + ch] = static_cast<int16_t>(current[3 * (i + 1) + ch] + e.right[v]);
    next[3 * (i - 1) + ch] = static_cast<int16_t>(next[3 * (i - 1) + ch] + e.belowLeft[v]);
    next[3 * i + ch] = static_cast<int16_t>(next[3 * i + ch] + e.below[v]);
    next[3 * (i + 1) + ch] = static_cast<int16_t>(next[3 * (i + 1) + ch] + e.belowRight[v]);
}

}  // namespace

void ditherToCube(int16_t* current, int16_t* next, int count, const DisplayTables& t,
                  uint8_t* out) {
    for (int i = 1; i <= count; ++i) {
        // By now the value includes error from the pixel to the left and from the row above, so it
        // must be clamped before it indexes a table. Pixels must therefore be handled left to
        // right.
        const int b = clampChannel(current[3 * i]);
        spread(t.cubeError, b, current, next, i, 0);
        const int g = clampChannel(current[3 * i + 1]);
        spread(t.cubeError, g, current, next, i, 1);
        const int r = clampChannel(current[3 * i + 2]);
        spread(t.cubeError, r, current, next, i, 2);
        // Each table holds one channel's share of the palette index, and the three shares add up
        // to the entry.
        out[i - 1] = static_cast<uint8_t>(t.cubeBlue[b] + t.cubeGreen[g] + t.cubeRed[r]);
    }
}

void ditherToSixteen(int16_t* current, int16_t* next, int count, const DisplayTables& t,
                     uint8_t* out) {
    for (int i = 1; i <= count; ++i) {
        const int b = clampChannel(current[3 * i]);
        spread(t.sixteenError, b, current, next, i, 0);
        const int g = clampChannel(current[3 * i + 1]);
        spread(t.sixteenError, g, current, next, i, 1);
        const int r = clampChannel(current[3 * i + 2]);
        spread(t.sixteenError, r, current, next, i, 2);
        // Each channel is on only above 128. Blue 200, green 50, red 200 gives 8 + 4 + 1 = 13;
        // with all channels off the 8 is replaced by 0, so the results are 0 and 9 to 15.
        const int index = 8 + 4 * (b > 128) + 2 * (g > 128) + (r > 128);
        out[i - 1] = static_cast<uint8_t>(index == 8 ? 0 : index);
    }
}

void greyToIndex(const int16_t* current, int count, const DisplayTables& t, uint8_t* out) {
    for (int i = 1; i <= count; ++i) out[i - 1] = t.greyIndex[clampChannel(current[3 * i])];
}

namespace {

// The result may be empty or inverted when the rectangle lies outside the frame; callers test for
// emptiness after pictureArea.
CanvasRect clipToFrame(CanvasRect r, int width, int height) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, width);
    r.bottom = std::min(r.bottom, height);
    return r;
}

// Picture area coordinates start after the ruler band, so r is added back on both axes.
CanvasRect toCanvas(CanvasRect a, int r) {
    return {a.left + r, a.top + r, a.right + r, a.bottom + r};
}

}  // namespace

CanvasRect paintTrueColour(const DisplaySource& s, const View& v, CanvasRect invalid,
                           const Frame<uint32_t>& frame) {
    if (!s.valid || !frame.pixels) return {};
    const CanvasRect a =
        pictureArea(v, clipToFrame(invalid, frame.width, frame.height), s.width, s.height);
    if (a.empty()) return {};
    const int r = rulerOffset(v);
    const size_t bytes = sizeof(uint32_t) * static_cast<size_t>(a.width());
    // No picture row has this number, so the first row is sampled and the copy below only takes
    // from a row written in this call, with the same columns.
    int previous = -1;
    for (int row = a.top; row < a.bottom; ++row) {
        uint32_t* dst = frame.pixels + (row + r) * frame.stride + a.left + r;
        // Rows that show the same picture row (enlargements) are copies of the one above.
        const int y = pictureRowAt(v, row, s.height);
        if (y == previous)
            std::memcpy(dst, dst - frame.stride, bytes);
        else
            sampleRow32(s, v, row, a.left, a.right, dst);
        previous = y;
    }
    return toCanvas(a, r);
}

namespace {

enum class Dither { Grey, Cube, Sixteen };

// Paints indices with two row buffers: `current` is converted while its error goes into `next`,
// which already holds the samples of the row below. Then they change places.
CanvasRect paintIndexed(const DisplaySource& s, const DisplayTables& t, const View& v,
                        CanvasRect invalid, const Frame<uint8_t>& frame, Dither mode) {
    if (!s.valid || !frame.pixels) return {};
    CanvasRect a =
        pictureArea(v, clipToFrame(invalid, frame.width, frame.height), s.width, s.height);
    if (a.empty()) return {};
    // The row starts on a whole picture pixel, so that the error diffusion of a partial repaint
    // begins where a full one has a pixel boundary.
    const int zoom = normaliseZoom(v.zoom);
    // Scrolling goes by whole picture pixels, so their edges lie at multiples of the enlargement:
    // at four times, a left edge of 6 moves back to 4. The left edge stays at or above 0.
    if (zoom > kUnitZoom) a.left -= a.left % (zoom / kUnitZoom);
    const int r = rulerOffset(v);
    const int n = a.width();
    // One spare triplet at each end takes the error spilled sideways, so samples start at element
    // 3.
    std::vector<int16_t> current(3 * (static_cast<size_t>(n) + 2));
    std::vector<int16_t> next(current.size());
    sampleRow(s, v, a.top, a.left, a.right, current.data() + 3);
    for (int row = a.top; row < a.bottom; ++row) {
        // The row below must be sampled before this one is dithered, since sampling afterwards
        // would overwrite the error. The last row has none below it in the area, so its error goes
        // into zeros and is dropped.
        if (row + 1 < a.bottom)
            sampleRow(s, v, row + 1, a.left, a.right, next.data() + 3);
        else
            std::fill(next.begin(), next.end(), 0);
        // Sampling does not touch the end triplets, which may hold spill from earlier rows;
        // clearing them keeps it from piling up.
        std::fill_n(next.begin(), 3, 0);
        std::fill_n(next.end() - 3, 3, 0);
        uint8_t* dst = frame.pixels + (row + r) * frame.stride + a.left + r;
        switch (mode) {
            case Dither::Grey:
                greyToIndex(current.data(), n, t, dst);
                break;
            case Dither::Cube:
                ditherToCube(current.data(), next.data(), n, t, dst);
                break;
            case Dither::Sixteen:
                ditherToSixteen(current.data(), next.data(), n, t, dst);
                break;
        }
        // Swaps the vectors' storage without copying; the new `current` already contains the error
        // from the row just done.
        std::swap(current, next);
    }
    return toCanvas(a, r);
}

}  // namespace

CanvasRect paintPaletteScreen(const DisplaySource& s, const DisplayTables& t, const View& v,
                              CanvasRect invalid, const Frame<uint8_t>& frame) {
    // Black-and-white and grey pictures have three equal channels, so their grey level is looked
    // up directly. The others are dithered into the cube.
    const bool grey = s.type == PictureType::BlackWhite || s.type == PictureType::Grey;
    return paintIndexed(s, t, v, invalid, frame, grey ? Dither::Grey : Dither::Cube);
}

CanvasRect paintSixteenColours(const DisplaySource& s, const DisplayTables& t, const View& v,
                               CanvasRect invalid, const Frame<uint8_t>& frame) {
    return paintIndexed(s, t, v, invalid, frame, Dither::Sixteen);
}

CanvasRect scrollFrame(const Frame<uint32_t>& frame, const View& v, Axis axis,
                       const ScrollStep& step) {
    if (!frame.pixels || frame.width <= 0 || frame.height <= 0) return {};
    const int r = rulerOffset(v);
    const bool h = axis == Axis::Horizontal;
    // Only the ruler band along the scroll direction's start is left out; the other ruler lies
    // inside the part and moves with it.
    const CanvasRect part = h ? CanvasRect{r, 0, frame.width, frame.height}
                              : CanvasRect{0, r, frame.width, frame.height};
    if (part.empty()) return {};
    const int d = step.shiftPixels;
    const int extent = h ? part.width() : part.height();
    // Tested before d == 0, so an inexact step repaints the whole part even when its shift is
    // zero.
    if (!step.exactShift || d >= extent || d <= -extent) return part;
    if (d == 0) return {};
    if (h) {
        // Pixels per row that stay visible: with an extent of 100 and a shift of 30, 70 are moved.
        // Source and target overlap, hence memmove.
        const size_t kept = sizeof(uint32_t) * static_cast<size_t>(extent - std::abs(d));
        for (int y = 0; y < frame.height; ++y) {
            uint32_t* row = frame.pixels + y * frame.stride + r;
            if (d > 0)
                std::memmove(row + d, row, kept);
            else
                std::memmove(row, row - d, kept);
        }
        // With r = 20, width 200 and d = 30, columns 20 to 49 are uncovered; with d = -30, columns
        // 170 to 199.
        return d > 0 ? CanvasRect{r, 0, r + d, frame.height}
                     : CanvasRect{frame.width + d, 0, frame.width, frame.height};
    }
    const size_t rowBytes = sizeof(uint32_t) * static_cast<size_t>(frame.width);
    auto row = [&](int y) { return frame.pixels + y * frame.stride; };
    if (d > 0) {
        // Moving down goes from the bottom row up, so each source row is read before it is
        // overwritten.
        for (int y = frame.height - 1; y >= r + d; --y) std::memmove(row(y), row(y - d), rowBytes);
        return {0, r, frame.width, r + d};
    }
    // Moving up goes from the top down for the same reason. With r = 20, height 100 and d = -30,
    // rows 20 to 69 take rows 50 to 99, and 70 to 99 are left to repaint.
    for (int y = r; y < frame.height + d; ++y) std::memmove(row(y), row(y - d), rowBytes);
    return {0, frame.height + d, frame.width, frame.height};
}

}  // namespace vistarel::display
