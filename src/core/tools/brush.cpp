/*
 * Blends small weight maps into grey or true-colour pictures and can bring back the old pixels
 * under the brush from the undo copy. The engine does the pixel work: it builds its weights once,
 * when constructed, and each dab reads them. The tool turns mouse events into a path of dab
 * positions and reports the changed area to the screen. Its outline is drawn by XOR, so every
 * event first takes a visible outline away, then does its work, and in most cases draws the
 * outline anew.
 */
#include "core/tools/brush.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vistarel::tools {

using document::Picture;
using document::PictureType;

namespace {

// Each step halves the weight: 76 shifted by 2 gives 19. Negative steps count as none, and from 8
// on the result is 0.
uint8_t shifted(int a, int by) { return by >= 8 ? 0 : static_cast<uint8_t>(a >> std::max(by, 0)); }

bool paintable(const Picture& p) {
    return p.hasPicture &&
           (p.pictureType == PictureType::Grey || p.pictureType == PictureType::TrueColour);
}

}  // namespace

std::vector<uint8_t> buildProfile(const BrushSettings& s) {
    const int size = std::clamp<int>(s.size, 1, 30);
    // Turns percent into a weight of 0 to 255: coverage 30 gives 30 * 255 / 100 = 76.
    const int a = s.coverage * 255 / 100;
    const int o = (size + 1) / 2;
    std::vector<uint8_t> w(static_cast<size_t>(size) * size, 0);
    for (int i = 0; i < size; ++i) {
        for (int j = 0; j < size; ++j) {
            const int di = std::abs(i - o), dj = std::abs(j - o);
            uint8_t v = 0;
            if (s.shape == 6) {
                // The larger of the two axis distances gives square rings. Soft brushes up to size
                // 14 halve the weight from ring to ring; larger ones keep a full core and fade
                // outside it. With size 20, rings 0 to 3 are full, ring 4 is shifted by 1 and ring
                // 10 by 7.
                const int m = std::max(di, dj);
                if (!s.soft)
                    v = static_cast<uint8_t>(a);
                else if (size <= 14)
                    v = shifted(a, m);
                else
                    v = m <= size / 2 - 7 ? static_cast<uint8_t>(a) : shifted(a, m - o + 7);
            } else {
                const int d2 = di * di + dj * dj;
                const int r = static_cast<int>(std::sqrt(static_cast<double>(d2)));
                // Cells at distance o or more keep weight 0. DabEngine::restore repeats this test,
                // so both touch the same round area.
                if (r < o) {
                    if (!s.soft)
                        v = static_cast<uint8_t>(a);
                    else if (size <= 14)
                        v = shifted(a, r);
                    else
                        v = d2 <= (o - 7) * (o - 7) ? static_cast<uint8_t>(a)
                                                    : shifted(a, r - o + 7);
                }
            }
            w[static_cast<size_t>(i) * size + j] = v;
        }
    }
    return w;
}

// The area slides inward at the right edge instead of being cut: x = 98 with size 5 in a picture
// 100 wide gives x0 = 95. For a picture smaller than the brush the outer max yields 0 and the area
// overhangs, which is why dab and restore test each pixel.
void brushArea(const Picture& p, int size, int x, int y, int& x0, int& y0) {
    x0 = std::max(0, std::min(x, static_cast<int>(p.width()) - size));
    y0 = std::max(0, std::min(y, static_cast<int>(p.height()) - size - 1));
}

// The generator is held by reference, so it must outlive the engine, and successive dabs continue
// one random sequence.
DabEngine::DabEngine(const BrushSettings& s, SprayRandom& random) : s_(s), random_(random) {
    // The same clamp as in buildProfile. Without it the pixel loops could index past the profile.
    s_.size = static_cast<int16_t>(std::clamp<int>(s_.size, 1, 30));
    base_ = buildProfile(s_);
    profile_ = base_;
}

