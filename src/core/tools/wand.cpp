/*
 * Grows a mask region by flood fill from a clicked pixel. WandTool remembers the picture position
 * on each move, and a left press hands it to wandClick, which provides the mask, turns the row
 * into a storage row and decides between adding and removing. growWandRegion checks the buffers
 * and then lets grow work through the frontier. Region does the per-pixel work, and its take both
 * tests and marks a pixel, so none is queued twice.
 */
#include "core/tools/wand.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "core/tools/mask.h"

namespace vistarel::tools {

using document::Picture;
using document::PictureType;

namespace {

// An entry holds the column in the low and the storage row in the high 16 bits; both are
// 16-bit quantities in a picture.
uint32_t entry(uint32_t x, uint32_t y) { return x | (y << 16); }

// Pixel and mask access for one growth, with the picture's layout read once. Coordinates are not
// checked here: growable vouches for the buffer sizes, and the callers keep x and y inside the
// picture.
class Region {
public:
    Region(Picture& p, bool adding, const WandSettings& s)
        : p_(p),
          w_(p.width()),
          h_(p.height()),
          ms_(p.maskStride()),
          adding_(adding),
          tolerance_(s.tolerance),
          spp_(p.pictureType == PictureType::TrueColour ? 3 : 1),
          palette_(p.pictureType == PictureType::Palette) {}

    void takeReference(uint32_t x, uint32_t y) {
        const uint8_t* q = p_.storageRow(y) + size_t(x) * spp_;
        for (int c = 0; c < spp_; ++c) ref_[c] = q[c];
    }
    bool similar(uint32_t x, uint32_t y) const {
        const uint8_t* q = p_.storageRow(y) + size_t(x) * spp_;
        // Palette entries are indices whose distance says nothing about colour, so only an equal
        // index matches and the tolerance plays no part.
        if (palette_) return q[0] == ref_[0];
        int d = 0;
        // With reference (100, 100, 100) and tolerance 20, the pixel (110, 105, 104) sums to 19
        // and is taken, while (110, 108, 104) sums to 22 and is not.
        for (int c = 0; c < spp_; ++c) d += std::abs(q[c] - ref_[c]);
        return d <= tolerance_;
    }
    // Flips the bit when it is not yet in the target state and the pixel is similar.
    bool take(uint32_t x, uint32_t y) {
        // The leftmost pixel is the highest bit: x = 10 is bit 0x20 of byte 1 in its row.
        uint8_t& b = p_.maskBits[size_t(y) * ms_ + (x >> 3)];
        const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
        if (((b & bit) != 0) == adding_ || !similar(x, y)) return false;
        b ^= bit;
        return true;
    }
    uint32_t width() const { return w_; }
    uint32_t height() const { return h_; }

private:
    Picture& p_;
    uint32_t w_, h_;
    size_t ms_;
    bool adding_;
    int tolerance_;
    int spp_;
    bool palette_;
    int ref_[3] = {0, 0, 0};
};

bool growable(const Picture& p) {
    return p.hasPicture && p.pictureType != PictureType::BlackWhite && p.width() > 0 &&
           p.height() > 0 && p.pixels.size() >= p.stride() * p.height() &&
           p.maskBits.size() >= p.maskStride() * p.height();
}

// Two generations at a time, each as large as the frontier needs.
void grow(Region& r, bool follow, uint32_t sx, uint32_t sy, std::vector<uint32_t>& current,
          std::vector<uint32_t>& next, WandResult& result, const std::function<bool()>& stop) {
    // The start pixel equals the reference, so with a tolerance of 0 or more it is refused only
    // when its bit already has the target state; nothing grows then.
    if (r.take(sx, sy)) {
        next.push_back(entry(sx, sy));
        ++result.changed;
    }
    while (!next.empty()) {
        if (stop && stop()) {
            result.stopped = true;
            break;
        }
        std::swap(current, next);
        next.clear();
        result.largestGeneration = std::max(result.largestGeneration, current.size());
        for (size_t k = current.size(); k-- > 0;) {
            const uint32_t x = current[k] & 0xFFFFu, y = current[k] >> 16;
            // Each step is compared with its own origin, so a ramp of 100, 110, 120, 130 is
            // followed to its end at tolerance 20, where a fixed reference of 100 would stop after
            // 120.
            if (follow) r.takeReference(x, y);
            auto visit = [&](uint32_t nx, uint32_t ny) {
                if (r.take(nx, ny)) {
                    next.push_back(entry(nx, ny));
                    ++result.changed;
                }
            };
            if (x + 1 < r.width()) visit(x + 1, y);
            // The coordinates are unsigned, so 0 has to be caught before subtracting.
            if (x > 0) visit(x - 1, y);
            if (y > 0) visit(x, y - 1);
            if (y + 1 < r.height()) visit(x, y + 1);
        }
    }
}

}  // namespace

WandResult growWandRegion(Picture& p, uint32_t sx, uint32_t sy, bool adding, const WandSettings& s,
                          const std::function<bool()>& stop) {
    WandResult result;
    if (!growable(p) || sx >= p.width() || sy >= p.height()) return result;
    Region r(p, adding, s);
    r.takeReference(sx, sy);
    const bool follow = s.gradients && p.pictureType != PictureType::Palette;
    std::vector<uint32_t> current, next;
    try {
        grow(r, follow, sx, sy, current, next, result, stop);
    } catch (const std::bad_alloc&) {
        result.outOfMemory = true;
    }
    return result;
}

WandResult wandClick(Picture& p, double x, double y, const WandSettings& s,
                     const std::function<bool()>& stop) {
    if (!ensureMask(p)) return {};
    // The exact position decides: -0.5 is outside although it truncates to 0.
    if (!(x >= 0 && x < p.width() && y >= 0 && y < p.height())) return {};
    const auto sx = static_cast<uint32_t>(x);
    // Storage rows count from the bottom: in a picture 100 high, y = 0.7 becomes storage row 99.
    // The maskBit call below takes the row from the top instead.
    const uint32_t sy = p.height() - static_cast<uint32_t>(y) - 1;
    const bool adding = !p.maskBit(sx, static_cast<size_t>(y));
    return growWandRegion(p, sx, sy, adding, s, stop);
}

void WandTool::handle(const ToolEvent& e, ToolContext& ctx) {
    if (e.kind == ToolEvent::Kind::Move) {
        x_ = ctx.mapping.pictureX(e.x);
        y_ = ctx.mapping.pictureY(e.y);
        ctx.setCursorPos(static_cast<float>(x_), static_cast<float>(y_));
        return;
    }
    if ((e.kind != ToolEvent::Kind::Press && e.kind != ToolEvent::Kind::DoubleClick) ||
        e.button != MouseButton::Left || !ctx.picture.hasPicture)
        return;
    if (beforeClick) beforeClick();
    // The click uses the position of the last move, not the coordinates of the press event.
    const WandResult r = wandClick(ctx.picture, x_, y_, settings_, stopPoll);
    if (afterClick) afterClick(r);
    ctx.feedback.fullRepaint();
}

void WandTool::end(ToolContext& ctx) { ctx.setStatus(""); }

}  // namespace vistarel::tools
