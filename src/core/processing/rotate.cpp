// New picture pixel (x', y') = old pixel (y', height - 1 - x'): the old top-left pixel ends
// at the top right. The copy goes through square tiles so that reading old rows and writing
// new rows both stay within a few cache lines.
#include "core/processing/rotate.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "core/common/messages.h"
#include "core/processing/pixel_access.h"

namespace vistarel::processing {

namespace {

using document::Picture;
using document::PictureType;

constexpr size_t kTile = 64;

// Rotates a picture of w x h pixels of `bytesPerPixel` bytes, in storage order (rows bottom
// up), from src into dst (new stride dstStride). Storage row r, column x of the old picture
// goes to storage row w - 1 - x, column r of the new one.
template <int S>
void rotatePixels(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, size_t w,
                  size_t h, common::ProgressScope& scope) {
    for (size_t r0 = 0; r0 < h; r0 += kTile) {
        const size_t r1 = std::min(h, r0 + kTile);
        for (size_t x0 = 0; x0 < w; x0 += kTile) {
            const size_t x1 = std::min(w, x0 + kTile);
            for (size_t x = x0; x < x1; ++x) {
                uint8_t* out = dst + (w - 1 - x) * dstStride;
                for (size_t r = r0; r < r1; ++r)
                    std::memcpy(out + r * S, src + r * srcStride + x * S, S);
            }
        }
        scope.poll(rowPercent(r1, h));  // shown, not cancellable
    }
}

void rotateBits(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, size_t w,
                size_t h) {
    for (size_t r = 0; r < h; ++r) {
        const uint8_t* in = src + r * srcStride;
        for (size_t x = 0; x < w; ++x) {
            if (!bitAt(in, x)) continue;
            dst[(w - 1 - x) * dstStride + (r >> 3)] |= static_cast<uint8_t>(0x80u >> (r & 7));
        }
    }
}

}  // namespace

common::Outcome rotatePicture(Picture& p, common::Progress& progress) {
    if (!buffersFit(p) || p.pictureType == PictureType::BlackWhite) return notForThisPicture();
    const size_t w = p.width(), h = p.height();
    document::ImageDescriptor d = p.descriptor;
    const uint64_t newStride = document::rowStrideFor(h, d.samplesPerPixel, d.bitsPerSample);
    if (newStride * w > document::kMaxPixelBytes) return common::Outcome::outOfMemory();
    d.width = static_cast<uint16_t>(h);
    d.height = static_cast<uint16_t>(w);
    d.imageBytes = static_cast<uint32_t>(newStride * w);
    std::swap(d.xResolutionNumerator, d.yResolutionNumerator);
    std::swap(d.xResolutionDenominator, d.yResolutionDenominator);

    // Same block sizes allocatePicture would give the new shape.
    const uint64_t blockBytes =
        document::rowStrideFor(uint64_t{d.width} + 15, d.samplesPerPixel, d.bitsPerSample) *
            (uint64_t{d.height} + 15) +
        4;
    const uint64_t maskBytes = document::maskStrideFor(d.width) * (uint64_t{d.height} + 1);
    document::PixelBytes pixels, mask;  // fresh blocks arrive cleared
    document::UndoBytes undo;
    try {
        pixels.resize(blockBytes);
        undo.resize(blockBytes);
        mask.resize(maskBytes);
    } catch (const std::bad_alloc&) {
        return common::Outcome::outOfMemory();
    }

    {
        common::ProgressScope scope(progress, msg::kRotateProgress);
        if (p.pictureType == PictureType::TrueColour)
            rotatePixels<3>(p.pixels.data(), p.stride(), pixels.data(), newStride, w, h, scope);
        else
            rotatePixels<1>(p.pixels.data(), p.stride(), pixels.data(), newStride, w, h, scope);
    }
    // The mask keeps marking the same pixels; without a mask its bits stay clear.
    if (p.hasMask())
        rotateBits(p.maskBits.data(), p.maskStride(), mask.data(), document::maskStrideFor(d.width),
                   w, h);

    p.pixels = std::move(pixels);
    p.undoPixels = std::move(undo);
    p.maskBits = std::move(mask);
    p.descriptor = d;
    document::discardUndo(p);
    auto header = document::readBitmapHeader(p.bitmapInfo);
    header.width = d.width;
    header.height = d.height;
    header.imageSize = d.imageBytes;
    std::swap(header.xPixelsPerMetre, header.yPixelsPerMetre);
    document::writeBitmapHeader(p.bitmapInfo, header);
    return common::Outcome::done();
}

common::Outcome rotateCommand(Picture& p, common::Progress& progress) {
    if (!buffersFit(p) || p.pictureType == PictureType::BlackWhite) return notForThisPicture();
    document::discardUndo(p);
    p.pictureModified = true;
    return rotatePicture(p, progress);
}

}  // namespace vistarel::processing
