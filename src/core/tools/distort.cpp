/*
 * Cuts a rectangle out of the picture, scales it, and stamps it back, turned if wished. In stage 1
 * the frame marks the source, and a double click fixes it. In stage 2 the frame is the target, and
 * the next double click scales the source into a work image and stamps it. From stage 3 on, each
 * double click stamps the same work image where the frame now lies. Rows are stored bottom up
 * while frame coordinates run top down, so the raster functions convert between the two. A
 * separate function blurs the picture along given outlines.
 */
#include "core/tools/distort.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/common/messages.h"
#include "core/vector/geometry.h"
#include "core/vector/handles.h"
#include "core/vector/render_overlay.h"
#include "core/vector/spline.h"

namespace vistarel::tools {

using document::Picture;
using document::PictureType;
using vector::ObjectKind;
using vector::VectorObject;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The highest bit of a byte is the leftmost pixel: x = 10 is read from byte 1 with a shift of 5.
bool bitAt(const uint8_t* row, uint32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
void setBit(uint8_t* row, uint32_t x, bool on) {
    const auto m = static_cast<uint8_t>(0x80u >> (x & 7));
    row[x >> 3] =
        on ? static_cast<uint8_t>(row[x >> 3] | m) : static_cast<uint8_t>(row[x >> 3] & ~m);
}

// Copies pixel sx of src row to pixel dx of dst row.
void copyPixel(uint8_t* dst, uint32_t dx, const uint8_t* src, uint32_t sx, uint32_t bpp) {
    // Pixels are copied raw, so source and destination must share one depth. The default branch
    // moves one byte per pixel.
    switch (bpp) {
        case 1:
            setBit(dst, dx, bitAt(src, sx));
            return;
        case 24:
            dst[3 * size_t{dx}] = src[3 * size_t{sx}];
            dst[3 * size_t{dx} + 1] = src[3 * size_t{sx} + 1];
            dst[3 * size_t{dx} + 2] = src[3 * size_t{sx} + 2];
            return;
        default:
            dst[dx] = src[sx];
            return;
    }
}

// NaN or infinity must be stopped early, because converting them to integers is undefined.
bool finite(const FrameGeometry& g) {
    return std::isfinite(g.cx) && std::isfinite(g.cy) && std::isfinite(g.hw) &&
           std::isfinite(g.hh) && std::isfinite(g.rotationDeg);
}

// size must not be 0, or the bounds of the clamp would cross. scaleRegion rejects empty sources
// before it calls this.
int64_t clampIndex(int64_t v, uint32_t size) {
    return std::clamp<int64_t>(v, 0, int64_t{size} - 1);
}

// Points of an outline object in picture pixels, as the seam tracing follows them.
std::vector<vector::PointF> tracePoints(const VectorObject& o) {
    std::vector<vector::PointF> pts;
    // Clamped because the count is used below as an iterator offset.
    const int n = std::clamp<int>(o.pointCount, 0, vector::kMaxPoints);
    switch (o.objectKind()) {
        case ObjectKind::Line:
        case ObjectKind::Polyline:
            pts.assign(o.points.begin(), o.points.begin() + n);
            break;
        case ObjectKind::FreeForm: {
            vector::Spline s;
            // Room for the longest point list with every segment fully sampled.
            std::vector<vector::DevicePoint> out(size_t{vector::kMaxPoints} *
                                                 (vector::kSplineStepsPerSegment + 1));
            // With fewer than three points, or when the spline cannot be built, the points are
            // joined by straight segments.
            if (n > 2 && vector::buildSpline(s, n, o.points.data(), o.closed ? 0 : 1)) {
                const int k = vector::sampleSpline(s, 1, n, 0, vector::kSplineStepsPerSegment, 1.0f,
                                                   1.0f, out);
                for (int i = 0; i < k; ++i)
                    pts.push_back({static_cast<float>(out[i].x), static_cast<float>(out[i].y)});
            } else {
                pts.assign(o.points.begin(), o.points.begin() + n);
            }
            break;
        }
        case ObjectKind::Rectangle:
        case ObjectKind::RectangleTemplate: {
            // points[1] holds half the width and half the height, not a corner. The first corner
            // is repeated at the end, because the tracer joins neighbouring points only and would
            // leave the fourth side out.
            const float hw = o.points[1].x, hh = o.points[1].y;
            pts = {vector::toWorld(o, -hw, -hh), vector::toWorld(o, hw, -hh),
                   vector::toWorld(o, hw, hh), vector::toWorld(o, -hw, hh),
                   vector::toWorld(o, -hw, -hh)};
            break;
        }
        case ObjectKind::Ellipse:
        case ObjectKind::EllipseTemplate: {
            const float hw = o.points[1].x, hh = o.points[1].y;
            // Runs to 80 inclusive: 80 chords of 4.5 degrees, the last point meeting the first to
            // close the curve.
            for (int i = 0; i <= 80; ++i) {
                const double t = kPi * 2 * i / 80;
                pts.push_back(vector::toWorld(o, static_cast<float>(hw * std::cos(t)),
                                              static_cast<float>(hh * std::sin(t))));
            }
            break;
        }
        // Other kinds yield no points, so nothing is traced for them.
        default:
            break;
    }
    return pts;
}

// The 3 x 3 mean of picture pixel (x, y) (y from the top), every channel, in place.
void softenPixel(Picture& p, int x, int y, uint32_t channels) {
    // All eight neighbours must exist, so callers keep one pixel away from the border. Writing in
    // place means that a neighbour softened earlier enters the sum with its new value.
    uint8_t* row = p.pictureRow(static_cast<size_t>(y));
    for (uint32_t c = 0; c < channels; ++c) {
        unsigned sum = 0;
        for (int j = -1; j <= 1; ++j) {
            const uint8_t* r = p.pictureRow(static_cast<size_t>(y + j));
            for (int i = -1; i <= 1; ++i) sum += r[size_t(x + i) * channels + c];
        }
        // Rounded down: eight values of 100 and one of 10 sum to 810 and give 90.
        row[size_t(x) * channels + c] = static_cast<uint8_t>(sum / 9);
    }
}

}  // namespace

// The view borrows the picture's memory and must not be used once the pixels are reallocated or
// the picture is gone.
RasterView pictureView(const Picture& p) {
    return {p.pixels.data(), p.stride(), p.width(), p.height(),
            document::bitCountFor(p.pictureType)};
}

// A view with one bit per pixel, so the same scaling code can resize a mask along with its
// picture. It borrows its memory like pictureView.
RasterView maskView(const Picture& p) {
    return {p.maskBits.data(), p.maskStride(), p.width(), p.height(), 1};
}

// points[0] is the centre and points[1] the half extents, in picture pixels.
FrameGeometry frameGeometry(const VectorObject& f) {
    return {f.points[0].x, f.points[0].y, f.points[1].x, f.points[1].y, f.rotation};
}

// Full side in whole pixels: a half extent of 10.7 gives 21. Zero means unusable. Oversized values
// become kMaxWorkSide + 1, which callers can detect, because converting a huge double directly
// would be undefined.
uint32_t frameSide(double halfExtent) {
    if (!std::isfinite(halfExtent) || halfExtent <= 0) return 0;
    const double side = std::trunc(2 * halfExtent);
    return side > kMaxWorkSide ? kMaxWorkSide + 1 : static_cast<uint32_t>(side);
}

// Nearest-pixel scaling without blending, so it suits mask bits as well as colours. bottomRow
// counts stored rows, from the bottom. After a failure out is empty.
bool scaleRegion(const RasterView& src, int64_t left, int64_t bottomRow, uint32_t width,
                 uint32_t height, uint32_t targetWidth, uint32_t targetHeight, RasterImage& out) {
    out = RasterImage{};
    if (!src.data || src.width == 0 || src.height == 0 || width == 0 || height == 0 ||
        targetWidth == 0 || targetHeight == 0 || targetWidth > kMaxWorkSide ||
        targetHeight > kMaxWorkSide)
        return false;
    const uint32_t bpp = src.bitsPerPixel;
    // Rows are packed to whole bytes without further padding: 10 pixels take 30 bytes at 24 bits
    // and 2 bytes at 1 bit.
    const uint64_t stride = (uint64_t{targetWidth} * bpp + 7) / 8;
    // Tested before allocating, so an oversized request fails without claiming memory.
    if (stride * targetHeight > kMaxWorkBytes) return false;
    try {
        out.bytes.assign(static_cast<size_t>(stride * targetHeight), 0);
        // The source column is worked out once per target column and reused for every row. Scaling
        // 100 to 50 reads offset 6 for k = 3; scaling 100 to 200 reads offset 1, so pixels repeat.
        // Positions outside the source take its edge pixel.
        std::vector<uint32_t> columns(targetWidth);
        for (uint32_t k = 0; k < targetWidth; ++k)
            columns[k] = static_cast<uint32_t>(
                clampIndex(left + int64_t(uint64_t{k} * width / targetWidth), src.width));
        out.width = targetWidth;
        out.height = targetHeight;
        out.bitsPerPixel = bpp;
        out.stride = static_cast<size_t>(stride);
        for (uint32_t k = 0; k < targetHeight; ++k) {
            const int64_t r =
                clampIndex(bottomRow + int64_t(uint64_t{k} * height / targetHeight), src.height);
            const uint8_t* s = src.data + size_t(r) * src.stride;
            uint8_t* d = out.bytes.data() + size_t{k} * out.stride;
            for (uint32_t x = 0; x < targetWidth; ++x) copyPixel(d, x, s, columns[x], bpp);
        }
    } catch (const std::bad_alloc&) {
        // Drops the sizes and bytes set so far, so that no partly filled image reaches the caller.
        out = RasterImage{};
        return false;
    }
    return true;
}

bool scaleFrame(const RasterView& src, const FrameGeometry& g, uint32_t targetWidth,
                uint32_t targetHeight, RasterImage& out) {
    out = RasterImage{};
    if (!finite(g)) return false;
    const uint32_t w = frameSide(g.hw), h = frameSide(g.hh);
    // Also catches the kMaxWorkSide + 1 that frameSide returns for oversized frames.
    if (w == 0 || h == 0 || w > kMaxWorkSide || h > kMaxWorkSide) return false;
    const auto left = static_cast<int64_t>(std::trunc(g.cx - g.hw));
    // Turns the frame's lower edge into a stored row. With height 100, cy = 50 and hh = 10 the
    // edge lies at y = 60, which is stored row 99 - 50 - 10 = 39. The rotation plays no part here:
    // the source is cut upright.
    const auto bottom = static_cast<int64_t>(std::trunc(double(src.height) - 1 - g.cy - g.hh));
    return scaleRegion(src, left, bottom, w, h, targetWidth, targetHeight, out);
}

// Walks over the target pixels and looks up the work pixel for each, so a rotated stamp has no
// holes. The work image is read one to one and must already have the target's size. Returns the
// bounds of the pixels written, or a default box when the input does not fit.
StampBox stampRotated(Picture& p, const RasterImage& work, const FrameGeometry& t,
                      const RasterImage* partMask) {
    StampBox box;
    // The minimum sides start past the far edge, so that the first pixel written pulls them in.
    box.x0 = int(p.width());
    box.y0 = int(p.height());
    const uint32_t bpp = document::bitCountFor(p.pictureType);
    if (!p.hasPicture || !finite(t) || work.width == 0 || work.height == 0 ||
        work.bitsPerPixel != bpp || work.bytes.size() < work.stride * work.height ||
        p.pixels.size() < p.stride() * p.height())
        return StampBox{};
    // The part mask is indexed with the work image's own coordinates, so the sizes must be equal.
    if (partMask && (partMask->width != work.width || partMask->height != work.height ||
                     partMask->bitsPerPixel != 1 ||
                     partMask->bytes.size() < partMask->stride * partMask->height))
        return StampBox{};
    // The picture's mask counts only if its bits cover the full height.
    const bool pictureMask = p.hasMask() && p.maskBits.size() >= p.maskStride() * p.height();
    const double theta = t.rotationDeg * kPi / 180.0;
    const double c = std::cos(theta), s = std::sin(theta);
    // The corners, rounded half away from zero.
    double cx[4], cy[4];
    // The corners go round the frame in order, so i and (i + 1) & 3 always share an edge. With y
    // pointing down, a positive angle turns counterclockwise on the screen.
    const double us[4] = {-t.hw, t.hw, t.hw, -t.hw}, vs[4] = {-t.hh, -t.hh, t.hh, t.hh};
    double minY = 1e300, maxY = -1e300;
    for (int i = 0; i < 4; ++i) {
        cx[i] = std::round(t.cx + us[i] * c + vs[i] * s);
        cy[i] = std::round(t.cy - us[i] * s + vs[i] * c);
        minY = std::min(minY, cy[i]);
        maxY = std::max(maxY, cy[i]);
    }
    // Rows whose centre lies in [minY, maxY), inside the picture.
    const double firstRow = std::max(0.0, std::ceil(minY - 0.5));
    // A row belongs to the stamp when its centre does. minY = 10 and maxY = 20 give rows 10 to 19,
    // ten rows, and a stamp adjoining at 20 would not overlap.
    const double lastRow = std::min(double(p.height()) - 1, std::ceil(maxY - 0.5) - 1);
    const auto W = int64_t{work.width}, H = int64_t{work.height};
    for (double yy = firstRow; yy <= lastRow; ++yy) {
        const double Y = yy + 0.5;
        double left = 1e300, right = -1e300;
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) & 3;
            const double y0 = std::min(cy[i], cy[j]), y1 = std::max(cy[i], cy[j]);
            if (!(Y >= y0 && Y < y1)) continue;  // half-open; a horizontal edge never matches
            // The half-open test above has ruled out horizontal edges, so the divisor is not 0.
            const double X = cx[i] + (Y - cy[i]) * (cx[j] - cx[i]) / (cy[j] - cy[i]);
            left = std::min(left, X);
            right = std::max(right, X);
        }
        // No edge crosses this row, and both values still hold their starting extremes.
        if (left > right) continue;
        const double firstCol = std::max(0.0, std::ceil(left - 0.5));
        const double lastCol = std::min(double(p.width()) - 1, std::ceil(right - 0.5) - 1);
        if (firstCol > lastCol) continue;
        const int y = static_cast<int>(yy);
        uint8_t* dst = p.pictureRow(static_cast<size_t>(y));
        const double dy = Y - t.cy;
        bool wrote = false;
        for (int x = static_cast<int>(firstCol); x <= static_cast<int>(lastCol); ++x) {
            if (pictureMask && !p.maskBit(static_cast<size_t>(x), static_cast<size_t>(y))) continue;
            const double dx = x + 0.5 - t.cx;
            // The inverse of the rotation used for the corners: it takes the pixel centre back
            // into the frame's own upright axes.
            const double u = dx * c - dy * s, v = dx * s + dy * c;
            // Rounded corners can put a pixel centre slightly outside the frame, and the work
            // image's side was rounded down. The clamp sends such pixels to the nearest edge
            // pixel.
            const int64_t sx =
                std::clamp<int64_t>(static_cast<int64_t>(std::floor(u + t.hw)), 0, W - 1);
            const int64_t sy =
                std::clamp<int64_t>(static_cast<int64_t>(std::floor(v + t.hh)), 0, H - 1);
            // sy counts from the top and the work image is stored bottom up: with H = 21, sy = 0
            // reads row 20.
            const size_t storage = static_cast<size_t>(H - 1 - sy);
            if (partMask &&
                !bitAt(partMask->bytes.data() + storage * partMask->stride, uint32_t(sx)))
                continue;
            copyPixel(dst, static_cast<uint32_t>(x), work.bytes.data() + storage * work.stride,
                      static_cast<uint32_t>(sx), bpp);
            wrote = true;
            box.x0 = std::min(box.x0, x);
            box.x1 = std::max(box.x1, x);
        }
        // Rows that a mask blocked entirely do not widen the box.
        if (wrote) {
            box.y0 = std::min(box.y0, y);
            box.y1 = std::max(box.y1, y);
        }
    }
    return box;
}

