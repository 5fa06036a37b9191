// Distortion ("distort", "Bildteil verzerren") and the raster engine it shares with the
// positioning of picture parts: nearest-neighbour scaling of an axis-parallel region into a
// work image, stamping of a work image into a rotated rectangle of the picture, and the
// softening of the seam along a pasted part's outline.
//
// The tool: stage 1 marks the source with an axis-parallel frame that stays inside the
// picture; a double click fixes it and moves the frame 3 pixels right and down; the frame is
// then moved, sized and turned into the target, and each further double click stamps the
// scaled source there (from the third stage on the frame can only be moved). An active mask
// limits every stamp. The undo copy is taken before the first stamp of a run, so Undo takes
// back every stamp of it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/tools/tool.h"
#include "core/vector/render.h"

namespace vistarel::tools {

// A raster in storage order (row 0 is the bottom row), 1, 8 or 24 bits a pixel.
struct RasterView {
    const uint8_t* data = nullptr;
    size_t stride = 0;
    uint32_t width = 0, height = 0;
    uint32_t bitsPerPixel = 8;
};

struct RasterImage {
    uint32_t width = 0, height = 0, bitsPerPixel = 8;
    size_t stride = 0;
    std::vector<uint8_t> bytes;
    RasterView view() const { return {bytes.data(), stride, width, height, bitsPerPixel}; }
};

RasterView pictureView(const document::Picture& p);
// The picture's mask as a 1-bit raster (height rows).
RasterView maskView(const document::Picture& p);

// Largest side and size of a scaled work image; larger targets are refused as out of memory.
inline constexpr uint32_t kMaxWorkSide = 65535;
inline constexpr uint64_t kMaxWorkBytes = uint64_t{1} << 30;

// A frame in picture pixels (y down), as the handle frame holds it.
struct FrameGeometry {
    double cx = 0, cy = 0, hw = 0, hh = 0, rotationDeg = 0;
};
FrameGeometry frameGeometry(const vector::VectorObject& frame);

// trunc(2 * half extent), 0 for anything not finite or not positive, capped above
// kMaxWorkSide (one more, so that the size is refused).
uint32_t frameSide(double halfExtent);

// Nearest-neighbour scaling of the region of src whose left column is `left` and whose first
// (bottom) storage row is `bottomRow`, width x height pixels, to targetWidth x targetHeight:
// target column k takes source column trunc(k * width / targetWidth), rows likewise. Source
// coordinates outside src take its nearest edge pixel. Rows of out are unpadded, in storage
// order. False (out empty) for an empty source or target, a target beyond the limits above or
// when the memory is not there.
bool scaleRegion(const RasterView& src, int64_t left, int64_t bottomRow, uint32_t width,
                 uint32_t height, uint32_t targetWidth, uint32_t targetHeight, RasterImage& out);

// The source region of a frame as the distortion takes it: columns from trunc(cx - hw), the
// storage rows from trunc(height - 1 - cy - hh) upward, trunc(2 hw) x trunc(2 hh) pixels.
bool scaleFrame(const RasterView& src, const FrameGeometry& source, uint32_t targetWidth,
                uint32_t targetHeight, RasterImage& out);

// The picture rectangle the stamp touched (inclusive, picture rows from the top); empty
// when nothing was written.
struct StampBox {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool empty() const { return x1 < x0 || y1 < y0; }
};

// Writes work (same bit depth as the picture) into the rotated rectangle of the target:
// every picture pixel whose centre lies in the rectangle (scanned row by row with half-open
// spans between the rounded corners, only rows and columns inside the picture) takes the
// work pixel its centre maps back to, clamped into the work image. With partMask (1 bit, the
// work image's size) only pixels whose mask bit is set are written; with an active picture
// mask only pixels inside it.
StampBox stampRotated(document::Picture& picture, const RasterImage& work,
                      const FrameGeometry& target, const RasterImage* partMask);

// Replaces every pixel the outline passes (lines between rounded points, the end point of
// each segment left out as line stepping does) by the mean of its 3 x 3 neighbourhood, per
// channel, in place and in tracing order; grey and true colour pictures only; the outermost
// rows and columns and pixels outside an active mask stay.
void softenSeam(document::Picture& picture, std::span<const vector::VectorObject> outline);

struct DistortSetup {
    vector::RenderSettings render;
    // The canvas area that shows the picture, in canvas pixels (rulers excluded).
    int visibleWidth = 0, visibleHeight = 0;
    // The "not enough memory" box.
    std::function<void(const std::string&)> message;
};

class DistortTool : public Tool {
public:
    explicit DistortTool(DistortSetup setup) : setup_(std::move(setup)) {}
    const char* className() const override { return "distort"; }
    bool wantsDoubleClicks() const override { return true; }
    bool setsToolActive() const override { return true; }
    bool cancelAllowed() const override { return activeHandle_ < 0; }
    void start(ToolContext& ctx) override;
    void handle(const ToolEvent& e, ToolContext& ctx) override;
    void end(ToolContext& ctx) override;

    int stage() const { return stage_; }
    const FrameGeometry& sourceFrame() const { return source_; }

private:
    void press(const ToolEvent& e, ToolContext& ctx);
    void drag(const ToolEvent& e, ToolContext& ctx);
    void doubleClick(ToolContext& ctx);
    void stamp(ToolContext& ctx);
    void showFrame(ToolContext& ctx);
    void hideFrame(ToolContext& ctx);

    DistortSetup setup_;
    int stage_ = 1;
    int activeHandle_ = -1;
    FrameGeometry source_;
    RasterImage work_;
    bool undoTaken_ = false;
    bool frameShown_ = false;
    vector::VectorObject shownFrame_;
};

}  // namespace vistarel::tools
