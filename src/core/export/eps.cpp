#include "core/export/eps.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <span>

#include "core/vector/geometry.h"
#include "core/vector/render.h"
#include "core/vector/spline.h"

namespace vistarel::exporting {

namespace {

using vector::DevicePoint;
using vector::ObjectKind;
using vector::VectorObject;

constexpr double kPointsPerUnit = 72.0 / 254.0;
constexpr int kPageHeight = 792;
constexpr const char* kTitle = "Grafik speichern (ESC zum Abbrechen)";

constexpr const char* kPrologue =
    "/ellidict 11 dict def\n"
    "ellidict /mtrx matrix put\n"
    "/rectdict 10 dict def\n"
    "rectdict /mtrx matrix put\n"
    "/fourpops { 4 {pop} repeat } def\n"
    "/elli{ellidict begin\n"
    "/penc exch def\n"
    "/penw exch def\n"
    "/winkel exch def\n"
    "neg exch neg\n"
    "/endangle exch def\n"
    "/startangle exch def\n"
    "/dy exch def\n"
    "/dx exch def\n"
    "/y exch def\n"
    "/x exch def\n"
    "/savematrix mtrx currentmatrix def\n"
    "x y translate\n"
    "penc setgray\n"
    "penw setlinewidth\n"
    "winkel neg rotate\n"
    "dx dy scale\n"
    "0 0 1 startangle endangle arc\n"
    "savematrix setmatrix\n"
    "end\n"
    "} def\n"
    "/rect{rectdict begin\n"
    "/penc exch def\n"
    "/penw exch def\n"
    "/winkel exch def\n"
    "/rad exch def\n"
    "/dy exch def\n"
    "/dx exch def\n"
    "/y exch def\n"
    "/x exch def\n"
    "/savematrix mtrx currentmatrix def\n"
    "x y translate\n"
    "penc setgray\n"
    "penw setlinewidth\n"
    "winkel neg rotate\n"
    "0 dy moveto\n"
    "dx dy dx 0 rad arcto fourpops dx 0 lineto\n"
    "dx dy neg 0 dy neg rad arcto fourpops 0 dy neg lineto\n"
    "dx neg dy neg dx neg 0 rad arcto fourpops dx neg 0 lineto\n"
    "dx neg dy 0 dy rad arcto fourpops 0 dy lineto\n"
    "savematrix setmatrix\n"
    "end\n"
    "} def\n"
    "1 setlinejoin\n"
    "1 setlinecap\n";

// The PostScript text. Numbers go through to_chars so that the user's locale never turns a
// decimal point into a comma; a value that is not finite would stop the interpreter and is
// written as 0.
class Text {
public:
    std::string s;
    Text& operator<<(const char* t) {
        s += t;
        return *this;
    }
    Text& operator<<(const std::string& t) {
        s += t;
        return *this;
    }
    Text& fixed(double v, int decimals) {
        if (!std::isfinite(v)) v = 0.0;
        char buf[400];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
        s.append(buf, r.ptr);
        return *this;
    }
    Text& f2(double v) { return fixed(v, 2); }
    Text& integer(long long v) {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        s.append(buf, r.ptr);
        return *this;
    }
};

int clampedCount(const VectorObject& o) {
    return std::clamp<int>(o.pointCount, 0, vector::kMaxPoints);
}

bool isFramed(ObjectKind k) { return k == ObjectKind::Rectangle || k == ObjectKind::Ellipse; }
bool isPointed(ObjectKind k) {
    return k == ObjectKind::Line || k == ObjectKind::Polyline || k == ObjectKind::FreeForm;
}

// Free-form samples in device units (drawing units x 10, truncated): the spline through all
// points with three or more, the two points themselves with two. The coefficients are built
// here for each object rather than taken over from whatever was drawn last.
std::vector<DevicePoint> freeFormSamples(const VectorObject& o) {
    const int n = clampedCount(o);
    std::vector<DevicePoint> out;
    if (n == 2) {
        for (int i = 0; i < 2; ++i) {
            const auto& p = o.points[static_cast<size_t>(i)];
            out.push_back({vector::truncateToInt(10.0 * p.x), vector::truncateToInt(10.0 * p.y)});
        }
    } else if (n >= 3) {
        vector::Spline spline;
        if (!vector::buildSpline(spline, n, o.points.data(), 1)) return out;
        out.resize(
            static_cast<size_t>((vector::kSplineStepsPerSegment + 1) * (vector::kMaxPoints - 1)));
        const int count = vector::sampleSpline(spline, 1, n, 0, vector::kSplineStepsPerSegment,
                                               10.0f, 10.0f, out);
        out.resize(static_cast<size_t>(std::max(count, 0)));
    }
    return out;
}

// The area the marks of the file cover, in drawing units: raised by every outline point plus
// half the pen (round caps and joins reach no further).
struct Marks {
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    void add(double x, double y, double reach) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        minX = std::min(minX, x - reach);
        minY = std::min(minY, y - reach);
        maxX = std::max(maxX, x + reach);
        maxY = std::max(maxY, y + reach);
    }
};

double halfPen(const VectorObject& o) {
    const double w = 0.1 * static_cast<double>(o.lineWidth);
    // A little more than half: zero-width lines are still a device pixel wide.
    return std::isfinite(w) ? std::fabs(w) / 2.0 + 0.5 : 0.5;
}

// The frame of a Rectangle or Ellipse reaches |dx cos| + |dy sin| (rectangle) or
// sqrt((dx cos)^2 + (dy sin)^2) (ellipse) from its centre, however it is rotated.
void addFramed(Marks& m, const VectorObject& o) {
    const double cx = o.points[0].x, cy = o.points[0].y;
    const double dx = std::fabs(double(o.points[1].x)), dy = std::fabs(double(o.points[1].y));
    const double t = double(o.rotation) * vector::kDegToRad;
    if (!std::isfinite(t)) return;
    const double c = std::fabs(std::cos(t)), s = std::fabs(std::sin(t));
    double ex, ey;
    if (o.objectKind() == ObjectKind::Rectangle) {
        ex = dx * c + dy * s;
        ey = dx * s + dy * c;
    } else {
        ex = std::hypot(dx * c, dy * s);
        ey = std::hypot(dx * s, dy * c);
    }
    const double r = halfPen(o);
    m.add(cx - ex, cy - ey, r);
    m.add(cx + ex, cy + ey, r);
}

void addDevice(Marks& m, std::span<const DevicePoint> pts, double reach) {
    for (const auto& p : pts) m.add(p.x * 0.1, p.y * 0.1, reach);
}

long long clampToLong(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<long long>(std::clamp(v, -1.0e9, 1.0e9));
}

// GDI-style anisotropic mapping of the drawing onto the preview: device units scaled into
// sixteenths of a preview pixel, then rasterised.
class PreviewBackend : public vector::RenderBackend {
public:
    PreviewBackend(vector::BitRasteriser& raster, double scaleX, double scaleY)
        : raster_(raster), sx_(scaleX), sy_(scaleY) {}
    void setStyle(const vector::RenderStyle& style) override { raster_.setStyle(style); }
    void polyline(std::span<const DevicePoint> p) override { raster_.polyline(map(p)); }
    void polygon(std::span<const DevicePoint> p) override { raster_.polygon(map(p)); }

private:
    std::vector<DevicePoint> map(std::span<const DevicePoint> p) const {
        std::vector<DevicePoint> out;
        out.reserve(p.size());
        for (const auto& d : p)
            out.push_back({vector::truncateToInt(d.x * sx_), vector::truncateToInt(d.y * sy_)});
        return out;
    }
    vector::BitRasteriser& raster_;
    double sx_, sy_;
};

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void appendPreviewTiff(std::vector<uint8_t>& out, const std::vector<uint8_t>& bits) {
    put16(out, 0x4949);
    put16(out, 42);
    put32(out, 8);
    struct Entry {
        uint16_t tag, type;
        uint32_t value;
    };
    constexpr uint16_t kShort = 3, kLong = 4;
    const Entry entries[] = {{255, kShort, 1},  {256, kShort, 256}, {257, kShort, 256},
                             {258, kShort, 1},  {259, kShort, 1},   {262, kShort, 1},
                             {273, kLong, 134}, {277, kShort, 1},   {278, kShort, 256},
                             {279, kLong, 8192}};
    put16(out, 10);
    for (const auto& e : entries) {
        put16(out, e.tag);
        put16(out, e.type);
        put32(out, 1);
        if (e.type == kShort) {
            put16(out, static_cast<uint16_t>(e.value));
            put16(out, 0);
        } else {
            put32(out, e.value);
        }
    }
    put32(out, 0);
    out.insert(out.end(), bits.begin(), bits.end());
}

// Control characters in the title comment would end the comment line early or confuse
// readers of the structuring comments.
std::string titleText(const std::string& path) {
    std::string t = path;
    for (char& c : t) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = '_';
    }
    return t;
}

