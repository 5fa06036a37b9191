#include "core/processing/halftone.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vistarel::processing {

namespace {

// The screens as they are drawn: row y % 8 from top to bottom, column x % 8 from left to right.
// They are looked up transposed ([x * 8 + y]), so the rows here run down the picture.
using Grid = std::array<std::array<uint8_t, 8>, 8>;

constexpr Grid kDotGrid = {{
    {232, 177, 19, 27, 49, 71, 209, 240},
    {193, 161, 98, 56, 64, 114, 185, 201},
    {83, 106, 142, 150, 158, 134, 122, 91},
    {37, 75, 221, 252, 228, 173, 31, 4},
    {45, 68, 213, 244, 236, 181, 16, 23},
    {60, 118, 189, 205, 197, 165, 102, 52},
    {154, 130, 126, 95, 87, 110, 138, 146},
    {224, 169, 34, 12, 41, 79, 217, 248},
}};

constexpr Grid kBayerGrid = {{
    {252, 217, 27, 58, 236, 205, 23, 54},
    {186, 163, 112, 89, 166, 170, 124, 85},
    {4, 35, 232, 201, 15, 46, 221, 190},
    {97, 66, 155, 139, 108, 77, 128, 143},
    {240, 209, 19, 50, 244, 213, 31, 62},
    {174, 178, 120, 81, 182, 159, 116, 93},
    {12, 42, 225, 194, 8, 39, 228, 197},
    {104, 73, 132, 147, 101, 70, 151, 135},
}};

// Row 5, column 5 reads 185 where the pattern suggests 155; printed pictures have always had it,
// so it stays.
constexpr Grid kHLineGrid = {{
    {252, 190, 128, 66, 240, 182, 116, 58},
    {221, 159, 97, 35, 213, 151, 89, 27},
    {236, 174, 112, 50, 228, 166, 101, 39},
    {205, 135, 81, 19, 197, 143, 73, 4},
    {244, 178, 120, 54, 248, 186, 124, 62},
    {209, 147, 85, 23, 217, 185, 93, 31},
    {225, 163, 104, 42, 232, 170, 108, 46},
    {194, 139, 70, 12, 201, 132, 77, 15},
}};

constexpr Grid kVLineGrid = {{
    {252, 221, 236, 205, 244, 209, 225, 194},
    {190, 159, 174, 135, 178, 147, 163, 139},
    {128, 97, 112, 81, 120, 85, 104, 70},
    {66, 35, 50, 19, 54, 23, 42, 12},
    {240, 213, 228, 197, 248, 217, 232, 201},
    {182, 151, 166, 143, 186, 155, 170, 132},
    {116, 89, 101, 73, 124, 93, 108, 77},
    {58, 27, 39, 4, 62, 31, 46, 15},
}};

constexpr std::array<uint8_t, 64> transposed(const Grid& g) {
    std::array<uint8_t, 64> t{};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) t[x * 8 + y] = g[y][x];
    return t;
}

constexpr std::array<uint8_t, 64> kDot = transposed(kDotGrid);
constexpr std::array<uint8_t, 64> kBayer = transposed(kBayerGrid);
constexpr std::array<uint8_t, 64> kHLine = transposed(kHLineGrid);
constexpr std::array<uint8_t, 64> kVLine = transposed(kVLineGrid);

// Packs 8 levels against the 8 thresholds of one row phase into one output byte.
inline uint8_t packEight(const uint8_t* level, const uint8_t* threshold) {
    unsigned b = 0;
    for (int i = 0; i < 8; ++i) b |= static_cast<unsigned>(threshold[i] < level[i]) << (7 - i);
    return static_cast<uint8_t>(b);
}

}  // namespace

bool isScreenType(int code) { return code >= 1 && code <= 5; }

GradationTable identityGradation() {
    GradationTable g{};
    for (int i = 0; i < 256; ++i) g[i] = static_cast<uint8_t>(i);
    return g;
}

const uint8_t* thresholdTable(ScreenType screen) {
    switch (screen) {
        case ScreenType::Dot:
            return kDot.data();
        case ScreenType::Bayer:
            return kBayer.data();
        case ScreenType::HLine:
            return kHLine.data();
        case ScreenType::VLine:
            return kVLine.data();
        case ScreenType::Fine:
            break;
    }
    return nullptr;
}

bool Halftoner::start(const GreyImage& source, uint32_t outWidth, uint32_t outHeight,
                      ScreenType screen, const GradationTable& gradation) {
    row_ = outHeight_ = 0;
    if (!source.pixels || source.width == 0 || source.height == 0 || outWidth == 0 ||
        outHeight == 0 || !isScreenType(static_cast<int>(screen)) || source.stride < source.width)
        return false;
    try {
        identityColumns_ = outWidth == source.width;
        columns_.clear();
        if (!identityColumns_) {
            columns_.resize(outWidth);
            // 64-bit products: both factors may be near 65535.
            const uint64_t num = source.width - 1, den = outWidth > 1 ? outWidth - 1 : 1;
            for (uint32_t k = 0; k < outWidth; ++k)
                columns_[k] = static_cast<uint32_t>(outWidth > 1 ? k * num / den : 0);
        }
        if (screen == ScreenType::Fine) {
            levels_.clear();
            diffusion_.assign(3 * (static_cast<size_t>(outWidth) + 4), 0);
        } else {
            diffusion_.clear();
            // Rounded up to whole bytes so the packing loop needs no tail case.
            levels_.assign(packedRowBytes(outWidth) * 8, 0);
        }
    } catch (const std::bad_alloc&) {
        columns_.clear();
        diffusion_.clear();
        levels_.clear();
        return false;
    }
    source_ = source;
    outWidth_ = outWidth;
    outHeight_ = outHeight;
    screen_ = screen;
    gradation_ = gradation;
    if (screen == ScreenType::Fine) {
        const size_t slots = static_cast<size_t>(outWidth) + 4;
        current_ = diffusion_.data();
        next_ = current_ + slots;
        afterNext_ = next_ + slots;
        fetch(0, current_ + 2);
        if (outHeight > 1) fetch(1, next_ + 2);
    }
    return true;
}

