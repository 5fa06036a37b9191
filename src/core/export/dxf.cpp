/*
 * Writes the drawing as DXF text: the extents in a header, then a POLYLINE or POINT for each
 * object that has points. All objects are flattened first and kept, because both the header and
 * the y flip in writeVertex need the extents of the whole drawing. Group codes and values
 * alternate line by line, so each code sent through Lines must be followed by its value.
 */
#include "core/export/dxf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "core/common/messages.h"
#include "core/vector/render.h"

namespace vistarel::exporting {

namespace {

using vector::DevicePoint;

// Ends each item with CR LF and returns itself, so a code and its value can be chained.
class Lines {
public:
    explicit Lines(std::vector<uint8_t>& out) : out_(out) {}
    Lines& text(std::string_view t) {
        out_.insert(out_.end(), t.begin(), t.end());
        out_.push_back('\r');
        out_.push_back('\n');
        return *this;
    }
    // Six decimals with a point whatever the locale; a value that is not finite would make
    // the file unreadable and is written as 0.
    Lines& number(double v) {
        if (!std::isfinite(v)) v = 0.0;
        if (v == 0.0) v = 0.0;  // no "-0.000000"
        // The largest double has 309 digits before the point; with sign, point and six decimals
        // that is 317 characters, so the conversion always fits.
        char buf[400];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
        return text(std::string_view(buf, size_t(r.ptr - buf)));
    }
    Lines& pairs(std::initializer_list<std::string_view> items) {
        for (auto t : items) text(t);
        return *this;
    }

private:
    std::vector<uint8_t>& out_;
};

// Extents over every flattened point. A drawing without points keeps the old start values
// (minimum 32000, maximum 0), which readers have always been given for an empty drawing.
struct Extents {
    bool any = false;
    // 64 bits keep maxY - minY from overflowing when points lie far apart.
    int64_t minX = 32000, minY = 32000, maxX = 0, maxY = 0;
    void add(const DevicePoint& p) {
        // The first point replaces the start values; otherwise a drawing from x -50 to -10 would
        // report a maximum of 0.
        if (!any) {
            minX = maxX = p.x;
            minY = maxY = p.y;
            any = true;
            return;
        }
        minX = std::min<int64_t>(minX, p.x);
        minY = std::min<int64_t>(minY, p.y);
        maxX = std::max<int64_t>(maxX, p.x);
        maxY = std::max<int64_t>(maxY, p.y);
    }
};

// DXF y points upwards, so y is measured from the lowest point on the page: with maxY 500, a point
// at 100 is written as 400 units. maxY must already cover every object.
void writeVertex(Lines& dxf, const char* entity, const DevicePoint& p, int64_t maxY) {
    dxf.pairs({"0", entity, "8", "0", "10"});
    dxf.number(double(p.x) * kDxfUnit);
    dxf.text("20");
    dxf.number(double(maxY - p.y) * kDxfUnit);
}

}  // namespace

common::Outcome writeDxf(const vector::Drawing& drawing, const document::Picture&,
                         const std::string&, std::vector<uint8_t>& out,
                         common::Progress& progress) {
    common::ProgressScope scope(progress, msg::kStatusSaveDrawing);
    out.clear();
    const int count = drawing.objectCount();
    // Every object is flattened once; the extents need all points before the first entity.
    std::vector<std::vector<DevicePoint>> outlines;
    outlines.reserve(size_t(count));
    Extents e;
    for (int i = 0; i < count; ++i) {
        outlines.push_back(vector::outlinePoints(drawing, drawing.objectAt(i), 1.0));
        for (const auto& p : outlines.back()) e.add(p);
    }

    Lines dxf(out);
    dxf.pairs({"0", "SECTION", "2", "HEADER", "9", "$EXTMIN", "10"});
    dxf.number(double(e.minX) * kDxfUnit);
    // After the flip the lowest point has y 0, so the minimum is 0 and the maximum is the
    // drawing's height.
    dxf.text("20").number(0.0);
    dxf.pairs({"9", "$EXTMAX", "10"});
    dxf.number(double(e.maxX) * kDxfUnit);
    dxf.text("20").number(double(e.maxY - e.minY) * kDxfUnit);
    dxf.pairs({"0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"});

    for (int i = 0; i < count; ++i) {
        const auto& pts = outlines[size_t(i)];
        if (pts.size() == 1) {
            writeVertex(dxf, "POINT", pts[0], e.maxY);
        } else if (pts.size() > 1) {
            const double lw = drawing.objectAt(i).lineWidth;
            // Written as both start width (40) and end width (41); a negative or non-finite line
            // width becomes 0.
            const double width = std::isfinite(lw) ? std::max(0.0, lw * kDxfWidthUnit) : 0.0;
            dxf.pairs({"0", "POLYLINE", "8", "0", "40"});
            // Code 66 announces that vertices follow, and SEQEND has to close them.
            dxf.number(width).text("41").number(width).pairs({"66", "1"});
            for (const auto& p : pts) writeVertex(dxf, "VERTEX", p, e.maxY);
            dxf.pairs({"0", "SEQEND"});
        }
        // Esc leaves `out` without its closing sections, so the caller must discard the bytes on a
        // cancel.
        if (scope.poll((i + 1) * 100 / count)) return common::Outcome::cancelled();
    }
    dxf.pairs({"0", "ENDSEC", "0", "EOF"});
    return common::Outcome::done();
}

}  // namespace vistarel::exporting
