// The mask: making it from the drawing's outlines, filling regions of it by clicking, inverting
// and removing it. The mask bits live in Picture::maskBits (1 bit a pixel, rows bottom-up,
// leftmost pixel in the most significant bit, 1 = inside); while maskState is 0 no mask
// exists, whatever the bits hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/document/picture.h"
#include "core/tools/tool.h"
#include "core/vector/vector_object.h"

namespace vistarel::tools {

// A 1-bit buffer with the mask's layout: rows bottom-up, `stride` bytes a row, leftmost pixel
// in the most significant bit. Coordinates are picture coordinates (row 0 at the top);
// everything outside width x height is ignored.
class OneBitTarget {
public:
    OneBitTarget(uint8_t* bits, uint32_t width, uint32_t height, size_t stride)
        : bits_(bits), width_(width), height_(height), stride_(stride) {}
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    size_t stride() const { return stride_; }
    // Row y from the top.
    uint8_t* row(uint32_t y) { return bits_ + size_t(height_ - 1 - y) * stride_; }
    bool get(int64_t x, int64_t y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
        const uint8_t* r = bits_ + size_t(height_ - 1 - uint32_t(y)) * stride_;
        return (r[size_t(x) >> 3] >> (7 - (x & 7))) & 1;
    }
    void set(int64_t x, int64_t y) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
        row(uint32_t(y))[size_t(x) >> 3] |= uint8_t(0x80u >> (x & 7));
    }

private:
    uint8_t* bits_;
    uint32_t width_, height_;
    size_t stride_;
};

// Draws 1-pixel outlines of every object of the drawing into the target as set bits: one
// picture pixel per drawing unit, solid pen of width 1, no fill, whatever the preview mode.
class OutlineRasteriser {
public:
    virtual ~OutlineRasteriser() = default;
    virtual void drawOutlines(const vector::Drawing& drawing, OneBitTarget& target) const = 0;
};

// Header of the mask as a 1-bit bitmap (maskInfo): 40-byte header, black and white entries.
void fillMaskInfo(document::Picture& p);

// Makes a mask exist: when there is none yet, its bits start cleared (whatever an earlier
// tool left in them). Returns false without a picture.
bool ensureMask(document::Picture& p);

// Flips every bit of the mask; nothing without a mask.
void invertMask(document::Picture& p);
// Removes the mask: bits cleared, maskState 0.
void clearMask(document::Picture& p);

// Sets the 4-connected region of clear bits around (x, y) in the target, bounded by set bits
// and the target's edges. Nothing when (x, y) is outside or its bit is already set.
// Returns the number of bits set.
size_t fillClearRegion(OneBitTarget& target, int64_t x, int64_t y);

// Makes the mask ready for filling: a mask exists (cleared when there was none) and the
// drawing's outlines are set bits in it. Returns false without a picture.
bool beginMaskFill(document::Picture& p, const vector::Drawing& drawing,
                   const OutlineRasteriser& rasteriser);

// The mask bits as a 1-bit target (picture coordinates).
OneBitTarget maskTarget(document::Picture& p);

// The "mask" tool: each left click fills the clear region under the cursor in the mask bits
// (bounded by the outlines beginMaskFill put there and by earlier fills).
class MaskFillTool : public Tool {
public:
    const char* className() const override { return "mask"; }
    void handle(const ToolEvent& e, ToolContext& ctx) override;
    void end(ToolContext& ctx) override;
    double x() const { return x_; }
    double y() const { return y_; }

private:
    double x_ = 0, y_ = 0;
};

}  // namespace vistarel::tools