// Traces each outline pixel by pixel and averages every pixel met with its neighbours. Pixels
// outside the picture's mask stay as they are.
void softenSeam(Picture& p, std::span<const VectorObject> outline) {
    if (!p.hasPicture || p.width() < 3 || p.height() < 3) return;
    const uint32_t channels = p.pictureType == PictureType::Grey         ? 1
                              : p.pictureType == PictureType::TrueColour ? 3
                                                                         : 0;
    // Zero channels marks a picture type that is not averaged, and it is left unchanged.
    if (channels == 0 || p.pixels.size() < p.stride() * p.height()) return;
    const bool pictureMask = p.hasMask() && p.maskBits.size() >= p.maskStride() * p.height();
    // Keeps the 3 x 3 window inside the picture: at width 100 the last column visited is 98, whose
    // right neighbour is 99.
    const int64_t maxX = int64_t{p.width()} - 2, maxY = int64_t{p.height()} - 2;
    auto visit = [&](int64_t x, int64_t y) {
        if (x < 1 || y < 1 || x > maxX || y > maxY) return;
        if (pictureMask && !p.maskBit(size_t(x), size_t(y))) return;
        softenPixel(p, int(x), int(y), channels);
    };
    // Beyond this a segment cannot cross the picture anyway; keeps hostile outlines bounded.
    const double limit = 4.0 * (double(p.width()) + double(p.height())) + 1e6;
    for (const auto& o : outline) {
        const auto pts = tracePoints(o);
        for (size_t i = 1; i < pts.size(); ++i) {
            // Rounding gives both ends of a segment whole-pixel positions, which the integer
            // stepping needs in order to hit its end point exactly.
            const double ax = std::round(pts[i - 1].x), ay = std::round(pts[i - 1].y);
            const double bx = std::round(pts[i].x), by = std::round(pts[i].y);
            if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) ||
                !std::isfinite(by) || std::fabs(ax) > limit || std::fabs(ay) > limit ||
                std::fabs(bx) > limit || std::fabs(by) > limit)
                continue;
            // Line stepping from a to b, b itself left out.
            int64_t x = int64_t(ax), y = int64_t(ay);
            const int64_t x1 = int64_t(bx), y1 = int64_t(by);
            // dy is held negative, so err balances the two directions in one number. From (0, 0)
            // to (3, 1), err starts at 3 - 1 = 2 and the pixels visited are (0, 0), (1, 0) and (2,
            // 1).
            const int64_t dx = std::llabs(x1 - x), dy = -std::llabs(y1 - y);
            const int64_t stepX = x < x1 ? 1 : -1, stepY = y < y1 ? 1 : -1;
            int64_t err = dx + dy;
            while (x != x1 || y != y1) {
                // The next segment starts at this one's end, so leaving the end out keeps a joint
                // from being softened twice in a row.
                visit(x, y);
                // Taken before either update, so that both tests see the same error and one pass
                // can step diagonally.
                const int64_t e2 = 2 * err;
                if (e2 >= dy) {
                    err += dy;
                    x += stepX;
                }
                if (e2 <= dx) {
                    err += dx;
                    y += stepY;
                }
            }
        }
    }
}

