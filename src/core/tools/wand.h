// The magic wand: adds a 4-connected region of similar colour to the mask, or removes it when
// the clicked pixel is already inside. Visited pixels are marked in the mask itself (a pixel
// is queued only when its bit flips), so no separate visited map is needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/document/picture.h"
#include "core/tools/tool.h"

namespace vistarel::tools {

struct WandSettings {
    int tolerance = 20;      // 0..255; grey: |difference|, true colour: sum over B, G, R
    bool gradients = false;  // the reference follows the pixel being grown from
};

struct WandResult {
    size_t changed = 0;            // bits flipped
    size_t largestGeneration = 0;  // most entries one queue generation held
    bool stopped = false;          // the stop poll ended the growth early
    bool outOfMemory = false;      // the queue could not grow; bits changed so far stay
};

// Grows the region from column sx, storage row sy (0 = bottom) breadth first: each generation
// is worked through from its last entry to its first, neighbours tested in the order right,
// left, storage row below, storage row above. adding: bits are set (else cleared). The stop
// poll is asked before each generation; bits changed so far stay. Grey, palette and true
// colour pictures only; the caller makes sure a mask exists.
WandResult growWandRegion(document::Picture& p, uint32_t sx, uint32_t sy, bool adding,
                          const WandSettings& s, const std::function<bool()>& stop = {});

// One wand click at picture position (x, y) (row from the top, fractions kept): a mask comes
// into being (from cleared bits) if there was none; a position inside the picture grows the
// region, adding when the clicked pixel's bit was clear.
WandResult wandClick(document::Picture& p, double x, double y, const WandSettings& s,
                     const std::function<bool()>& stop = {});

// The tool window "zauber".
class WandTool : public Tool {
public:
    explicit WandTool(const WandSettings& s) : settings_(s) {}
    const char* className() const override { return "zauber"; }
    void handle(const ToolEvent& e, ToolContext& ctx) override;
    void end(ToolContext& ctx) override;
    // Called around each click: before the region grows (a wait cursor) and after it (the
    // drawing tools then fill their shapes).
    std::function<void()> beforeClick;
    std::function<void(const WandResult&)> afterClick;
    // Asked between queue generations; true stops the growth.
    std::function<bool()> stopPoll;

private:
    WandSettings settings_;
    double x_ = 0, y_ = 0;
};

}  // namespace vistarel::tools