void writePath(Text& ps, std::span<const DevicePoint> pts, bool firstTwice) {
    ps << "newpath ";
    ps.f2(pts[0].x * 0.1) << " ";
    ps.f2(pts[0].y * 0.1) << " moveto\n";
    for (size_t i = firstTwice ? 0 : 1; i < pts.size(); ++i) {
        ps.f2(pts[i].x * 0.1) << " ";
        ps.f2(pts[i].y * 0.1) << " lineto\n";
    }
}

void writeFloatPath(Text& ps, std::span<const vector::PointF> pts) {
    ps << "newpath ";
    ps.f2(pts[0].x) << " ";
    ps.f2(pts[0].y) << " moveto\n";
    for (size_t i = 1; i < pts.size(); ++i) {
        ps.f2(pts[i].x) << " ";
        ps.f2(pts[i].y) << " lineto\n";
    }
}

// The fill and stroke after a path. `procedureSetsGrey`: rect and elli already set the pen.
void writePaint(Text& ps, const VectorObject& o, double fillGrey, double penGrey,
                bool procedureSetsGrey) {
    if (o.filled != 0) {
        ps << "closepath gsave ";
        ps.f2(fillGrey) << " setgray fill grestore\n";
    }
    if (o.penStyle == 0) {
        if (procedureSetsGrey) {
            ps << "stroke\n";
        } else {
            ps.f2(penGrey) << " setgray stroke\n";
        }
    }
}