bool DabEngine::dab(Picture& p, int x, int y, uint32_t paintColour) {
    if (!paintable(p)) return false;
    const int size = s_.size;
    const int w = static_cast<int>(p.width()), h = static_cast<int>(p.height());
    const int spp = p.pictureType == PictureType::TrueColour ? 3 : 1;
    int x0, y0;
    brushArea(p, size, x, y, x0, y0);

    if (s_.toolKind == BrushKind::Spray) {
        // Each spray dab starts from the full profile; otherwise cleared cells would stay empty
        // and the spray would thin out from dab to dab.
        profile_ = base_;
        // The random value is scaled to 0..100 and compared with the strength. With strength 30 a
        // draw of 16384 scales to 50 and clears the cell, so roughly 30 percent of the cells
        // survive.
        for (auto& cell : profile_)
            if (random_.next() * 100 / 32767 >= s_.sprayStrength) cell = 0;
    }
    // Cells outside a picture smaller than the brush are skipped.
    auto inside = [&](int px, int py) { return px >= 0 && px < w && py >= 0 && py < h; };
    int colour[3];
    // The sponge paints with the mean colour of the area and ignores paintColour. The sum needs
    // its own pass, because the blend below overwrites the pixels it reads. Pixels outside the
    // mask count towards the mean too.
    if (s_.toolKind == BrushKind::Sponge) {
        long sum[3] = {0, 0, 0};
        long n = 0;
        for (int i = 0; i < size; ++i)
            for (int j = 0; j < size; ++j) {
                const int px = x0 + j, py = y0 + size - 1 - i;
                if (!inside(px, py)) continue;
                const uint8_t* q = p.pictureRow(py) + px * spp;
                for (int c = 0; c < spp; ++c) sum[c] += q[c];
                ++n;
            }
        // The test on n prevents a division by zero when no pixel lies inside the picture.
        for (int c = 0; c < 3; ++c) colour[c] = n ? static_cast<int>(sum[c] / n) : 0;
    } else {
        // Red sits in the lowest byte of paintColour, while a true-colour pixel stores blue first.
        // A grey picture gets a weighted sum instead: pure red gives 30 * 255 / 100 = 76.
        const int r = paintColour & 0xFF, g = (paintColour >> 8) & 0xFF,
                  b = (paintColour >> 16) & 0xFF;
        if (spp == 1)
            colour[0] = (59 * g + 11 * b + 30 * r) / 100;
        else {
            colour[0] = b;
            colour[1] = g;
            colour[2] = r;
        }
    }
    const bool masked = p.hasMask();
    for (int i = 0; i < size; ++i) {
        for (int j = 0; j < size; ++j) {
            // Profile row 0 is the bottom row of the area, while py counts from the top, hence the
            // flip.
            const int px = x0 + j, py = y0 + size - 1 - i;
            if (!inside(px, py)) continue;
            if (masked && !p.maskBit(px, py)) continue;
            // Weight 0 keeps the pixel and 255 replaces it. An old value of 200 blended with 0 at
            // weight 76 gives 200 * 179 / 255 = 140.
            const int wt = profile_[static_cast<size_t>(i) * size + j];
            uint8_t* q = p.pictureRow(py) + px * spp;
            for (int c = 0; c < spp; ++c)
                q[c] = static_cast<uint8_t>((q[c] * (255 - wt) + colour[c] * wt) / 255);
        }
    }
    // True even when the mask held back every pixel.
    return true;
}

// Pixels are copied back whole, without weights, and the mask is not consulted.
bool DabEngine::restore(Picture& p, int x, int y) const {
    if (!paintable(p) || !p.undoValid) return false;
    const int size = s_.size;
    const int w = static_cast<int>(p.width()), h = static_cast<int>(p.height());
    const int spp = p.pictureType == PictureType::TrueColour ? 3 : 1;
    const int o = (size + 1) / 2;
    int x0, y0;
    brushArea(p, size, x, y, x0, y0);
    for (int i = 0; i < size; ++i) {
        for (int j = 0; j < size; ++j) {
            const int px = x0 + j, py = y0 + size - 1 - i;
            if (px < 0 || px >= w || py < 0 || py >= h) continue;
            if (s_.shape != 6) {
                const int di = std::abs(i - o), dj = std::abs(j - o);
                if (static_cast<int>(std::sqrt(double(di * di + dj * dj))) >= o) continue;
            }
            // The rows are stored from the bottom up, so py = 0 in a picture 100 high is stored
            // row 99. One offset serves both buffers because the undo copy is read with the same
            // layout.
            const size_t off = static_cast<size_t>(h - 1 - py) * p.stride() + size_t(px) * spp;
            for (int c = 0; c < spp; ++c) p.pixels[off + c] = p.undoPixels[off + c];
        }
    }
    return true;
}

std::vector<std::pair<int, int>> DabEngine::path(int xPrev, int yPrev, int x, int y) const {
    int steps = 1;
    if (s_.continuous) {
        const double d =
            std::sqrt(double(y - yPrev) * (y - yPrev) + double(x - xPrev) * (x - xPrev));
        // Dabs lie about a quarter of the brush size apart. With size 20, the way from (0, 0) to
        // (30, 40) is 50 long and gets 10 steps, the first at (3, 4).
        const int l = std::max(1, s_.size / 4);
        steps = std::max(1, static_cast<int>(d / l));
    }
    std::vector<std::pair<int, int>> out;
    out.reserve(static_cast<size_t>(steps));
    const int dx = x - xPrev, dy = y - yPrev;
    // Starts at 1, since the previous position was handled by the event before. Multiplying before
    // dividing makes the last dab land exactly on (x, y).
    for (int k = 1; k <= steps; ++k)
        out.emplace_back(xPrev + k * dx / steps, yPrev + k * dy / steps);
    return out;
}

