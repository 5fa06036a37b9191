/*
 * Does the arithmetic of the canvas view: it keeps zoom, scroll position and visible extent
 * consistent, and derives coordinates, repaint areas and ruler marks from them. layoutView is the
 * centre: it repairs the zoom, then works out extents, scroll ranges and positions, and both zoom
 * tools end by calling it. scrollView moves within the extents it left behind. Products are formed
 * in 64 bits or floating point, so large sizes at high zooms do not overflow on the way.
 */
#include "core/display/view.h"

#include <algorithm>
#include <charconv>

namespace vistarel::display {

namespace {

// An upper bound below the lower one is raised to it, because std::clamp requires ordered bounds.
// Both bounds must fit an int for the narrowing to keep the value.
int clampInt(int64_t v, int64_t lo, int64_t hi) {
    return static_cast<int>(std::clamp(v, lo, std::max(lo, hi)));
}

// Picture pixels that at least partly show in `areaPixels` canvas pixels.
int visibleCount(int64_t areaPixels, int zoom, int pictureSize) {
    // The area is zero or negative when the client is no larger than the ruler band.
    if (areaPixels <= 0 || pictureSize <= 0) return 0;
    // Rounds up so that a partly shown pixel counts: 100 canvas pixels at zoom 256 hold 3.125
    // picture pixels, which gives 4.
    const int64_t n = (areaPixels * kUnitZoom + zoom - 1) / zoom;
    return static_cast<int>(std::min<int64_t>(n, pictureSize));
}

// Format of the ruler labels: a whole number right-aligned in three places.
std::string labelText(int64_t value) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    std::string s(buf, res.ptr);
    // 5 becomes two spaces and the digit; numbers of three or more characters stay as they are.
    if (s.size() < 3) s.insert(0, 3 - s.size(), ' ');
    return s;
}

}  // namespace

// Zoom 100 gives 64, and zero or negative input gives 1, so the result can always be used as a
// divisor.
int normaliseZoom(int zoom) {
    if (zoom <= kMinZoom) return kMinZoom;
    if (zoom >= kMaxZoom) return kMaxZoom;
    int z = 1;
    while (z * 2 <= zoom) z *= 2;
    return z;
}

void layoutView(View& v, int clientWidth, int clientHeight, int pictureWidth, int pictureHeight) {
    // Comes first because the visible counts below divide by the zoom.
    v.zoom = normaliseZoom(v.zoom);
    v.pictureWidth = std::max(0, pictureWidth);
    v.pictureHeight = std::max(0, pictureHeight);
    const int r = rulerOffset(v);
    // The visible extent counts the picture pixels that at least partly show. (Counting one
    // canvas pixel more than the client has would put the last column out of reach at 1:1.)
    v.visibleWidth = visibleCount(int64_t{clientWidth} - r, v.zoom, v.pictureWidth);
    v.visibleHeight = visibleCount(int64_t{clientHeight} - r, v.zoom, v.pictureHeight);
    // Never negative, as the visible count is capped at the picture size. A 768 pixel wide picture
    // with 600 columns showing can scroll from 0 to 168.
    v.scrollMaxX = v.pictureWidth - v.visibleWidth;
    v.scrollMaxY = v.pictureHeight - v.visibleHeight;
    // Last, because it needs the new range: after a zoom out or a larger client the old position
    // may lie past the end.
    v.scrollX = clampInt(v.scrollX, 0, v.scrollMaxX);
    v.scrollY = clampInt(v.scrollY, 0, v.scrollMaxY);
}

ScrollStep scrollView(View& v, Axis axis, int code, int thumbPosition) {
    const bool h = axis == Axis::Horizontal;
    // A reference, so the assignment near the end updates the view itself.
    int& pos = h ? v.scrollX : v.scrollY;
    const int visible = h ? v.visibleWidth : v.visibleHeight;
    const int size = h ? v.pictureWidth : v.pictureHeight;
    const int64_t maxPos = std::max(0, size - visible);
    ScrollStep step;
    step.oldPosition = pos;
    int64_t next = pos;
    // With the whole extent in view, any code returns the position to 0.
    if (visible >= size) {
        next = 0;
    } else {
        switch (code) {
            case kScrollLineBack:
                next -= kLineStep;
                break;
            case kScrollLineForward:
                next += kLineStep;
                break;
            case kScrollPageBack:
                next -= visible;
                break;
            case kScrollPageForward:
                next += visible;
                break;
            case kScrollThumbPosition:
                next = thumbPosition;
                break;
            case kScrollHalfForward:
                next += visible / 2;
                break;
            case kScrollHalfBack:
                next -= visible / 2;
                break;
            default:
                next = pos;
                break;  // thumb tracking and the other codes
        }
        // Steps are cut at the ends: from 160 with a maximum of 168, a line forward moves 8 pixels
        // instead of 16.
        next = std::clamp<int64_t>(next, 0, maxPos);
    }
    pos = static_cast<int>(next);
    step.newPosition = pos;
    // Uses the clamped position, so the shift matches the real move. Forward scrolling gives a
    // negative shift. At zoom 4, a move of 3 pixels forward gives -12, hence a shift of -1 with a
    // remainder, which is not exact.
    const int64_t moved = (int64_t{step.oldPosition} - pos) * v.zoom;
    step.shiftPixels = static_cast<int>(moved / kUnitZoom);
    step.exactShift = moved % kUnitZoom == 0;
    return step;
}