// Corner radius as the renderer draws it: never more than the shorter half side.
double clampedRadius(const VectorObject& o) {
    if (o.rounded == 0) return 0.0;
    const double m = std::min(o.points[1].x, o.points[1].y);
    const int r = std::isfinite(m) ? vector::truncateToInt(m) : 0;
    return std::max(0, std::min<int>(r, o.cornerRadius));
}

// The head of a contour writes the whole chain as one path.
void writeContour(Text& ps, const vector::Drawing& drawing, const VectorObject& o, double fillGrey,
                  double penGrey, Marks& marks) {
    std::vector<vector::Primitive> prims;
    vector::flattenObject(drawing, o, 8, true, prims);
    if (prims.empty() || prims[0].points.size() < 2) return;
    const auto& pts = prims[0].points;
    writePath(ps, pts, false);
    addDevice(marks, pts, halfPen(o));
    writePaint(ps, o, fillGrey, penGrey, false);
}

void writeRectangle(Text& ps, const VectorObject& o, double w, double fillGrey, double penGrey,
                    Marks& marks) {
    const double dx = o.points[1].x, dy = o.points[1].y;
    addFramed(marks, o);
    if (!(dx > 0.0) || !(dy > 0.0) || !std::isfinite(dx) || !std::isfinite(dy)) {
        // arcto refuses a side of length zero: write the corners as a path instead.
        const float fdx = o.points[1].x, fdy = o.points[1].y;
        const std::array<vector::PointF, 5> c{
            vector::toWorld(o, fdx, fdy), vector::toWorld(o, fdx, -fdy),
            vector::toWorld(o, -fdx, -fdy), vector::toWorld(o, -fdx, fdy),
            vector::toWorld(o, fdx, fdy)};
        writeFloatPath(ps, c);
        writePaint(ps, o, fillGrey, penGrey, false);
        return;
    }
    ps << "newpath ";
    for (double v : {double(o.points[0].x), double(o.points[0].y), dx, dy, clampedRadius(o),
                     double(o.rotation), w, penGrey})
        ps.f2(v) << " ";
    ps << "rect ";
    writePaint(ps, o, fillGrey, penGrey, true);
}

