/*
 * Keeps a picture's 1-bit mask and fills areas of it by mouse click. maskState 0 means no mask is
 * active; ensureMask() turns it on with all bits clear, and clearMask() turns it off again but
 * keeps the storage. beginMaskFill() draws the outlines of the drawing into the mask as set bits,
 * which then act as walls when MaskFillTool passes a clicked pixel to fillClearRegion(). It must
 * therefore run before the clicks, which do nothing while maskState is 0.
 */
#include "core/tools/mask.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vistarel::tools {

using document::Picture;

namespace {

bool hasMaskStorage(const Picture& p) {
    return p.hasPicture && p.width() > 0 && p.height() > 0 &&
           p.maskBits.size() >= p.maskStride() * size_t(p.height());
}

bool clearAt(const OneBitTarget& t, int64_t x, int64_t y) { return !t.get(x, y); }

}  // namespace

void fillMaskInfo(Picture& p) {
    document::BitmapHeader h;
    h.width = static_cast<int32_t>(p.width());
    h.height = static_cast<int32_t>(p.height());
    h.planes = 1;
    h.bitCount = 1;
    h.compression = 0;
    h.imageSize = static_cast<uint32_t>(p.maskStride() * p.height());
    h.xPixelsPerMetre = h.yPixelsPerMetre = 0;
    h.coloursUsed = 2;
    h.coloursImportant = 0;
    p.maskInfo.fill(0);
    document::writeBitmapHeader(p.maskInfo, h);
    // Colour 0 black, colour 1 white (blue, green, red, 0).
    for (size_t i = 0; i < 3; ++i) p.maskInfo[document::kBitmapHeaderSize + 4 + i] = 255;
}

bool ensureMask(Picture& p) {
    if (!hasMaskStorage(p)) return false;
    // An existing mask keeps its bits; they are zeroed only when the mask is turned on.
    if (p.maskState == 0) {
        std::fill(p.maskBits.begin(), p.maskBits.end(), uint8_t{0});
        fillMaskInfo(p);
        p.maskState = 1;
    }
    return true;
}

void invertMask(Picture& p) {
    if (p.maskState == 0 || !hasMaskStorage(p)) return;
    const size_t n = p.maskStride() * p.height();
    // Flips whole bytes, so any padding bits at the row ends change as well.
    for (size_t i = 0; i < n; ++i) p.maskBits[i] = static_cast<uint8_t>(~p.maskBits[i]);
}

void clearMask(Picture& p) {
    if (!p.maskBits.empty()) {
        // Limited to the real buffer size, because this also runs when the storage is smaller than
        // the picture needs.
        const size_t n = std::min(p.maskBits.size(), p.maskStride() * p.height());
        std::memset(p.maskBits.data(), 0, n);
    }
    p.maskState = 0;
}

OneBitTarget maskTarget(Picture& p) {
    return OneBitTarget(p.maskBits.data(), p.width(), p.height(), p.maskStride());
}

// Span fill: each popped seed sets its whole clear run and pushes one seed per clear run in
// the rows above and below, so the stack stays small even for huge regions.
size_t fillClearRegion(OneBitTarget& t, int64_t x, int64_t y) {
    if (!clearAt(t, x, y) || x < 0 || y < 0 || x >= t.width() || y >= t.height()) return 0;
    size_t count = 0;
    std::vector<std::pair<int64_t, int64_t>> seeds{{x, y}};
    const int64_t w = t.width(), h = t.height();
    while (!seeds.empty()) {
        const auto [sx, sy] = seeds.back();
        seeds.pop_back();
        // Several rows can push seeds for the same run. Whichever is popped first sets it, and the
        // others end here, so no pixel is counted twice.
        if (!clearAt(t, sx, sy)) continue;
        int64_t l = sx, r = sx;
        while (l > 0 && clearAt(t, l - 1, sy)) --l;
        while (r + 1 < w && clearAt(t, r + 1, sy)) ++r;
        for (int64_t i = l; i <= r; ++i) t.set(i, sy);
        count += static_cast<size_t>(r - l + 1);
        for (const int64_t ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= h) continue;
            bool inRun = false;
            // Looks only at columns l to r, so the fill spreads through edges and not corners; a
            // diagonal line of set pixels holds it back. With l = 3, r = 7 and columns 3, 4 and 6
            // clear, seeds go to 3 and 6.
            for (int64_t i = l; i <= r; ++i) {
                const bool c = clearAt(t, i, ny);
                if (c && !inRun) seeds.emplace_back(i, ny);
                inRun = c;
            }
        }
    }
    return count;
}

bool beginMaskFill(Picture& p, const vector::Drawing& drawing,
                   const OutlineRasteriser& rasteriser) {
    if (!ensureMask(p)) return false;
    fillMaskInfo(p);
    OneBitTarget target = maskTarget(p);
    rasteriser.drawOutlines(drawing, target);
    return true;
}

void MaskFillTool::handle(const ToolEvent& e, ToolContext& ctx) {
    switch (e.kind) {
        case ToolEvent::Kind::Move:
            x_ = ctx.mapping.pictureX(e.x);
            y_ = ctx.mapping.pictureY(e.y);
            ctx.setCursorPos(static_cast<float>(x_), static_cast<float>(y_));
            break;
        case ToolEvent::Kind::Press:
        case ToolEvent::Kind::DoubleClick: {
            if (e.button != MouseButton::Left) break;
            Picture& p = ctx.picture;
            // A click uses the position of the last Move event and needs an active mask; it does
            // not create one.
            if (p.maskState == 0 || !hasMaskStorage(p)) break;
            // Inside test on the exact position: -0.5 would truncate to column 0.
            if (!(x_ >= 0 && x_ < p.width() && y_ >= 0 && y_ < p.height())) break;
            OneBitTarget t = maskTarget(p);
            // Clicking a pixel that is already set fills nothing and returns 0, which saves the
            // repaint, for example on the second press of a double click.
            if (fillClearRegion(t, static_cast<int64_t>(x_), static_cast<int64_t>(y_)) > 0)
                ctx.feedback.fullRepaint();
            break;
        }
        default:
            break;
    }
}

// Esc and the right button end the tool through the host.
void MaskFillTool::end(ToolContext& ctx) {
    ctx.feedback.fullRepaint();
    ctx.setStatus("");
}

}  // namespace vistarel::tools