// Divides by the stored zoom without normalising it, so the view must hold a valid one. The result
// is not limited to the picture. With rulers, zoom 16 and scroll 30, canvas 120 maps to (120 - 20)
// / 16 * 8 + 30 = 80.
PointF canvasToPicture(const View& v, double canvasX, double canvasY) {
    const double r = rulerOffset(v);
    return {(canvasX - r) / v.zoom * 8.0 + v.scrollX, (canvasY - r) / v.zoom * 8.0 + v.scrollY};
}

PointF pictureToCanvas(const View& v, double pictureX, double pictureY) {
    const double r = rulerOffset(v);
    return {(pictureX - v.scrollX) * v.zoom / 8.0 + r, (pictureY - v.scrollY) * v.zoom / 8.0 + r};
}

document::CanvasMapping canvasMapping(const View& v) {
    return {v.zoom, v.scrollX, v.scrollY, rulerOffset(v)};
}

// Agrees with pictureToCanvas: zoom 16, scroll 30 and rulers give scale 2 and origin -40, so
// picture position 80 lands on canvas 120.
DrawingTransform drawingTransform(const View& v) {
    return document::drawingTransform(canvasMapping(v));
}

CanvasRect drawingClip(const View& v, int clientWidth, int clientHeight) {
    const int r = rulerOffset(v);
    // A client smaller than the ruler band yields an empty rectangle, not one with its edges
    // swapped.
    return {r, r, std::max(r, clientWidth), std::max(r, clientHeight)};
}

int pictureColumnAt(const View& v, int areaX, int pictureWidth) {
    // Also guarantees that the upper bound pictureWidth - 1 used below is not negative.
    if (pictureWidth <= 0) return 0;
    const int zoom = normaliseZoom(v.zoom);
    const int64_t scroll = std::clamp(v.scrollX, 0, pictureWidth - 1);
    // At zoom 32, area pixels 0 to 3 show the same column; at zoom 4, each step of one area pixel
    // skips to the second next column.
    return clampInt(int64_t{areaX} * kUnitZoom / zoom + scroll, 0, pictureWidth - 1);
}

int pictureRowAt(const View& v, int areaY, int pictureHeight) {
    if (pictureHeight <= 0) return 0;
    const int zoom = normaliseZoom(v.zoom);
    const int64_t scroll = std::clamp(v.scrollY, 0, pictureHeight - 1);
    return clampInt(int64_t{areaY} * kUnitZoom / zoom + scroll, 0, pictureHeight - 1);
}

CanvasRect pictureArea(const View& v, CanvasRect invalid, int pictureWidth, int pictureHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0) return {};
    const int zoom = normaliseZoom(v.zoom);
    const int r = rulerOffset(v);
    // The picture ends where its last column and row end at the current scroll position; the
    // end is exclusive.
    const int64_t sx = std::clamp(v.scrollX, 0, pictureWidth - 1);
    const int64_t sy = std::clamp(v.scrollY, 0, pictureHeight - 1);
    // Rounds up so that a last, partly covered canvas pixel is included: 3 columns left at zoom 4
    // cover 12 / 8 pixels, which gives 2.
    const int64_t endX = ((pictureWidth - sx) * zoom + kUnitZoom - 1) / kUnitZoom;
    const int64_t endY = ((pictureHeight - sy) * zoom + kUnitZoom - 1) / kUnitZoom;
    CanvasRect a;
    // Taking off the band and clamping at 0 removes any part of the invalid rectangle that lies
    // over the rulers.
    a.left = clampInt(int64_t{invalid.left} - r, 0, INT32_MAX);
    a.top = clampInt(int64_t{invalid.top} - r, 0, INT32_MAX);
    a.right = clampInt(std::min<int64_t>(int64_t{invalid.right} - r, endX), 0, INT32_MAX);
    a.bottom = clampInt(std::min<int64_t>(int64_t{invalid.bottom} - r, endY), 0, INT32_MAX);
    if (a.empty()) return {};
    return a;
}

