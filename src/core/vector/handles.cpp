#include "core/vector/handles.h"

#include <algorithm>
#include <cmath>

#include "core/vector/geometry.h"

namespace vistarel::vector {

namespace {

// -1, 0 or +1: truncate(q) limited to one cell either way (NaN counts as the middle).
int cell(double q) { return q >= 1.0 ? 1 : (q <= -1.0 ? -1 : 0); }

// Handles count 3 x column + row of the frame's 3 x 3 grid, column and row 0 on the negative
// side of the local u and v axes. A corner follows the cursor and keeps the ratio dy/dx;
// without a width there is no ratio to keep, and the cursor's v gives the height.
void dragCorner(int handle, float u, float v, float& dx, float& dy) {
    const bool uPositive = handle / 3 == 2, vPositive = handle % 3 == 2;
    if (dx != 0.0f) {
        const float h = (dy / dx) * u;
        dy = uPositive ? h : -h;
    } else {
        dy = vPositive ? v : -v;
    }
    dx = uPositive ? u : -u;
}

// The rotation handle: the frame turns so that its local x axis points at the cursor (y grows
// downwards, so a cursor below the centre gives a negative angle). On the centre nothing turns.
void rotateTowards(VectorObject& o, float cursorX, float cursorY) {
    const PointF centre = o.points[0];
    const double rx = static_cast<double>(cursorX) - centre.x;
    const double ry = static_cast<double>(cursorY) - centre.y;
    const double r = std::sqrt(rx * rx + ry * ry);
    if (!(r > 0.0)) return;
    if (ry == 0.0) {
        o.rotation = rx > 0.0 ? 0.0f : 180.0f;
        return;
    }
    const double deg = std::acos(std::clamp(rx / r, -1.0, 1.0)) * 180.0 / 3.141592653589793;
    o.rotation = static_cast<float>(cursorY > centre.y ? -deg : deg);
}

}  // namespace

int hitHandle(const VectorObject& o, float cursorX, float cursorY, int zoom) {
    const double tau = 80.0 / std::max(zoom, 1);
    const PointF local = toLocal(o, cursorX, cursorY);
    const double u = local.x, v = local.y;
    const double dx = o.points[1].x, dy = o.points[1].y;
    const double a = dx + tau, b = dy + tau;
    if (-a <= u && u <= a && -b <= v && v <= b)
        return 4 + 3 * cell(2.0 * u / a) + cell(2.0 * v / b);
    const double ru = u - dx - 2.0 * tau;
    if (ru * ru + v * v < 400.0) return kRotationHandle;
    return -1;
}

void dragHandle(VectorObject& o, int handle, float cursorX, float cursorY) {
    const PointF local = toLocal(o, cursorX, cursorY);
    const float u = local.x, v = local.y;
    float& dx = o.points[1].x;
    float& dy = o.points[1].y;
    PointF& centre = o.points[0];
    const float theta = static_cast<float>(o.rotation * kDegToRad);
    const float ax = tableCos(theta), ay = -tableSin(theta);  // local x axis
    const float bx = tableSin(theta), by = tableCos(theta);   // local y axis

    switch (handle) {
        case 0:
        case 2:
        case 6:
        case 8:
            dragCorner(handle, u, v, dx, dy);
            break;
        case 1:
            dx = (dx - u) / 2.0f;
            centre.x += (dx + u) * ax;
            centre.y += (dx + u) * ay;
            break;
        case 7:
            dx = (dx + u) / 2.0f;
            centre.x += (u - dx) * ax;
            centre.y += (u - dx) * ay;
            break;
        case 3:
            dy = (dy - v) / 2.0f;
            centre.x += (dy + v) * bx;
            centre.y += (dy + v) * by;
            break;
        case 5:
            dy = (dy + v) / 2.0f;
            centre.x += (v - dy) * bx;
            centre.y += (v - dy) * by;
            break;
        case 4:
            centre = {cursorX, cursorY};
            break;
        case kRotationHandle:
            rotateTowards(o, cursorX, cursorY);
            break;
        default:
            return;
    }
    // A drag across the centre collapses the frame instead of mirroring it.
    if (!(dx >= 1.0f)) dx = 1.0f;
    if (!(dy >= 1.0f)) dy = 1.0f;
}

}  // namespace vistarel::vector