// ---- the tool ----

void DistortTool::start(ToolContext& ctx) {
    // Without a picture the tool ends at once, before any frame is set up.
    Picture& p = ctx.picture;
    if (!p.hasPicture) {
        finish();
        return;
    }
    // Kept at 1 or more, because place divides by it.
    const int zoom = std::max(1, ctx.mapping.zoom);
    const auto place = [&](int visible, uint32_t size, int scroll, float& centre, float& half) {
        // If the zoomed picture exceeds the window, the frame is centred in the visible part. With
        // visible = 800, zoom 16 and scroll 100, the centre is 400 * 8 / 16 + 100 = 300 and the
        // half extent 100. Otherwise it sits in the middle of the picture and spans half of it.
        if (int64_t{size} * zoom / 8 > visible && visible > 0) {
            centre = static_cast<float>(visible / 2 * 8 / zoom + scroll);
            half = static_cast<float>(visible / 4 * 8 / zoom);
        } else {
            centre = static_cast<float>(size / 2);
            half = static_cast<float>(size / 4);
        }
        // Cut back to the nearer picture edge, but never below one pixel.
        half = std::max(1.0f, std::min({half, centre, static_cast<float>(size) - centre}));
    };
    auto& f = ctx.drawing.currentObject;
    f = VectorObject{};
    f.kind = static_cast<int16_t>(ObjectKind::RectangleTemplate);
    f.penColour = vector::kOverlayRed;
    f.pointCount = 2;
    f.rounded = 0;
    f.rotation = 0;
    place(setup_.visibleWidth, p.width(), ctx.mapping.scrollX, f.points[0].x, f.points[1].x);
    place(setup_.visibleHeight, p.height(), ctx.mapping.scrollY, f.points[0].y, f.points[1].y);
    stage_ = 1;
    activeHandle_ = -1;
    // Each start of the tool gets an undo copy of its own, taken at the first stamp.
    undoTaken_ = false;
    showFrame(ctx);
    ctx.requestMenuUpdate();
}