void writeObject(Text& ps, const vector::Drawing& drawing, const VectorObject& o, double w,
                 Marks& marks) {
    const double fillGrey = epsGrey(o.fillColour);
    const double penGrey = epsGrey(o.penColour);
    const int n = clampedCount(o);
    const auto kind = o.objectKind();

    if (o.prevLink != -1) return;  // later contour members: the first writes the contour
    if (o.nextLink != -1) {
        writeContour(ps, drawing, o, fillGrey, penGrey, marks);
        return;
    }
    switch (kind) {
        case ObjectKind::Line: {
            if (n < 2) return;
            ps << "newpath ";
            ps.f2(o.points[0].x) << " ";
            ps.f2(o.points[0].y) << " moveto ";
            ps.f2(o.points[1].x) << " ";
            ps.f2(o.points[1].y) << " lineto ";
            ps.f2(penGrey) << " setgray stroke\n";
            for (int i = 0; i < 2; ++i)
                marks.add(o.points[size_t(i)].x, o.points[size_t(i)].y, halfPen(o));
            return;
        }
        case ObjectKind::Polyline: {
            if (n < 1) return;
            writeFloatPath(ps, std::span<const vector::PointF>(o.points.data(), size_t(n)));
            for (int i = 0; i < n; ++i)
                marks.add(o.points[size_t(i)].x, o.points[size_t(i)].y, halfPen(o));
            writePaint(ps, o, fillGrey, penGrey, false);
            return;
        }
        case ObjectKind::Rectangle:
            writeRectangle(ps, o, w, fillGrey, penGrey, marks);
            return;
        case ObjectKind::Ellipse: {
            addFramed(marks, o);
            ps << "newpath ";
            for (double v : {double(o.points[0].x), double(o.points[0].y), double(o.points[1].x),
                             double(o.points[1].y), double(o.arcStart), double(o.arcEnd),
                             double(o.rotation), w, penGrey})
                ps.f2(v) << " ";
            ps << "elli ";
            writePaint(ps, o, fillGrey, penGrey, true);
            return;
        }
        case ObjectKind::FreeForm: {
            const auto samples = freeFormSamples(o);
            if (samples.empty()) return;
            writePath(ps, samples, true);
            addDevice(marks, samples, halfPen(o));
            writePaint(ps, o, fillGrey, penGrey, false);
            return;
        }
        default:
            return;
    }
}

// The extent the preview is stretched over: every point of a line, polyline or free form and
// every frame's centre plus its longer half side, each plus 5 units.
struct Extent {
    double maxX = 0.0, maxY = 0.0;
};

Extent previewExtent(const vector::Drawing& drawing) {
    Extent e;
    auto raise = [&](double x, double y) {
        if (std::isfinite(x)) e.maxX = std::max(e.maxX, x);
        if (std::isfinite(y)) e.maxY = std::max(e.maxY, y);
    };
    for (const auto& o : drawing.objects) {
        const auto kind = o.objectKind();
        if (isPointed(kind)) {
            for (int i = 0; i < clampedCount(o); ++i)
                raise(o.points[size_t(i)].x + 5.0, o.points[size_t(i)].y + 5.0);
        } else if (isFramed(kind)) {
            const double d = std::max(o.points[1].x, o.points[1].y);
            raise(o.points[0].x + d + 5.0, o.points[0].y + d + 5.0);
        }
    }
    return e;
}

// Every object in table order: drawn into the preview bits and written as PostScript, with
// a line width whenever it changes. Esc in the progress window ends the loop early (false).
bool writeObjects(const vector::Drawing& drawing, const Extent& extent,
                  common::ProgressScope& scope, Text& body, Marks& marks,
                  std::vector<uint8_t>& preview) {
    vector::BitRasteriser raster(preview.data(), kEpsPreviewSize, kEpsPreviewSize,
                                 kEpsPreviewSize / 8, false, 16.0, false);
    const double extX = std::trunc(extent.maxX) * 10.0, extY = std::trunc(extent.maxY) * 10.0;
    // An empty drawing, or one left of and above the origin, has no extent: the preview
    // stays white.
    const bool drawPreview = extX > 0.0 && extY > 0.0 && std::isfinite(extX) && std::isfinite(extY);
    PreviewBackend backend(raster, drawPreview ? 256.0 * 16.0 / extX : 0.0,
                           drawPreview ? 256.0 * 16.0 / extY : 0.0);
    vector::RenderSettings previewSettings;
    previewSettings.previewMode = true;

    double lastWidth = 4711.0;
    const int count = drawing.objectCount();
    for (int i = 0; i < count; ++i) {
        const auto& o = drawing.objectAt(i);
        if (drawPreview)
            vector::drawObject(backend, drawing, o, vector::kModeNormal, previewSettings);
        const double w = 0.1 * double(o.lineWidth);
        if (w != lastWidth) {
            body.f2(w) << " setlinewidth\n";
            lastWidth = w;
        }
        writeObject(body, drawing, o, w, marks);
        if (scope.poll((i + 1) * 100 / count)) return false;
    }
    return true;
}

