// Brush, spray and sponge: one dab engine. A dab blends a square weight map (the brush
// profile: rectangle or ellipse, hard or soft, scaled by the coverage) into the picture.
// Grey and true-colour pictures only; under a mask only masked pixels change.
#pragma once

#include <cstdint>
#include <vector>

#include "core/document/picture.h"
#include "core/tools/tool.h"

namespace vistarel::tools {

enum class BrushKind : int16_t { Brush = 1, Spray = 2, Sponge = 3, MaskBrush = 4 };

struct BrushSettings {
    int16_t shape = 7;      // 6 rectangle, 7 ellipse
    int16_t coverage = 30;  // percent 1..100
    int16_t size = 5;       // 1..30
    int16_t soft = 1;
    int16_t continuous = 0;
    int16_t sprayStrength = 30;
    BrushKind toolKind = BrushKind::Brush;
};

// The spray's generator: seed = seed * 214013 + 2531011; value (seed >> 16) & 0x7FFF.
struct SprayRandom {
    uint32_t seed = 1;
    int next() {
        seed = seed * 214013u + 2531011u;
        return static_cast<int>((seed >> 16) & 0x7FFF);
    }
};

// size*size weights, row-major; row i = 0 is the bottom row of the brush area.
std::vector<uint8_t> buildProfile(const BrushSettings& s);

// Upper-left corner of the brush area for a dab at (x, y) (column, row from the top).
void brushArea(const document::Picture& p, int size, int x, int y, int& x0, int& y0);

class DabEngine {
public:
    DabEngine(const BrushSettings& s, SprayRandom& random);
    const BrushSettings& settings() const { return s_; }
    // One dab at (x, y); returns false when nothing could change (type not painted).
    bool dab(document::Picture& p, int x, int y, uint32_t paintColour);
    // Copies the undo copy back under the brush at (x, y).
    bool restore(document::Picture& p, int x, int y) const;
    // Dab positions from the previous to the new position (interpolated when continuous).
    std::vector<std::pair<int, int>> path(int xPrev, int yPrev, int x, int y) const;
    const std::vector<uint8_t>& profile() const { return profile_; }

private:
    BrushSettings s_;
    SprayRandom& random_;
    std::vector<uint8_t> base_;
    std::vector<uint8_t> profile_;
};

// The tool window of brush, spray and sponge.
class BrushTool : public Tool {
public:
    BrushTool(const BrushSettings& s, SprayRandom& random, uint32_t paintColour);
    const char* className() const override { return "brush"; }
    const char* cursorName() const override { return "malencursor"; }
    bool setsToolActive() const override { return true; }
    void start(ToolContext& ctx) override;
    void handle(const ToolEvent& e, ToolContext& ctx) override;
    void end(ToolContext& ctx) override;
    bool armed() const { return armed_; }
    int x() const { return x_; }
    int y() const { return y_; }

private:
    void toggleOutline(ToolContext& ctx);
    void paintPath(ToolContext& ctx, int xPrev, int yPrev, bool restoring);
    DabEngine engine_;
    uint32_t paintColour_;
    bool armed_ = false;
    bool outlineShown_ = false;
    int x_ = 0, y_ = 0;
    int outX0_ = 0, outY0_ = 0, outX1_ = 0, outY1_ = 0;
};

}  // namespace vistarel::tools
