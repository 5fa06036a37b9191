#include "core/processing/mirror.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "core/processing/pixel_access.h"

namespace vistarel::processing {

namespace {

using document::Picture;
using document::PictureType;

constexpr std::array<uint8_t, 256> makeBitReversal() {
    std::array<uint8_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned r = 0;
        for (unsigned b = 0; b < 8; ++b)
            if (i & (1u << b)) r |= 0x80u >> b;
        t[i] = static_cast<uint8_t>(r);
    }
    return t;
}
constexpr std::array<uint8_t, 256> kBitReversed = makeBitReversal();

// Reverses the first `width` pixels of a black-and-white row. The bytes are reversed
// bit-for-bit into `tmp`, which leaves the row's padding at the front; shifting left by the
// padding count puts pixel 0 back at the top bit. The padding bits of the last byte keep their
// old values.
void mirrorBitRow(uint8_t* row, size_t width, uint8_t* tmp) {
    const size_t bytes = (width + 7) / 8;
    const unsigned pad = static_cast<unsigned>(bytes * 8 - width);
    for (size_t i = 0; i < bytes; ++i) tmp[i] = kBitReversed[row[bytes - 1 - i]];
    tmp[bytes] = 0;
    const uint8_t keep = static_cast<uint8_t>((1u << pad) - 1);  // padding bits of the last byte
    const uint8_t oldLast = row[bytes - 1];
    for (size_t i = 0; i < bytes; ++i)
        row[i] = pad ? static_cast<uint8_t>((tmp[i] << pad) | (tmp[i + 1] >> (8 - pad))) : tmp[i];
    row[bytes - 1] = static_cast<uint8_t>((row[bytes - 1] & ~keep) | (oldLast & keep));
}

void mirrorTrueColourRow(uint8_t* row, size_t width) {
    for (size_t x = 0, y = width - 1; x < y; ++x, --y) {
        uint8_t* a = row + 3 * x;
        uint8_t* b = row + 3 * y;
        std::swap(a[0], b[0]);
        std::swap(a[1], b[1]);
        std::swap(a[2], b[2]);
    }
}

OpResult mirrorHorizontal(Picture& p) {
    const size_t width = p.width(), height = p.height();
    std::vector<uint8_t> tmp;
    if (p.pictureType == PictureType::BlackWhite) {
        try {
            tmp.resize((width + 7) / 8 + 1);
        } catch (const std::bad_alloc&) {
            return OpResult::OutOfMemory;
        }
    }
    for (size_t r = 0; r < height; ++r) {
        uint8_t* row = p.storageRow(r);
        switch (p.pictureType) {
            case PictureType::BlackWhite: mirrorBitRow(row, width, tmp.data()); break;
            case PictureType::TrueColour: mirrorTrueColourRow(row, width); break;
            default: std::reverse(row, row + width); break;
        }
    }
    return OpResult::Done;
}

}  // namespace

OpResult mirrorPicture(Picture& p, MirrorAxis axis) {
    if (!buffersFit(p)) return OpResult::NotApplicable;
    if (axis == MirrorAxis::Horizontal) return mirrorHorizontal(p);
    return document::flipRows(p.pixels.data(), p.height(), p.imageBytes()) ? OpResult::Done
                                                                          : OpResult::OutOfMemory;
}

OpResult mirrorCommand(Picture& p, MirrorAxis axis) {
    if (!buffersFit(p)) return OpResult::NotApplicable;
    document::saveUndo(p);
    p.pictureModified = true;
    return mirrorPicture(p, axis);
}

}  // namespace vistarel::processing