struct BoundingBox {
    long long x1, y1, x2, y2;
};

// What the extent gives, widened to every mark with its pen; sx is the horizontal scale
// (aspect x points per unit).
BoundingBox boundingBox(const Extent& extent, const Marks& marks, double sx) {
    BoundingBox b;
    b.x1 = std::min(0LL, clampToLong(std::floor(marks.minX * sx)));
    b.x2 = clampToLong(std::round(extent.maxX * sx));
    b.x2 = std::max(b.x2, clampToLong(std::ceil(marks.maxX * sx)));
    b.y1 = clampToLong(std::round(kPageHeight - extent.maxY * kPointsPerUnit));
    b.y1 = std::min(b.y1, clampToLong(std::floor(kPageHeight - marks.maxY * kPointsPerUnit)));
    b.y2 = clampToLong(std::ceil(kPageHeight - marks.minY * kPointsPerUnit));
    b.y2 = std::max<long long>(kPageHeight, b.y2);
    return b;
}

// The structuring comments, the page mapping and the prologue.
Text headText(const std::string& path, const BoundingBox& box, double sx) {
    Text head;
    head << "%!PS-Adobe-2.0 EPSF-2.0\n"
         << "%%Creator: Vistarel\n"
         << "%%Title: " << titleText(path) << "\n"
         << "%%BoundingBox: ";
    head.integer(box.x1) << " ";
    head.integer(box.y1) << " ";
    head.integer(box.x2) << " ";
    head.integer(box.y2) << "\n";
    head << "0 ";
    head.integer(kPageHeight) << " translate\n";
    head.fixed(sx, 6) << " ";
    head.fixed(-kPointsPerUnit, 6) << " scale\n";
    head << kPrologue;
    return head;
}

// The DOS EPS binary header (offsets and lengths of the text and the preview), the text and
// the preview TIFF.
void assembleFile(const std::string& text, const std::vector<uint8_t>& preview,
                  std::vector<uint8_t>& out) {
    out.clear();
    out.reserve(kEpsHeaderSize + text.size() + kEpsPreviewTiffSize);
    const uint32_t length = static_cast<uint32_t>(text.size());
    out.push_back(0xC5);
    out.push_back(0xD0);
    out.push_back(0xD3);
    out.push_back(0xC6);
    put32(out, uint32_t(kEpsHeaderSize));
    put32(out, length);
    put32(out, 0);
    put32(out, 0);
    put32(out, uint32_t(kEpsHeaderSize) + length);
    put32(out, uint32_t(kEpsPreviewTiffSize));
    put16(out, 0xFFFF);
    out.insert(out.end(), text.begin(), text.end());
    appendPreviewTiff(out, preview);
}

}  // namespace

double epsAspect(const document::Picture& picture) {
    if (!picture.hasPicture) return 1.0;
    const auto h = document::readBitmapHeader(picture.bitmapInfo);
    if (h.xPixelsPerMetre <= 0 || h.yPixelsPerMetre <= 0) return 1.0;
    return double(h.yPixelsPerMetre) / double(h.xPixelsPerMetre);
}

double epsGrey(uint32_t colour) {
    const double r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    return std::min(1.0, (0.3 * r + 0.59 * g + 0.11 * b) / 255.0);
}

common::Outcome writeEps(const vector::Drawing& drawing, const document::Picture& picture,
                         const std::string& path, std::vector<uint8_t>& out,
                         common::Progress& progress) {
    return writeEpsBytes(drawing, epsAspect(picture), path, out, progress)
               ? common::Outcome::done()
               : common::Outcome::cancelled();
}

bool writeEpsBytes(const vector::Drawing& drawing, double aspect, const std::string& path,
                   std::vector<uint8_t>& out, common::Progress& progress) {
    common::ProgressScope scope(progress, kTitle);
    if (!(aspect > 0.0) || !std::isfinite(aspect)) aspect = 1.0;
    const Extent extent = previewExtent(drawing);
    std::vector<uint8_t> preview(size_t(kEpsPreviewSize) * (kEpsPreviewSize / 8), 0xFF);
    Text body;
    Marks marks;
    const bool complete = writeObjects(drawing, extent, scope, body, marks, preview);
    const double sx = aspect * kPointsPerUnit;
    const Text head = headText(path, boundingBox(extent, marks, sx), sx);
    assembleFile(head.s + body.s, preview, out);
    return complete;
}

}  // namespace vistarel::exporting
