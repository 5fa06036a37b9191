/*
 * Paints picture pixels in place, either flat with one colour or with the colour scaled by each
 * pixel's brightness. Picture row and mask row are walked side by side, and a null mask row
 * selects the whole row. The two command functions check the picture, save the undo copy, set the
 * modified flag and then run the plain operation, which keeps no undo of its own.
 */
#include "core/processing/colourise.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "core/common/messages.h"
#include "core/processing/pixel_access.h"

namespace vistarel::processing {

namespace {

using document::Picture;
using document::PictureType;

// Sets the selected pixels of one row to the same bytes.
template <int S>
void fillSelected(uint8_t* row, const uint8_t* mask, size_t width, const uint8_t* value) {
    // The null test must come first, since bitAt reads from the mask row.
    for (size_t x = 0; x < width; ++x)
        if (!mask || bitAt(mask, x)) std::memcpy(row + x * S, value, S);
}

void whitenBitRow(uint8_t* row, const uint8_t* mask, size_t stride) {
    // The whole stored row, padding included; the mask row has the same stride.
    if (!mask) {
        std::memset(row, 0xFF, stride);
        return;
    }
    // Set mask bits turn pixels white and clear ones keep them: 0x41 with mask 0x0C gives 0x4D.
    for (size_t i = 0; i < stride; ++i) row[i] |= mask[i];
}

}  // namespace

// All 256 entries are compared, whether or not the picture uses them. Paint (200, 10, 10) is 20
// away from an entry (190, 20, 10).
uint8_t nearestPaletteIndex(const Picture& p, ColourValue colour) {
    const int red = redOf(colour), green = greenOf(colour), blue = blueOf(colour);
    int best = 4711;  // above any possible sum (at most 765)
    uint8_t index = 0;
    for (int i = 0; i < 256; ++i) {
        const auto e = p.paletteEntry(i);
        const int sum = std::abs(blue - e.blue) + std::abs(green - e.green) + std::abs(red - e.red);
        if (sum < best) {
            best = sum;
            index = static_cast<uint8_t>(i);
        }
    }
    return index;
}

common::Outcome colouriseUniform(Picture& p, ColourValue paint, common::Progress& progress) {
    if (!buffersFit(p)) return notForThisPicture();
    const size_t width = p.width(), height = p.height();
    // In stored order B, G, R. Grey and palette pictures replace just the first byte, the only one
    // fillSelected<1> copies.
    uint8_t value[3] = {blueOf(paint), greenOf(paint), redOf(paint)};
    if (p.pictureType == PictureType::Grey)
        value[0] = greyLevel(redOf(paint), greenOf(paint), blueOf(paint));
    else if (p.pictureType == PictureType::Palette)
        value[0] = nearestPaletteIndex(p, paint);

    common::ProgressScope scope(progress, msg::kColouriseProgress);
    for (size_t r = 0; r < height; ++r) {
        uint8_t* row = p.storageRow(r);
        const uint8_t* mask = maskStorageRow(p, r);
        switch (p.pictureType) {
            case PictureType::BlackWhite:
                whitenBitRow(row, mask, p.stride());
                break;
            case PictureType::TrueColour:
                fillSelected<3>(row, mask, width, value);
                break;
            default:
                fillSelected<1>(row, mask, width, value);
                break;
        }
        scope.poll(rowPercent(r + 1, height));  // shown, not cancellable
    }
    return common::Outcome::done();
}

common::Outcome colouriseShaded(Picture& p, ColourValue paint, common::Progress& progress) {
    if (!buffersFit(p) || p.pictureType != PictureType::TrueColour) return notForThisPicture();
    const unsigned blue = blueOf(paint), green = greenOf(paint), red = redOf(paint);
    const size_t width = p.width(), height = p.height();
    common::ProgressScope scope(progress, msg::kColouriseProgress);
    for (size_t r = 0; r < height; ++r) {
        uint8_t* row = p.storageRow(r);
        const uint8_t* mask = maskStorageRow(p, r);
        for (size_t x = 0; x < width; ++x) {
            if (mask && !bitAt(mask, x)) continue;
            uint8_t* px = row + 3 * x;
            // Computed before any channel is overwritten, because all three feed it. The weights
            // add up to 100, so y stays within 255 and the quotients below fit a byte. A pixel of
            // 100, 100, 100 has y = 100, and red paint 200 makes its red 100 * 200 / 255 = 78.
            const unsigned y = (11u * px[0] + 59u * px[1] + 30u * px[2]) / 100u;
            px[0] = static_cast<uint8_t>(y * blue / 255);
            px[1] = static_cast<uint8_t>(y * green / 255);
            px[2] = static_cast<uint8_t>(y * red / 255);
        }
        // The loop runs to the last row whatever poll reports, so no picture is left half painted.
        scope.poll(rowPercent(r + 1, height));
    }
    return common::Outcome::done();
}

common::Outcome colouriseUniformCommand(Picture& p, ColourValue paint, common::Progress& progress) {
    // Tested before saveUndo, so a refusal leaves the undo copy and the modified flag alone.
    if (!buffersFit(p)) return notForThisPicture();
    document::saveUndo(p);
    p.pictureModified = true;
    return colouriseUniform(p, paint, progress);
}

common::Outcome colouriseShadedCommand(Picture& p, ColourValue paint, common::Progress& progress) {
    // The type is tested here as well as in colouriseShaded, whose own refusal would come after
    // the undo copy had been replaced.
    if (!buffersFit(p) || p.pictureType != PictureType::TrueColour) return notForThisPicture();
    document::saveUndo(p);
    p.pictureModified = true;
    return colouriseShaded(p, paint, progress);
}

}  // namespace vistarel::processing
