/*
 * Flattens each drawing object to an outline, scales the outlines to 16-bit device coordinates and
 * encodes them as binary CGM. writeCgm works in passes: outlineOf collects points while reach
 * finds the largest coordinate, then cgmScaleFor fixes one scale that vdc applies to everything.
 * The extent stands in the file ahead of the first object, so all points are converted, and the
 * box around them known, before Encoder writes a byte. Objects, outlines and converted points are
 * matched by index, so an object that yields no points still keeps its place.
 */
#include "core/export/cgm.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <numbers>

#include "core/common/messages.h"
#include "core/vector/geometry.h"
#include "core/vector/spline.h"

namespace vistarel::exporting {

namespace {

using vector::DevicePoint;
using vector::ObjectKind;
using vector::PointF;
using vector::VectorObject;

// Coordinates are clamped to plus or minus this value, so both signs have the same range and
// flipping y cannot overflow.
constexpr int kVdcMax = 32767;
// Free-form curves and contours are sampled at 40 points per drawing unit.
constexpr float kFineScale = 40.0f;
// The reciprocal of kFineScale; change both together, or curves no longer line up with plain
// objects.
constexpr double kFineUnit = 0.025;
// Point data up to this many bytes goes in the short form (7 points).
constexpr size_t kShortPointBytes = 28;

// One object's outline before the VDC scale is known: plain points are in drawing units,
// fine points in 1/40 units.
struct Outline {
    bool attributes = false;  // plain objects and contour heads carry their attributes
    // Chooses POLYGON rather than POLYLINE when the points are written.
    bool polygon = false;
    bool longForm = false;  // curves and contours always take the long form
    bool fine = false;
    std::vector<std::array<double, 2>> points;
};

// Appends to the caller's vector, which must outlive it. Words go out with the most significant
// byte first, whatever the machine's own byte order.
class Encoder {
public:
    explicit Encoder(std::vector<uint8_t>& out) : out_(out) {}
    void word(int v) {
        // The clamp admits signed coordinates as well as unsigned values: -1 becomes FF FF, and so
        // does 65535.
        const auto u = static_cast<uint16_t>(std::clamp(v, -32768, 65535));
        out_.push_back(static_cast<uint8_t>(u >> 8));
        out_.push_back(static_cast<uint8_t>(u));
    }
    // Command header; lengths above 30, or any with `longForm`, take the long form.
    void header(int cls, int id, size_t length, bool longForm = false) {
        // The class takes the top 4 bits, the element id the next 7 and the length the low 5.
        // Class 4, id 1 with 8 bytes gives 0x4028. A length field of 31 says that the real length
        // follows in a word of its own.
        const int base = (cls << 12) | (id << 5);
        if (length <= 30 && !longForm) {
            word(base | static_cast<int>(length));
        } else {
            word(base | 31);
            word(static_cast<int>(length));
        }
    }
    void element(int cls, int id, std::initializer_list<int> words) {
        header(cls, id, 2 * words.size());
        for (int w : words) word(w);
    }
    // The lowest byte of the colour goes out first, each component widened to a word: 0x0000FF is
    // written as 255, 0, 0.
    void colour(int cls, int id, uint32_t c) {
        element(cls, id, {int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)});
    }
    // Raw bytes without a header: the caller announces the length and adds the padding byte after
    // an odd count.
    void bytes(std::initializer_list<uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }

private:
    std::vector<uint8_t>& out_;
};

// Keeps loops inside the fixed point array even when the stored count is negative or too large.
int clampedCount(const VectorObject& o) {
    return std::clamp<int>(o.pointCount, 0, vector::kMaxPoints);
}

void addPlain(Outline& out, PointF p) { out.points.push_back({double(p.x), double(p.y)}); }
void addFine(Outline& out, DevicePoint p) { out.points.push_back({double(p.x), double(p.y)}); }

// The frame's corner (u, v) with exact sine and cosine of the rotation.
std::array<double, 2> exactWorld(const VectorObject& o, double u, double v) {
    // u and v are offsets from points[0], and a rotation that is not finite counts as none. With
    // 90 degrees, the offset (10, 0) lands 10 units above the centre, since drawing y grows
    // downwards.
    const double t = double(o.rotation) * (std::numbers::pi / 180.0);
    const double c = std::isfinite(t) ? std::cos(t) : 1.0;
    const double s = std::isfinite(t) ? std::sin(t) : 0.0;
    return {double(o.points[0].x) + u * c + v * s, double(o.points[0].y) - u * s + v * c};
}

// points[0] is the centre and points[1] holds half the width and height. Both branches repeat the
// first point at the end, because an unfilled rectangle is written as an open POLYLINE.
void rectangle(const VectorObject& o, Outline& out) {
    const double dx = o.points[1].x, dy = o.points[1].y;
    if (o.rounded == 0) {
        for (const auto& [u, v] :
             {std::array<double, 2>{dx, dy}, {dx, -dy}, {-dx, -dy}, {-dx, dy}, {dx, dy}}) {
            const auto p = exactWorld(o, u, v);
            out.points.push_back({std::trunc(p[0]), std::trunc(p[1])});
        }
        return;
    }
    // The screen's corner arcs at 9 segments each, back from device units to whole units.
    const float fdx = o.points[1].x, fdy = o.points[1].y, theta = o.rotation;
    const double m = std::min(fdx, fdy);
    // The radius never exceeds the shorter half side, or the arcs would overlap: half sides 30 and
    // 20 with a corner radius of 25 give 20.
    int r = std::isfinite(m) ? vector::truncateToInt(m) : 0;
    r = std::max(0, std::min<int>(r, o.cornerRadius));
    const float rf = static_cast<float>(r);
    struct Arc {
        float u, v, from, to;
    };
    // Each arc's centre lies one radius inside its corner. toWorld turns the centres with the
    // frame, but arcPoints sees only angles, so these must include theta themselves. The order
    // runs round the outline, so the straight sides arise from joining one arc's end to the next
    // arc's start.
    const std::array<Arc, 4> arcs{Arc{fdx - rf, fdy - rf, theta - 90.0f, theta},
                                  Arc{fdx - rf, -(fdy - rf), theta, theta + 90.0f},
                                  Arc{-(fdx - rf), -(fdy - rf), theta + 90.0f, theta + 180.0f},
                                  Arc{-(fdx - rf), fdy - rf, theta - 180.0f, theta - 90.0f}};
    // Four arcs of 9 segments have 10 points each, which fills the array exactly; more segments
    // need a larger one.
    std::array<DevicePoint, 40> p{};
    int k = 0;
    for (const auto& a : arcs) {
        const PointF c = vector::toWorld(o, a.u, a.v);
        k += vector::arcPoints(c.x, c.y, a.from, a.to, rf, k, 9, p);
    }
    if (k == 0) return;
    // i % k returns to point 0 on the last step and closes the outline; the check above keeps k
    // from being zero here.
    for (int i = 0; i <= k; ++i) {
        const auto& d = p[static_cast<size_t>(i % k)];
        out.points.push_back({double(d.x / 10), double(d.y / 10)});
    }
}

void ellipse(const VectorObject& o, Outline& out) {
    const double dx = o.points[1].x, dy = o.points[1].y;
    const double a0 = o.arcStart, a1 = o.arcEnd;
    // 41 points cover the arc from start to end inclusive; a full turn from 0 to 360 degrees
    // advances 9 degrees a step and ends where it began.
    for (int i = 0; i <= 40; ++i) {
        const double phi = (a0 + (a1 - a0) * i / 40.0) * (std::numbers::pi / 180.0);
        const double c = std::isfinite(phi) ? std::cos(phi) : 1.0;
        const double s = std::isfinite(phi) ? std::sin(phi) : 0.0;
        out.points.push_back(exactWorld(o, dx * c, -dy * s));
    }
    out.longForm = true;
}

// The curve of a free form at 40 points per unit; `mode` 0 for the closed (periodic) spline.
bool sampleFine(const VectorObject& o, int n, int mode, Outline& out) {
    vector::Spline spline;
    if (!vector::buildSpline(spline, n, o.points.data(), mode)) return false;
    std::array<DevicePoint, (vector::kSplineStepsPerSegment + 1) * (vector::kMaxPoints - 1)> buf{};
    const int count = vector::sampleSpline(spline, 1, n, 0, vector::kSplineStepsPerSegment,
                                           kFineScale, kFineScale, buf);
    for (int i = 0; i < count; ++i) addFine(out, buf[static_cast<size_t>(i)]);
    return true;
}

// Truncates towards zero on the 1/40 grid: 2.53 becomes 101, which stands for 2.525 units.
DevicePoint fine(PointF p) {
    return {vector::truncateToInt(double(kFineScale) * p.x),
            vector::truncateToInt(double(kFineScale) * p.y)};
}

void freeForm(const VectorObject& o, Outline& out) {
    const int n = clampedCount(o);
    out.fine = out.longForm = true;
    // Two points make a straight line without a spline, and fewer give nothing. From three on,
    // exactly equal end points select the closed curve.
    if (n == 2) {
        addFine(out, fine(o.points[0]));
        addFine(out, fine(o.points[1]));
    } else if (n >= 3) {
        const auto& first = o.points[0];
        const auto& last = o.points[static_cast<size_t>(n - 1)];
        sampleFine(o, n, first.x == last.x && first.y == last.y ? 0 : 1, out);
    }
}

// The members' points in chain order at 40 per unit; links that leave the table or come back
// stop the chain, and a contour larger than the shared point buffer gives nothing, as on
// the screen.
void contour(const vector::Drawing& table, const VectorObject& head, Outline& out) {
    out.fine = out.longForm = out.polygon = true;
    // A link can enter each table entry only once, so a chain that runs in a circle still ends.
    std::vector<bool> seen(static_cast<size_t>(table.objectCount()), false);
    const VectorObject* m = &head;
    for (;;) {
        const int n = clampedCount(*m);
        const auto kind = m->objectKind();
        // Members of other kinds, such as rectangles, add no points, but the chain continues
        // through them.
        if (kind == ObjectKind::Line || kind == ObjectKind::Polyline ||
            (kind == ObjectKind::FreeForm && n == 2)) {
            for (int i = 0; i < n; ++i) addFine(out, fine(m->points[static_cast<size_t>(i)]));
        } else if (kind == ObjectKind::FreeForm && n > 2) {
            // Members are sampled as open curves even if their ends meet, unlike a free form on
            // its own.
            sampleFine(*m, n, 1, out);
        }
        if (out.points.size() > size_t(vector::kPointBufferSize)) {
            out.points.clear();
            return;
        }
        const int next = m->nextLink;
        if (next < 0 || next >= table.objectCount() || seen[static_cast<size_t>(next)]) return;
        seen[static_cast<size_t>(next)] = true;
        m = &table.objectAt(next);
    }
}

Outline outlineOf(const vector::Drawing& table, const VectorObject& o) {
    Outline out;
    if (o.prevLink != -1) return out;  // later contour members: the head writes the contour
    out.attributes = true;
    if (o.nextLink != -1) {
        contour(table, o, out);
        return out;
    }
    out.polygon = o.filled != 0;
    switch (o.objectKind()) {
        case ObjectKind::Line:
        case ObjectKind::Polyline:
            for (int i = 0; i < clampedCount(o); ++i)
                addPlain(out, o.points[static_cast<size_t>(i)]);
            break;
        case ObjectKind::Rectangle:
            rectangle(o, out);
            break;
        case ObjectKind::Ellipse:
            ellipse(o, out);
            break;
        case ObjectKind::FreeForm:
            freeForm(o, out);
            break;
        default:
            break;
    }
    return out;
}

// Largest absolute coordinate in drawing units, so fine points are converted first: 8000 counts as
// 200. Values that are not finite are skipped, so one bad point cannot spoil the scale for the
// whole drawing.
double reach(const Outline& o) {
    double r = 0.0;
    for (const auto& p : o.points)
        for (double v : p)
            if (std::isfinite(v)) r = std::max(r, std::fabs(o.fine ? v * kFineUnit : v));
    return r;
}

// Clamps while still in double, because converting an out-of-range double to int is undefined.
// Fractions are cut towards zero: 12.5 with factor -5 gives -62.
int vdc(double v, double factor) {
    const double d = std::trunc(v * factor);
    if (!std::isfinite(d)) return 0;
    return static_cast<int>(std::clamp(d, double(-kVdcMax), double(kVdcMax)));
}

int width(float lineWidth, double perHundredth) {
    const double w = std::trunc(double(lineWidth) * perHundredth);
    if (!std::isfinite(w)) return 0;
    return static_cast<int>(std::clamp(w, 0.0, double(kVdcMax)));
}

// The 16-bit precisions declared here must match what Encoder::word writes, or readers would split
// the data at the wrong places.
void writeDescriptor(Encoder& e) {
    e.header(0, 1, 0);  // BEGIN METAFILE
    e.element(1, 1, {1});
    e.header(1, 2, 0);
    e.element(1, 3, {0});
    e.element(1, 4, {16});
    e.element(1, 5, {1, 16, 16});
    e.element(1, 6, {16});
    e.element(1, 7, {16});
    e.element(1, 10, {0, 0, 0, 255, 255, 255});
    static constexpr std::array<uint8_t, 100> kList{
        0,  1, 0,  2, 0,  3, 0,  4, 0,  5, 1,  1,  1,  2,  1,  3,  1,  4,  1,  5, 1,  6, 1,  7, 1,
        10, 1, 11, 1, 13, 2, 1,  2, 2,  2, 3,  2,  5,  2,  6,  2,  7,  3,  1,  3, 2,  3, 3,  3, 4,
        3,  5, 3,  6, 4,  1, 4,  4, 4,  7, 4,  11, 4,  17, 4,  18, 4,  19, 5,  2, 5,  3, 5,  4, 5,
        10, 5, 14, 5, 15, 5, 16, 5, 18, 5, 22, 5,  23, 5,  24, 5,  25, 5,  27, 5, 28, 5, 29, 5, 30};
    // 202 bytes are the count word plus 100 table values of two bytes each, and 50 counts the
    // pairs. Adding a pair changes the array size and both numbers.
    e.header(1, 11, 202, true);
    e.word(50);
    for (uint8_t v : kList) e.word(v);
    // The string is a length byte and four letters, 5 bytes in all; the final 0 is padding to an
    // even address and is not counted.
    e.header(1, 13, 5);
    e.bytes({4, 'H', 'E', 'L', 'V', 0});
}

// The Part's extent for drawings inside it; a larger drawing gets its own, so that readers
// that map the extent onto the page show all of it.
struct VdcBox {
    // Starts as the default extent and is only ever widened, so small drawings all share the same
    // one.
    int x0 = 0, y0 = -kCgmDefaultExtent, x1 = kCgmDefaultExtent, y1 = 0;
};

void writePictureDescriptor(Encoder& e, const VdcBox& box) {
    e.header(0, 3, 0);  // BEGIN PICTURE
    e.element(2, 1, {0, 0, 0});
    // Mode 1 selects direct colours, hence the three components in Encoder::colour. The width
    // modes of 0 mean absolute widths in VDC units, which is why writeCgm scales line widths along
    // with the points.
    e.element(2, 2, {1});
    e.element(2, 3, {0});
    e.element(2, 5, {0});
    e.element(2, 6, {box.x0, box.y0, box.x1, box.y1});
    e.element(2, 3, {0});
    e.element(2, 7, {255, 255, 255});
    e.header(0, 4, 0);  // BEGIN PICTURE BODY
    e.element(5, 27, {1});
    e.element(5, 26, {1});
}

}  // namespace