void DistortTool::handle(const ToolEvent& e, ToolContext& ctx) {
    switch (e.kind) {
        case ToolEvent::Kind::Press:
            if (e.button == MouseButton::Left) press(e, ctx);
            // A right press ends the tool, but not while the left button is held.
            if (e.button == MouseButton::Right && !e.leftHeld) finish();
            return;
        case ToolEvent::Kind::DoubleClick:
            if (e.button == MouseButton::Left) doubleClick(ctx);
            return;
        case ToolEvent::Kind::Release:
            if (e.button == MouseButton::Left) activeHandle_ = -1;
            return;
        case ToolEvent::Kind::Move:
            ctx.setCursorPos(static_cast<float>(vector::truncateToInt(ctx.mapping.pictureX(e.x))),
                             static_cast<float>(vector::truncateToInt(ctx.mapping.pictureY(e.y))));
            if (activeHandle_ >= 0 && e.leftHeld) drag(e, ctx);
            return;
        case ToolEvent::Kind::Key:
            // Escape is ignored while a handle is being dragged.
            if (e.key == key::Escape && activeHandle_ < 0) finish();
            return;
    }
}

void DistortTool::press(const ToolEvent& e, ToolContext& ctx) {
    const float x = static_cast<float>(ctx.mapping.pictureX(e.x));
    const float y = static_cast<float>(ctx.mapping.pictureY(e.y));
    // A negative index means that no handle is held, and moves then leave the frame alone.
    activeHandle_ = vector::hitHandle(ctx.drawing.currentObject, x, y, ctx.mapping.zoom);
    // The source frame cannot be turned, since scaleFrame reads it upright.
    if (stage_ == 1 && activeHandle_ == vector::kRotationHandle) activeHandle_ = -1;
    // From the first stamp on, only handle 4, which moves the frame as a whole, stays usable. The
    // work image was scaled for the size set in stage 2 and is not built again.
    if (stage_ >= 3 && activeHandle_ != 4) activeHandle_ = -1;
}