// Fills one row of working values (the slots of output columns 0 .. outWidth - 1) with the
// gradation levels of output row outRow. Fine rows carry 2 spare slots on each side that take
// the error spilled over the edges; they are cleared with every fetch.
template <typename Slot>
void Halftoner::fetch(uint32_t outRow, Slot* slots) const {
    const uint64_t y =
        outHeight_ > 1 ? uint64_t{outRow} * (source_.height - 1) / (outHeight_ - 1) : 0;
    const uint8_t* src = source_.row(static_cast<uint32_t>(y));
    const uint8_t* g = gradation_.data();
    if (identityColumns_) {
        for (uint32_t k = 0; k < outWidth_; ++k) slots[k] = g[src[k]];
    } else {
        const uint32_t* col = columns_.data();
        for (uint32_t k = 0; k < outWidth_; ++k) slots[k] = g[src[col[k]]];
    }
}

void Halftoner::nextRow(uint8_t* bits) {
    if (done()) return;
    if (screen_ == ScreenType::Fine) {
        diffuse(bits);
    } else {
        ditherOrdered(bits);
    }
    ++row_;
}

void Halftoner::ditherOrdered(uint8_t* bits) {
    fetch(row_, levels_.data());
    const uint8_t* table = thresholdTable(screen_);
    uint8_t threshold[8];
    for (int i = 0; i < 8; ++i) threshold[i] = table[i * 8 + (row_ & 7)];
    const size_t bytes = packedRowBytes(outWidth_);
    const uint8_t* level = levels_.data();
    for (size_t b = 0; b < bytes; ++b) bits[b] = packEight(level + 8 * b, threshold);
    // Levels past the row's end are 0 and never above a threshold (all are at least 4), so the
    // spare bits of the last byte come out black.
}

// Error diffusion over three rows with the weights 8 4 / 2 4 8 4 2 / 1 2 4 2 1 (sum 42),
// each weight of the error taken as 8e/42 and halved with truncation toward zero. A level
// above 128 becomes white. Small errors (|e| < 6) vanish in the truncation; that keeps flat
// areas of 0 and 255 free of stray dots.
void Halftoner::diffuse(uint8_t* bits) {
    if (row_ + 2 < outHeight_) {
        fetch(row_ + 2, afterNext_ + 2);
        afterNext_[0] = afterNext_[1] = 0;
        afterNext_[outWidth_ + 2] = afterNext_[outWidth_ + 3] = 0;
    }
    int32_t* c = current_ + 2;
    int32_t* n = next_ + 2;
    int32_t* a = afterNext_ + 2;
    unsigned acc = 0;
    const ptrdiff_t width = outWidth_;
    for (ptrdiff_t x = 0; x < width; ++x) {  // signed: x - 2 reaches the spare slots
        const int32_t v = c[x];
        int32_t e = v;
        acc <<= 1;
        if (v > 128) {
            acc |= 1;
            e = v - 255;
        }
        if ((x & 7) == 7) {
            bits[x >> 3] = static_cast<uint8_t>(acc);
            acc = 0;
        }
        if (e == 0) continue;
        const int32_t w8 = (8 * e) / 42, w4 = w8 / 2, w2 = w4 / 2, w1 = w2 / 2;
        c[x + 1] += w8;
        c[x + 2] += w4;
        n[x - 2] += w2;
        n[x - 1] += w4;
        n[x] += w8;
        n[x + 1] += w4;
        n[x + 2] += w2;
        a[x - 2] += w1;
        a[x - 1] += w2;
        a[x] += w4;
        a[x + 1] += w2;
        a[x + 2] += w1;
    }
    if (outWidth_ & 7) bits[outWidth_ >> 3] = static_cast<uint8_t>(acc << (8 - (outWidth_ & 7)));
    // The next row's slots now hold its levels plus the error of this row and the last. The
    // buffer of this row comes round again as the row after next and is refetched first; near
    // the bottom it is not, and what it gathers then belongs to rows that do not exist.
    int32_t* finished = current_;
    current_ = next_;
    next_ = afterNext_;
    afterNext_ = finished;
}

bool halftonePicture(const GreyImage& source, uint32_t outWidth, uint32_t outHeight,
                     ScreenType screen, const GradationTable& gradation, uint8_t* out,
                     size_t outBytes, size_t outStride, common::Progress* progress) {
    if (!out || outWidth == 0 || outHeight == 0 || outStride < packedRowBytes(outWidth) ||
        outBytes / outStride < outHeight)
        return false;
    Halftoner h;
    if (!h.start(source, outWidth, outHeight, screen, gradation)) return false;
    while (!h.done()) {
        const uint32_t u = h.row();
        h.nextRow(out + static_cast<size_t>(outHeight - 1 - u) * outStride);
        if (progress) progress->poll(static_cast<int>((uint64_t{u} + 1) * 100 / outHeight));
    }
    return true;
}

}  // namespace vistarel::processing
