// The mask brush: paints pixels out of the mask (and back in with Shift), in the manner of the
// brush tool. It sizes everything (area, outline, interpolation) from its own settings.
#pragma once

#include <utility>
#include <vector>

#include "core/document/picture.h"
#include "core/tools/brush.h"
#include "core/tools/tool.h"

namespace vistarel::tools {

// Clears the mask bits of the brush area at (x, y) (column, row from the top). Without a mask
// one comes into being with every bit set first, so the dab takes pixels out of "everything".
// Rectangle: every cell; ellipse: cells with trunc(sqrt(di^2 + dj^2)) < max(2, (size+1)/2).
// Cells outside the picture are skipped. Returns false without a picture.
bool maskClearDab(document::Picture& p, const BrushSettings& s, int x, int y);
// Sets the same cells again; only while a mask exists.
bool maskSetDab(document::Picture& p, const BrushSettings& s, int x, int y);

// Dab positions from the previous to the new position: one unless continuous, then
// max(1, trunc(distance / size * 4)) interpolated ones, the last at the new position.
std::vector<std::pair<int, int>> maskBrushPath(const BrushSettings& s, int xPrev, int yPrev, int x,
                                               int y);

// The tool window "maskbrush".
class MaskBrushTool : public Tool {
public:
    explicit MaskBrushTool(const BrushSettings& s);
    const char* className() const override { return "maskbrush"; }
    bool setsToolActive() const override { return true; }
    void start(ToolContext& ctx) override;
    void handle(const ToolEvent& e, ToolContext& ctx) override;
    void end(ToolContext& ctx) override;
    bool armed() const { return armed_; }
    const BrushSettings& settings() const { return s_; }

private:
    void toggleOutline(ToolContext& ctx);
    void dabPath(ToolContext& ctx, int xPrev, int yPrev, bool setting);
    BrushSettings s_;
    bool armed_ = false;
    bool outlineShown_ = false;
    int x_ = 0, y_ = 0;
    int outX0_ = 0, outY0_ = 0, outX1_ = 0, outY1_ = 0;
};

}  // namespace vistarel::tools