void DistortTool::drag(const ToolEvent& e, ToolContext& ctx) {
    const Picture& p = ctx.picture;
    auto& f = ctx.drawing.currentObject;
    double x = vector::truncateToInt(ctx.mapping.pictureX(e.x));
    double y = vector::truncateToInt(ctx.mapping.pictureY(e.y));
    const double w = p.width(), h = p.height();
    // Clamping into a range that may be empty (a frame wider than the picture's half).
    const auto into = [](double v, double lo, double hi) {
        // std::clamp is undefined when its bounds cross, so the middle is used then. Width 100
        // with a half extent of 60 gives bounds 60 and 39, hence 49.5.
        return lo > hi ? (lo + hi) / 2 : std::clamp(v, lo, hi);
    };
    if (stage_ == 1) {
        // Moving keeps the entire source frame inside the picture, while other handles only need
        // the pointer itself inside. In later stages the target may reach beyond the edges.
        if (activeHandle_ == 4) {
            x = into(x, f.points[1].x, w - f.points[1].x - 1);
            y = into(y, f.points[1].y, h - f.points[1].y - 1);
        } else {
            x = into(x, 0, w - 1);
            y = into(y, 0, h - 1);
        }
    }
    // Taking the frame away draws with the current mapping, so it comes before the scroll request.
    hideFrame(ctx);
    ctx.requestAutoScroll(e.x, e.y);
    vector::dragHandle(f, activeHandle_, static_cast<float>(x), static_cast<float>(y));
    if (stage_ == 1) {
        // The source stays inside the picture and keeps at least a pixel each way.
        const auto limit = [](float& centre, float& half, double size) {
            const auto s = static_cast<float>(size);
            half = std::min({half, centre, s - centre});
            // Written as a negation so that NaN is caught as well. A centre of 0 would leave a
            // half extent of 0; it becomes 1 and the centre moves to 1.
            if (!(half >= 1.0f)) {
                half = 1.0f;
                centre = std::clamp(centre, 1.0f, std::max(1.0f, s - 1.0f));
            }
        };
        limit(f.points[0].x, f.points[1].x, w);
        limit(f.points[0].y, f.points[1].y, h);
    }
    showFrame(ctx);
}

