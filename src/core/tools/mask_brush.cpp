/*
 * Clears or sets mask bits under a dab, rectangular or round, and drives this from mouse events
 * while an XOR outline follows the cursor. Events go from handle to dabPath, which walks the
 * points of maskBrushPath and calls maskClearDab or maskSetDab at each one. Both visit their cells
 * through forDabCells, so they agree on the shape. The outline is erased before an event touches
 * the mask and drawn again afterwards.
 */
#include "core/tools/mask_brush.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/tools/mask.h"

namespace vistarel::tools {

using document::Picture;

namespace {

// Picture positions far off the canvas stay representable (a float-to-int conversion out of
// range is undefined).
int pixelPosition(double v) { return static_cast<int>(std::clamp(std::floor(v), -1.0e8, 1.0e8)); }

int clampedSize(const BrushSettings& s) { return std::clamp<int>(s.size, 1, 30); }

// The dabs rely on this check before they write: maskBits must hold stride times height bytes.
bool hasMaskStorage(const Picture& p) {
    return p.hasPicture && p.width() > 0 && p.height() > 0 &&
           p.maskBits.size() >= p.maskStride() * size_t(p.height());
}

// Visits the cells of the dab at (x, y) that lie inside the picture.
template <class Fn>
void forDabCells(const Picture& p, const BrushSettings& s, int x, int y, Fn fn) {
    const int size = clampedSize(s);
    const int o = (size + 1) / 2;
    // Both directions use the same radius, so Shift takes back exactly what a dab took out
    // (a bare radius o would reach no cell at all for size 1).
    const int radius = std::max(2, o);
    int x0, y0;
    brushArea(p, size, x, y, x0, y0);
    const int w = static_cast<int>(p.width()), h = static_cast<int>(p.height());
    for (int i = 0; i < size; ++i) {
        for (int j = 0; j < size; ++j) {
            // i counts rows upwards from the bottom of the area, while py counts downwards from
            // the top of the picture.
            const int px = x0 + j, py = y0 + size - 1 - i;
            if (px < 0 || px >= w || py < 0 || py >= h) continue;
            if (s.shape != 6) {
                // The distance is truncated before it is compared. With size 10, o and radius are
                // both 5: offsets 4 and 2 give 4.47, cut to 4, and the cell is kept; offsets 4 and
                // 3 give exactly 5 and it is skipped.
                const int di = std::abs(i - o), dj = std::abs(j - o);
                if (static_cast<int>(std::sqrt(double(di * di + dj * dj))) >= radius) continue;
            }
            fn(px, py);
        }
    }
}

}  // namespace

bool maskClearDab(Picture& p, const BrushSettings& s, int x, int y) {
    if (!hasMaskStorage(p)) return false;
    if (p.maskState == 0) {
        // Painting out of no mask starts from everything masked.
        std::memset(p.maskBits.data(), 0xFF, p.maskStride() * p.height());
        fillMaskInfo(p);
        p.maskState = 1;
    }
    forDabCells(p, s, x, y, [&](int px, int py) {
        p.maskRow(size_t(py))[px >> 3] &= static_cast<uint8_t>(~(0x80u >> (px & 7)));
    });
    // True means that the mask could be written, not that a bit changed: a dab wholly outside the
    // picture also returns true.
    return true;
}

bool maskSetDab(Picture& p, const BrushSettings& s, int x, int y) {
    if (p.maskState == 0 || !hasMaskStorage(p)) return false;
    forDabCells(p, s, x, y, [&](int px, int py) {
        p.maskRow(size_t(py))[px >> 3] |= static_cast<uint8_t>(0x80u >> (px & 7));
    });
    return true;
}

std::vector<std::pair<int, int>> maskBrushPath(const BrushSettings& s, int xPrev, int yPrev, int x,
                                               int y) {
    int steps = 1;
    if (s.continuous) {
        const double d =
            std::sqrt(double(y - yPrev) * (y - yPrev) + double(x - xPrev) * (x - xPrev));
        // Size 8 moved by 20 pixels gives 20 / 8 * 4 = 10 steps of 2 pixels. Without movement n is
        // 0 and is raised to 1, so one dab still lands.
        const double n = d / clampedSize(s) * 4.0;
        // Bounded so the conversion stays defined for any position the host delivers.
        steps = static_cast<int>(std::clamp(n, 1.0, 1.0e6));
    }
    std::vector<std::pair<int, int>> out;
    out.reserve(static_cast<size_t>(steps));
    // The products k * dx can pass the 32-bit range in a long path, hence the 64-bit differences.
    // k starts at 1, so the previous position itself is left out.
    const int64_t dx = int64_t{x} - xPrev, dy = int64_t{y} - yPrev;
    for (int k = 1; k <= steps; ++k)
        out.emplace_back(static_cast<int>(xPrev + k * dx / steps),
                         static_cast<int>(yPrev + k * dy / steps));
    return out;
}

MaskBrushTool::MaskBrushTool(const BrushSettings& s) : s_(s) {
    s_.toolKind = BrushKind::MaskBrush;
    s_.size = static_cast<int16_t>(clampedSize(s_));
}

void MaskBrushTool::start(ToolContext&) { armed_ = false; }

// Drawing the same XOR shape twice removes it. The corners are computed only when showing; hiding
// reuses the stored ones, because x_ and y_ may have moved on since.
void MaskBrushTool::toggleOutline(ToolContext& ctx) {
    if (!outlineShown_) {
        const auto& m = ctx.mapping;
        outX0_ = m.canvasX(x_);
        outY0_ = m.canvasY(y_);
        outX1_ = outX0_ + s_.size * m.zoom / 8;
        outY1_ = outY0_ + s_.size * m.zoom / 8;
    }
    if (s_.shape == 6)
        ctx.feedback.xorRect(outX0_, outY0_, outX1_, outY1_);
    else
        ctx.feedback.xorEllipse(outX0_, outY0_, outX1_, outY1_);
    outlineShown_ = !outlineShown_;
}

void MaskBrushTool::dabPath(ToolContext& ctx, int xPrev, int yPrev, bool setting) {
    bool changed = false;
    // The |= has no short circuit, so the remaining points are still dabbed once one has reported
    // success.
    for (const auto& [px, py] : maskBrushPath(s_, xPrev, yPrev, x_, y_))
        changed |=
            setting ? maskSetDab(ctx.picture, s_, px, py) : maskClearDab(ctx.picture, s_, px, py);
    if (changed)
        ctx.feedback.pictureChanged(std::min(xPrev, x_), std::min(yPrev, y_),
                                    std::max(xPrev, x_) + s_.size, std::max(yPrev, y_) + s_.size);
}

void MaskBrushTool::handle(const ToolEvent& e, ToolContext& ctx) {
    if (outlineShown_) toggleOutline(ctx);
    switch (e.kind) {
        case ToolEvent::Kind::Move: {
            const int xPrev = x_, yPrev = y_;
            x_ = pixelPosition(ctx.mapping.pictureX(e.x));
            y_ = pixelPosition(ctx.mapping.pictureY(e.y));
            ctx.setCursorPos(float(x_), float(y_));
            // Shift paints without the tool being armed; a plain drag needs the arming click, and
            // the drag that follows that same click already paints.
            if (e.leftHeld && e.shift)
                dabPath(ctx, xPrev, yPrev, true);
            else if (e.leftHeld && armed_)
                dabPath(ctx, xPrev, yPrev, false);
            break;
        }
        case ToolEvent::Kind::Press:
        case ToolEvent::Kind::DoubleClick:
            if (e.button != MouseButton::Left) break;
            if (e.shift) {
                dabPath(ctx, x_, y_, true);
            } else {
                // The dab goes to the position of the last Move, not to e.x and e.y. Both ends of
                // the path are equal, so it has a single point.
                if (armed_) dabPath(ctx, x_, y_, false);
                armed_ = true;  // the first click only arms the tool
            }
            break;
        default:
            break;
    }
    // These two events leave the outline erased; the others end with it shown at the current
    // position.
    if (e.kind == ToolEvent::Kind::Key && e.key == key::Escape) return;
    if (e.kind == ToolEvent::Kind::Press && e.button == MouseButton::Right) return;
    toggleOutline(ctx);
}

void MaskBrushTool::end(ToolContext& ctx) {
    if (outlineShown_) toggleOutline(ctx);
    ctx.setStatus("");
}

}  // namespace vistarel::tools