// Up to 6553.4 units the scale stays 5; a reach of 10000 gives 3.2767. The negated comparison also
// sends NaN to the default.
double cgmScaleFor(double maxAbs) {
    if (!(maxAbs * kCgmUnitsPerDrawingUnit > kVdcMax) || !std::isfinite(maxAbs))
        return kCgmUnitsPerDrawingUnit;
    return double(kVdcMax) / maxAbs;
}

common::Outcome writeCgm(const vector::Drawing& drawing, const document::Picture&,
                         const std::string&, std::vector<uint8_t>& out,
                         common::Progress& progress) {
    common::ProgressScope scope(progress, msg::kStatusSaveDrawing);
    out.clear();
    const int count = drawing.objectCount();
    std::vector<Outline> outlines;
    outlines.reserve(size_t(count));
    double maxAbs = 0.0;
    for (int i = 0; i < count; ++i) {
        outlines.push_back(outlineOf(drawing, drawing.objectAt(i)));
        maxAbs = std::max(maxAbs, reach(outlines.back()));
    }
    const double scale = cgmScaleFor(maxAbs);

    // Every outline in VDC points (y up) and the box around them.
    std::vector<std::vector<std::array<int, 2>>> vdcPoints(outlines.size());
    VdcBox box;
    for (size_t i = 0; i < outlines.size(); ++i) {
        // Both kinds land on the same grid: at scale 5, a plain 10 and a fine 400 each become 50.
        const double f = outlines[i].fine ? scale * kFineUnit : scale;
        for (const auto& p : outlines[i].points) {
            // The negative factor turns y upwards, so drawing y 100 becomes -500.
            const std::array<int, 2> v{vdc(p[0], f), vdc(p[1], -f)};
            vdcPoints[i].push_back(v);
            box.x0 = std::min(box.x0, v[0]);
            box.x1 = std::max(box.x1, v[0]);
            box.y0 = std::min(box.y0, v[1]);
            box.y1 = std::max(box.y1, v[1]);
        }
    }

    Encoder e(out);
    writeDescriptor(e);
    writePictureDescriptor(e, box);
    // Widths in 1/100 mm: 0.4 and 0.393 VDC units at 5 per drawing unit.
    const double widthScale = scale / kCgmUnitsPerDrawingUnit;
    for (int i = 0; i < count; ++i) {
        const VectorObject& o = drawing.objectAt(i);
        const Outline& outline = outlines[size_t(i)];
        const auto& pts = vdcPoints[size_t(i)];
        if (outline.attributes) {
            // A filled object without a fill colour stays a POLYGON but gets a hollow interior.
            const bool solid = o.filled != 0 && o.fillColour != vector::kNoColour;
            // Colour and width are each set twice: POLYGON is drawn with the edge attributes,
            // POLYLINE with the line attributes.
            e.colour(5, 29, o.penColour);
            e.colour(5, 4, o.penColour);
            e.element(5, 22, {solid ? 1 : 0});
            e.element(5, 28, {width(o.lineWidth, 0.393 * widthScale)});
            e.element(5, 3, {width(o.lineWidth, 0.4 * widthScale)});
            // Pen style 5 is no pen, so a polygon then shows its interior without an edge.
            e.element(5, 30, {o.penStyle == 5 ? 0 : 1});
            e.colour(5, 23, o.fillColour);
        }
        // A line needs two points; an open line without a pen shows nothing.
        const bool invisible = !outline.polygon && o.penStyle == 5;
        if (pts.size() >= 2 && !invisible) {
            const size_t length = 4 * pts.size();
            // Each point takes two words: 7 points are 28 bytes and fit the short form, 8 points
            // are 32 and do not.
            e.header(4, outline.polygon ? 7 : 1, length,
                     outline.longForm || length > kShortPointBytes);
            for (const auto& p : pts) {
                e.word(p[0]);
                e.word(p[1]);
            }
        }
        (void)scope.poll((i + 1) * 100 / count);  // the file is always completed
    }
    e.header(0, 5, 0);  // END PICTURE
    e.header(0, 2, 0);  // END METAFILE
    return common::Outcome::done();
}

}  // namespace vistarel::exporting