BrushTool::BrushTool(const BrushSettings& s, SprayRandom& random, uint32_t paintColour)
    : engine_(s, random), paintColour_(paintColour) {}

// A button already held when the tool opens does not paint; a left press has to arm it first.
void BrushTool::start(ToolContext&) { armed_ = false; }

void BrushTool::toggleOutline(ToolContext& ctx) {
    // The corners are kept from the moment of drawing. Taking the outline away must repeat the
    // same XOR, even if position or mapping has changed since. Zoom counts in eighths: size 5 at
    // zoom 16 spans 10 canvas pixels.
    if (!outlineShown_) {
        const auto& m = ctx.mapping;
        const int size = engine_.settings().size;
        outX0_ = m.canvasX(x_);
        outY0_ = m.canvasY(y_);
        outX1_ = outX0_ + size * m.zoom / 8;
        outY1_ = outY0_ + size * m.zoom / 8;
    }
    if (engine_.settings().shape == 6)
        ctx.feedback.xorRect(outX0_, outY0_, outX1_, outY1_);
    else
        ctx.feedback.xorEllipse(outX0_, outY0_, outX1_, outY1_);
    outlineShown_ = !outlineShown_;
}

void BrushTool::paintPath(ToolContext& ctx, int xPrev, int yPrev, bool restoring) {
    bool changed = false;
    for (const auto& [px, py] : engine_.path(xPrev, yPrev, x_, y_)) {
        changed |= restoring ? engine_.restore(ctx.picture, px, py)
                             : engine_.dab(ctx.picture, px, py, paintColour_);
    }
    if (changed) {
        // Bringing back old pixels leaves the modified flag alone.
        if (!restoring) ctx.picture.pictureModified = true;
        const int size = engine_.settings().size;
        ctx.feedback.pictureChanged(std::min(xPrev, x_), std::min(yPrev, y_),
                                    std::max(xPrev, x_) + size, std::max(yPrev, y_) + size);
    }
}

void BrushTool::handle(const ToolEvent& e, ToolContext& ctx) {
    const bool wasShown = outlineShown_;
    // Must come before the picture is changed, or the second XOR would not cancel the first.
    if (wasShown) toggleOutline(ctx);
    switch (e.kind) {
        case ToolEvent::Kind::Move: {
            // Kept before x_ and y_ are overwritten, because the path starts there.
            const int xPrev = x_, yPrev = y_;
            x_ = static_cast<int>(std::floor(ctx.mapping.pictureX(e.x)));
            y_ = static_cast<int>(std::floor(ctx.mapping.pictureY(e.y)));
            ctx.setCursorPos(float(x_), float(y_));
            if (e.leftHeld) ctx.requestAutoScroll(e.x, e.y);
            // Shift is tested first, so restoring works even before the tool is armed.
            if (e.leftHeld && e.shift)
                paintPath(ctx, xPrev, yPrev, true);
            else if (e.leftHeld && armed_)
                paintPath(ctx, xPrev, yPrev, false);
            break;
        }
        case ToolEvent::Kind::Press:
        case ToolEvent::Kind::DoubleClick:
            if (e.button != MouseButton::Left) break;
            if (e.shift) {
                if (engine_.restore(ctx.picture, x_, y_))
                    ctx.feedback.pictureChanged(x_, y_, x_ + engine_.settings().size,
                                                y_ + engine_.settings().size);
            } else {
                // The first plain left press only arms the tool. Painting begins with the next
                // move or press.
                if (armed_ && engine_.dab(ctx.picture, x_, y_, paintColour_)) {
                    ctx.picture.pictureModified = true;
                    ctx.feedback.pictureChanged(x_, y_, x_ + engine_.settings().size,
                                                y_ + engine_.settings().size);
                }
                armed_ = true;
            }
            break;
        default:
            break;
    }
    // After Escape or a right press the outline stays off, unless a later event draws it again.
    if (e.kind == ToolEvent::Kind::Key && e.key == key::Escape) return;
    if (e.kind == ToolEvent::Kind::Press && e.button == MouseButton::Right) return;
    toggleOutline(ctx);
}

void BrushTool::end(ToolContext& ctx) {
    if (outlineShown_) toggleOutline(ctx);
}

}  // namespace vistarel::tools
