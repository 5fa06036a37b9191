/*
 * Turns the drawing into page PostScript and works out its printed size. Field text becomes a
 * factor and an origin; drawingViewport combines these with the picture's size and the resolution
 * into whole device pixels; drawingPostScript then sends each object through vector::drawObject to
 * a backend that scales the points and appends paths to one string. The backend keeps the last
 * style set, which decides how later shapes are painted. drawingReach and printedSize give
 * millimetres and play no part in the viewport.
 */
#include "core/print/drawing_print.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/vector/render.h"

namespace vistarel::print {

namespace {

using vector::DevicePoint;
using vector::ObjectKind;

// Far beyond any page, well inside what an int64 and a PostScript real hold.
constexpr double kMaxViewport = 1.0e12;

// Cuts towards zero, so -2.7 gives -2. The clamp comes before the cast, because casting a double
// that int64_t cannot hold is undefined.
int64_t wide(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int64_t>(std::clamp(std::trunc(v), -kMaxViewport, kMaxViewport));
}

// to_chars ignores the locale, so the decimal separator stays the dot PostScript needs: 1.5 is
// written as 1.50.
void number(std::string& s, double v) {
    if (!std::isfinite(v)) v = 0.0;
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    s.append(buf, r.ptr);
}

// Red sits in the lowest byte: 0x0000FF gives 1.00 0.00 0.00.
void colour(std::string& s, uint32_t c) {
    for (int shift : {0, 8, 16}) {
        number(s, double((c >> shift) & 0xFF) / 255.0);
        s += ' ';
    }
    s += "setrgbcolor\n";
}

// Draws the primitives as PostScript paths through the viewport: device units (drawing units
// x 10) to page pixels.
class PostScriptBackend : public vector::RenderBackend {
public:
    // With areaX 640 and vx 1280 the scale is 0.2, so a device x of 100 lands 20 pixels right of
    // ox. The string and the viewport are held by reference and must outlive the backend.
    PostScriptBackend(std::string& out, const DrawingViewport& v)
        : out_(out),
          v_(v),
          sx_(double(v.vx) / (10.0 * v.areaX)),
          sy_(double(v.vy) / (10.0 * v.areaY)) {}
    void setStyle(const vector::RenderStyle& style) override {
        style_ = style;
        // A negative factor makes the scale negative, but a line width must not be.
        number(out_, std::fabs(double(style.penWidth) * sx_));
        out_ += " setlinewidth ";
        out_ += style.dotted ? "[3 3] 0 setdash\n" : "[] 0 setdash\n";
    }
    void polyline(std::span<const DevicePoint> p) override {
        if (style_.noPen || !path(p)) return;
        colour(out_, style_.penColour);
        out_ += "stroke\n";
    }
    void polygon(std::span<const DevicePoint> p) override {
        if (!path(p)) return;
        out_ += "closepath\n";
        if (style_.fill) {
            // fill uses up the current path; gsave and grestore keep it for the stroke below.
            out_ += "gsave ";
            colour(out_, style_.fillColour);
            out_ += "fill grestore\n";
        }
        if (!style_.noPen) {
            colour(out_, style_.penColour);
            out_ += "stroke\n";
        } else {
            // Without a pen no stroke consumes the path, so it is dropped here.
            out_ += "newpath\n";
        }
    }

private:
    bool path(std::span<const DevicePoint> p) {
        if (p.empty()) return false;
        out_ += "newpath\n";
        for (size_t i = 0; i < p.size(); ++i) {
            number(out_, double(v_.ox) + p[i].x * sx_);
            out_ += ' ';
            number(out_, double(v_.oy) + p[i].y * sy_);
            // A single point still leaves a dot with the round cap.
            out_ += i == 0 ? (p.size() == 1 ? " moveto 0 0 rlineto\n" : " moveto\n") : " lineto\n";
        }
        return true;
    }
    std::string& out_;
    const DrawingViewport& v_;
    double sx_, sy_;
    vector::RenderStyle style_;
};

}  // namespace

DrawingReach drawingReach(const vector::Drawing& drawing) {
    DrawingReach r;
    auto raise = [&r](double x, double y) {
        if (std::isfinite(x)) r.maxX = std::max(r.maxX, x);
        if (std::isfinite(y)) r.maxY = std::max(r.maxY, y);
    };
    for (const auto& o : drawing.objects) {
        switch (o.objectKind()) {
            case ObjectKind::Line:
            case ObjectKind::Polyline:
            case ObjectKind::FreeForm: {
                const int n = std::clamp<int>(o.pointCount, 0, vector::kMaxPoints);
                for (int i = 0; i < n; ++i) raise(o.points[size_t(i)].x, o.points[size_t(i)].y);
                break;
            }
            case ObjectKind::Rectangle:
            case ObjectKind::Ellipse: {
                // points[1] holds the half extents: centre (100, 50) with 30 and 20 raises the
                // reach to (130, 80).
                const double h = std::max(o.points[1].x, o.points[1].y);
                raise(o.points[0].x + h, o.points[0].y + h);
                break;
            }
            default:
                break;
        }
    }
    return r;
}

double resolutionRatio(const document::Picture& picture) {
    if (!picture.hasPicture) return 1.0;
    const auto h = document::readBitmapHeader(picture.bitmapInfo);
    if (h.xPixelsPerMetre <= 0 || h.yPixelsPerMetre <= 0) return 1.0;
    return double(h.yPixelsPerMetre) / double(h.xPixelsPerMetre);
}

// Parsing stops at the first character that does not fit, so "1,5" reads 1. Leading blanks count
// towards the 8 characters.
double readFactor(const std::string& field) {
    const std::string s = field.substr(0, 8);
    size_t at = s.find_first_not_of(" \t");
    if (at == std::string::npos) return 0.0;
    if (s[at] == '+') ++at;  // from_chars takes no plus sign
    double v = 0.0;
    const auto r = std::from_chars(s.data() + at, s.data() + s.size(), v);
    if (r.ec != std::errc() || !std::isfinite(v)) return 0.0;
    return v;
}

// Eight characters hold at most 99999999, so v cannot overflow.
int64_t readOriginMm(const std::string& field) {
    const std::string s = field.substr(0, 8);
    size_t at = s.find_first_not_of(" \t");
    if (at == std::string::npos) return 0;
    bool negative = false;
    if (s[at] == '-' || s[at] == '+') negative = s[at++] == '-';
    int64_t v = 0;
    for (; at < s.size() && s[at] >= '0' && s[at] <= '9'; ++at) v = v * 10 + (s[at] - '0');
    return negative ? -v : v;
}

PrintedSize printedSize(const DrawingReach& reach, double factor, double ratio) {
    return {0.1 * ratio * reach.maxX * factor, 0.1 * reach.maxY * factor};
}

DrawingViewport drawingViewport(const document::Picture& picture, double factor, int64_t originXmm,
                                int64_t originYmm, Resolution r) {
    DrawingViewport v;
    const double ratio = resolutionRatio(picture);
    const double w = picture.width(), h = picture.height();
    // Kept at 1 or more because the backend divides by the area.
    v.areaX = std::max(w, 1.0);
    v.areaY = std::max(h, 1.0);
    if (!std::isfinite(factor)) factor = 0.0;
    v.ox = wide(double(originXmm) * r.x / 25.4);
    v.oy = wide(double(originYmm) * r.y / 25.4);
    // Truncated twice: width 640, ratio 1 and factor 1.5 give 960 tenths of a millimetre, which at
    // 300 dpi is 1133.86, so vx is 1133.
    v.vx = wide(double(wide(ratio * w * factor)) * r.x / 254.0);
    v.vy = wide(double(wide(h * factor)) * r.y / 254.0);
    return v;
}

std::string drawingPostScript(const vector::Drawing& drawing, const DrawingViewport& viewport) {
    std::string s;
    if (viewport.vx == 0 || viewport.vy == 0) return s;
    // The round caps make a zero-length line show as a dot.
    s += "gsave 1 setlinejoin 1 setlinecap\n";
    PostScriptBackend backend(s, viewport);
    vector::RenderSettings preview;
    preview.previewMode = true;
    for (const auto& o : drawing.objects)
        vector::drawObject(backend, drawing, o, vector::kModeNormal, preview);
    s += "grestore\n";
    return s;
}

}  // namespace vistarel::print
