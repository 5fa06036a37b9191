// What the picture-part fuzz target checks for one input; shared with the seed replay test.
//
// The first byte picks the paste: its low bits the rotation, the next the scale. The part
// reader must refuse or accept without a fault; a part it accepts must be whole (pixels, a
// mask of its own size when it has one, an outline) and must paste, scaled and turned, into
// a picture of its type with the seam softened along its outline.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/common/progress.h"
#include "core/formats/picture_part.h"
#include "core/tools/distort.h"
#include "core/tools/part_place.h"

namespace vistarel::fuzz {

inline void checkPicturePart(const uint8_t* data, size_t size) {
    if (size < 1) return;
    const uint8_t mode = data[0];
    const std::span<const uint8_t> file(data + 1, size - 1);
    formats::PicturePart part;
    formats::PartReadOptions options;
    options.limits.maxPaddedPixels = uint64_t{1} << 16;
    options.scrollX = 3;
    options.scrollY = 5;
    common::Progress progress;
    if (!formats::readPicturePart(file, part, progress, options).isDone()) {
        if (part.image.hasPicture || !part.outline.empty()) std::abort();
        return;
    }
    const document::Picture& img = part.image;
    if (!img.hasPicture || img.width() == 0 || img.height() == 0 || part.outline.empty())
        std::abort();
    if (img.pixels.size() < img.stride() * img.height()) std::abort();
    if (part.hasMask() && img.maskBits.size() < img.maskStride() * img.height()) std::abort();
    if (img.imageBytes() > (1u << 20)) return;

    document::Picture target;
    if (!document::newPicture(target, img.pictureType, 64, 48)) return;
    static constexpr float kAngles[] = {0, 90, 180, 270, 33, -45, 1e30f, 0};
    static constexpr float kScales[] = {1, 0.5f, 2, 0.01f};
    tools::FrameGeometry g{20, 20, img.width() * 0.5 * kScales[(mode >> 3) & 3],
                           img.height() * 0.5 * kScales[(mode >> 5) & 3], kAngles[mode & 7]};
    const uint32_t w = tools::frameSide(g.hw), h = tools::frameSide(g.hh);
    tools::RasterImage pixels, mask;
    if (!tools::scaleRegion(tools::pictureView(img), 0, 0, img.width(), img.height(), w, h, pixels))
        return;
    const bool withMask =
        part.hasMask() &&
        tools::scaleRegion(tools::maskView(img), 0, 0, img.width(), img.height(), w, h, mask);
    (void)tools::stampRotated(target, pixels, g, withMask ? &mask : nullptr);
    tools::PartPlacement t;
    t.startX = t.centreX = 20;
    t.startY = t.centreY = 20;
    t.rotationDeg = g.rotationDeg;
    std::vector<vector::VectorObject> placed;
    for (const auto& o : part.outline) placed.push_back(tools::placeOutlineObject(o, t));
    for (const auto& o : part.drawingObjects) placed.push_back(o);
    tools::softenSeam(target, placed);
}

}  // namespace vistarel::fuzz