void DistortTool::doubleClick(ToolContext& ctx) {
    activeHandle_ = -1;
    auto& f = ctx.drawing.currentObject;
    if (stage_ == 1) {
        // Remembered by value, because the same frame object becomes the target from here on.
        source_ = frameGeometry(f);
        hideFrame(ctx);
        // The target starts three pixels off the source in both directions, with the same size.
        f.points[0].x += 3;
        f.points[0].y += 3;
        stage_ = 2;
        showFrame(ctx);
        return;
    }
    stamp(ctx);
}

void DistortTool::stamp(ToolContext& ctx) {
    Picture& p = ctx.picture;
    const FrameGeometry target = frameGeometry(ctx.drawing.currentObject);
    // Scaled for the first stamp only. Later stamps reuse work_, which was taken before any stamp
    // changed the picture, so they do not pick up pixels already stamped.
    if (stage_ == 2) {
        const uint32_t w = frameSide(target.hw), h = frameSide(target.hh);
        // scaleFrame also refuses frames that are too large or have no area. As the stage stays at
        // 2, the user can resize the frame and double-click again.
        if (!scaleFrame(pictureView(p), source_, w, h, work_)) {
            if (setup_.message) setup_.message(msg::kDistortMemory);
            return;  // the stage stays
        }
    }
    if (work_.bytes.empty()) return;
    hideFrame(ctx);
    // One undo copy covers all stamps of a session. It is taken only after scaling has succeeded,
    // so a failed attempt does not replace the earlier copy.
    if (!undoTaken_) {
        document::saveUndo(p);
        undoTaken_ = true;
    }
    const StampBox box = stampRotated(p, work_, target, nullptr);
    // A target wholly outside the picture or its mask writes nothing and leaves the flag as it
    // was.
    if (!box.empty()) p.pictureModified = true;
    ctx.feedback.fullRepaint();
    ctx.requestMenuUpdate();
    showFrame(ctx);
    // Going from 2 to 3 locks the size and angle; further counting has no effect on the handles.
    ++stage_;
}

void DistortTool::showFrame(ToolContext& ctx) {
    // A copy is kept because currentObject may change before the frame is removed, and hideFrame
    // has to repeat exactly this drawing.
    shownFrame_ = ctx.drawing.currentObject;
    vector::showObjectOverlay(ctx.feedback, ctx.mapping, ctx.drawing, shownFrame_,
                              vector::kModeRubberBand, setup_.render);
    frameShown_ = true;
}

void DistortTool::hideFrame(ToolContext& ctx) {
    // Removal is the same drawing call made a second time, so without this test a call with no
    // frame showing would draw one.
    if (!frameShown_) return;
    vector::showObjectOverlay(ctx.feedback, ctx.mapping, ctx.drawing, shownFrame_,
                              vector::kModeRubberBand, setup_.render);
    frameShown_ = false;
}

void DistortTool::end(ToolContext& ctx) {
    // Comes first, while the drawing state is still the one the frame was shown with.
    hideFrame(ctx);
    work_ = RasterImage{};
    // Leaves no frame template behind as the current object of the drawing.
    ctx.drawing.currentObject.kind = static_cast<int16_t>(ObjectKind::Line);
    ctx.setStatus("");
    ctx.requestMenuUpdate();
}

}  // namespace vistarel::tools