RulerMarks rulerMarks(const View& v, Axis axis) {
    RulerMarks m;
    const int64_t s = normaliseZoom(v.zoom);
    const bool h = axis == Axis::Horizontal;
    const int64_t scroll = std::max(0, h ? v.scrollX : v.scrollY);
    // Pictures are at most 65535 pixels a side; a larger extent is a caller's mistake and must
    // not turn into millions of ticks.
    const int64_t visible = std::clamp(h ? v.visibleWidth : v.visibleHeight, 0, 65535);
    const int64_t limit = visible * s / 8;
    struct Step {
        int d, from, to;
        bool labelled;
    };
    // Exactly one step size carries labels: the tens from zoom 32 up, the hundreds at zoom 16 and
    // below. A multiple of 100 gets a tick from each of the three steps.
    const Step steps[] = {{10, 16, 20, s / 8 > 2}, {50, 14, 19, false}, {100, 10, 19, s / 8 < 3}};
    for (const Step& st : steps) {
        // Distance to the next multiple strictly after the scroll position: scroll 25 with step 10
        // gives 5, so the first tick stands for 30. At scroll 0 it is a full step, so position 0
        // gets no tick.
        const int64_t first = st.d - scroll % st.d;
        // Each tick is placed from its own picture position, so that truncation does not
        // accumulate along the ruler when s * d / 8 is not whole (zooms below 8).
        for (int64_t k = 0;; ++k) {
            const int64_t offset = first + k * st.d;
            const int64_t p = s * offset / 8;
            // The loop ends here: the zoom is at least 1 and steps are at least 10, so p grows
            // with every tick.
            if (p > limit) break;
            const int pos = static_cast<int>(p + 19);
            m.ticks.push_back({st.d, pos, st.from, st.to});
            if (!st.labelled) continue;
            // The tick's picture position is a multiple of the step, so its millimetres
            // (tenths of a pixel count) are whole.
            RulerLabel l;
            l.text = labelText((scroll + offset) / 10);
            if (h) {
                l.x = st.d == 10 ? pos + 1 : pos;
                l.y = 0;
                l.anchor = RulerLabel::Anchor::CentreTop;
            } else {
                l.x = 0;
                l.y = pos;
                l.anchor = RulerLabel::Anchor::LeftBaseline;
            }
            m.labels.push_back(std::move(l));
        }
    }
    return m;
}

AutoScroll autoScroll(View& v, int areaX, int areaY, CanvasRect client, int uiScale) {
    // Set even when no scroll turns out to be needed.
    v.repaintMode = kRepaintAll;
    const int r = rulerOffset(v);
    AutoScroll a;
    a.requested = true;
    const int64_t x = areaX, y = areaY, r64 = r;
    // The tests run left, right, top, bottom and the first match wins, so a mouse beyond a corner
    // scrolls horizontally only. With left 0, rulers and uiScale 1, the left test fires below area
    // x -10, which is canvas x 10.
    if (x < client.left + 10 * int64_t{uiScale} - r64) {
        a.axis = Axis::Horizontal, a.code = kScrollHalfBack;
    } else if (x > client.right - r64) {
        a.axis = Axis::Horizontal, a.code = kScrollHalfForward;
    } else if (y < client.top - 20 * int64_t{uiScale} - r64) {
        a.axis = Axis::Vertical, a.code = kScrollHalfBack;
    } else if (y > client.bottom - r64) {
        a.axis = Axis::Vertical, a.code = kScrollHalfForward;
    } else {
        // The code keeps its default 0, which equals kScrollLineBack, so callers must check
        // requested before using it.
        a.requested = false;
    }
    return a;
}

void zoomOut(View& v, int clientWidth, int clientHeight) {
    v.zoom = normaliseZoom(v.zoom);
    // Halving a power of two above 1 keeps the zoom valid. The scroll position is left for
    // layoutView to pull back if more of the picture now fits.
    if (v.zoom > kMinZoom) v.zoom /= 2;
    layoutView(v, clientWidth, clientHeight, v.pictureWidth, v.pictureHeight);
}

void magnify(View& v, double cursorPosX, double cursorPosY, int clientWidth, int clientHeight) {
    v.zoom = normaliseZoom(v.zoom);
    if (v.zoom < kMaxZoom) v.zoom *= 2;
    // Half the client in picture pixels, truncated toward zero as the position is.
    const int64_t halfW = (int64_t{-clientWidth} * 8 / v.zoom) / 2;
    // Negative, and based on the zoom already doubled above. In the same way, a client 800 wide
    // going from zoom 8 to 16 shows 400 columns and gives halfW -200.
    const int64_t halfH = (int64_t{-clientHeight} * 8 / v.zoom) / 2;
    auto truncated = [](double p) {
        // Limits the value before the cast, since converting a double outside the integer's range
        // is undefined.
        return p == p ? static_cast<int64_t>(std::clamp(p, -1e9, 1e9)) : 0;  // NaN: 0
    };
    // Only the lower end is enforced here; layoutView applies the upper one. A cursor at 500 with
    // halfW -200 gives scroll 300.
    v.scrollX = clampInt(truncated(cursorPosX) + halfW, 0, INT32_MAX);
    v.scrollY = clampInt(truncated(cursorPosY) + halfH, 0, INT32_MAX);
    layoutView(v, clientWidth, clientHeight, v.pictureWidth, v.pictureHeight);
}

int fitZoom(int pictureWidth, int pictureHeight, int clientWidth, int clientHeight) {
    // Starts at the maximum and halves until both sides fit: 768x576 in 1000x700 fails at 16 (1536
    // wide) and stops at 8. A picture too large even at zoom 1 still returns 1.
    int64_t zoom = kMaxZoom;
    while ((int64_t{pictureHeight} * zoom / 8 > clientHeight ||
            int64_t{pictureWidth} * zoom / 8 > clientWidth) &&
           zoom > kMinZoom)
        zoom /= 2;
    return static_cast<int>(zoom);
}

}  // namespace vistarel::display
