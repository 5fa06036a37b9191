/*
 * Turns a drawing into an SVG text by replaying each object through the drawing renderer into a
 * recording backend and writing the recorded polylines and polygons as elements. Each object is
 * rendered twice: drawingPage first measures the primitives to fix the page, then writeSvgBytes
 * renders them again and writes them after the head. Both passes share primitivesOf,
 * drawsSomething and penWidthOf, so the page is measured on exactly what gets written. Coordinates
 * stay integers in tenths of a drawing unit until Text prints them. The head leaves an outer group
 * open, which writeSvgBytes has to close.
 */
#include "core/export/svg.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/common/file_io.h"
#include "core/export/eps.h"
#include "core/vector/render.h"

namespace vistarel::exporting {

namespace {

using vector::DevicePoint;
using vector::RenderStyle;

constexpr const char* kTitle = "Grafik speichern (ESC zum Abbrechen)";
// What lies beyond the rightmost and lowest point, as in the EPS export's extent.
constexpr int64_t kMargin = 50;

// One object's primitives as the preview draws them: real pens and fills, every point where
// it is (no end point moved for a screen that leaves it out).
vector::RecordingBackend primitivesOf(const vector::Drawing& drawing,
                                      const vector::VectorObject& o) {
    vector::RenderSettings rs;
    rs.previewMode = true;
    rs.shiftEnds = false;
    vector::RecordingBackend rec;
    vector::drawObject(rec, drawing, o, vector::kModeNormal, rs);
    return rec;
}

// Without a pen the width is 0 and the outline adds nothing to the page. Otherwise kThinnestPen is
// the lower limit, so a zero-width pen still gives a visible stroke.
int64_t penWidthOf(const RenderStyle& s) {
    return s.noPen ? 0 : std::max<int64_t>(s.penWidth, kThinnestPen);
}

// Decides both what counts towards the page and what is written. A fill counts for polygons only,
// matching writeElement, so an open polyline without a pen is dropped even if its style has a
// fill.
bool drawsSomething(const vector::RecordingBackend::Call& c) {
    if (c.primitive.points.size() < 2) return false;  // a single point draws nothing
    return !c.style.noPen || (c.primitive.polygon && c.style.fill);
}

// Integer division truncates towards zero, so negative values are rounded on their magnitude: 13
// gives 10, while -13 gives -((13 + 9) / 10 * 10) = -20. ceilTo10 mirrors this, so 13 gives 20.
int64_t floorTo10(int64_t v) { return v >= 0 ? v / 10 * 10 : -((-v + 9) / 10 * 10); }
int64_t ceilTo10(int64_t v) { return -floorTo10(-v); }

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
    // Device units as drawing units: one decimal, exact, whatever the locale.
    Text& units(int64_t v) {
        // The sign is written separately because -5 has an integer part of 0 and must become -0.5.
        // Negating as unsigned also keeps the lowest int64_t value defined. 1234 becomes 123.4 and
        // 1230 becomes 123.
        if (v < 0) s += '-';
        const uint64_t a = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
        integer(a / 10);
        if (a % 10 != 0) {
            s += '.';
            s += char('0' + a % 10);
        }
        return *this;
    }
    Text& integer(uint64_t v) {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        s.append(buf, r.ptr);
        return *this;
    }
    // At most four decimals, trailing zeros dropped.
    Text& decimal(double v) {
        // Infinity or NaN would be printed as a word, which is not an SVG number.
        if (!std::isfinite(v)) v = 0.0;
        char buf[400];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
        std::string t(buf, r.ptr);
        while (!t.empty() && t.back() == '0') t.pop_back();
        // Four decimals are always printed, so the zero stripping stops at the point at the latest
        // and the zeros of the integer part survive: 210.0000 becomes 210. and then 210.
        if (!t.empty() && t.back() == '.') t.pop_back();
        s += t;
        return *this;
    }
    Text& colour(uint32_t c) {
        static const char kHex[] = "0123456789abcdef";
        s += '#';
        // Red sits in the lowest byte, so the bytes are taken from the bottom up: 0x000080FF
        // becomes #ff8000.
        for (int shift : {0, 8, 16}) {
            const unsigned byte = (c >> shift) & 0xFF;
            s += kHex[byte >> 4];
            s += kHex[byte & 15];
        }
        return *this;
    }
};

void writeElement(Text& svg, const vector::RecordingBackend::Call& c) {
    const RenderStyle& st = c.style;
    const bool polygon = c.primitive.polygon;
    svg << (polygon ? "<polygon" : "<polyline");
    // SVG would also fill an open polyline, so only polygons get a fill. Elements without one
    // inherit fill none from the outer group; without that default SVG paints them black.
    if (polygon && st.fill) {
        svg << " fill=\"";
        svg.colour(st.fillColour) << "\" fill-rule=\"nonzero\"";
    }
    if (!st.noPen) {
        const int64_t w = penWidthOf(st);
        svg << " stroke=\"";
        svg.colour(st.penColour) << "\" stroke-width=\"";
        svg.units(w) << "\"";
        // The preview's dotted pen: dots one pen width long, two widths apart, with round ends.
        if (st.dotted) {
            // Both lengths scale with the pen. The round caps add half a width at each end, so a
            // width of 10 gives dash 1 and gap 2, seen as a mark 2 long with 1 clear.
            svg << " stroke-dasharray=\"";
            svg.units(w) << " ";
            svg.units(2 * w) << "\"";
        }
    }
    svg << " points=\"";
    bool first = true;
    for (const DevicePoint& p : c.primitive.points) {
        if (!first) svg << " ";
        first = false;
        svg.units(p.x) << ",";
        svg.units(p.y);
    }
    svg << "\"/>\n";
}

// The size in millimetres and the viewBox in drawing units may differ in proportion;
// preserveAspectRatio none lets the viewer stretch one onto the other instead of adding borders.
// The last group opened here carries the defaults that writeElement relies on.
Text headText(const DrawingPage& page, const std::string& title) {
    Text svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";
    svg.decimal(page.widthMm()) << "mm\" height=\"";
    svg.decimal(page.heightMm()) << "mm\" viewBox=\"";
    svg.units(page.left) << " ";
    svg.units(page.top) << " ";
    svg.units(page.right - page.left) << " ";
    svg.units(page.bottom - page.top) << "\" preserveAspectRatio=\"none\">\n";
    svg << "<title>" << xmlText(title) << "</title>\n"
        << "<desc>Vistarel</desc>\n"
        << "<g fill=\"none\" stroke=\"none\" stroke-linecap=\"round\" "
           "stroke-linejoin=\"round\">\n";
    return svg;
}

// Appends one code point as UTF-8.
void appendUtf8(std::string& out, uint32_t cp) {
    // The last branch takes whatever is left, so the caller must pass at most 0x10FFFF. xmlText
    // does, replacing everything it does not allow with U+FFFD.
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The code point starting at text[i] and its length in bytes; 0xFFFFFFFF with length 1 for a
// byte that does not start a well-formed UTF-8 sequence (overlong forms and surrogates too).
std::pair<uint32_t, size_t> decodeUtf8(const std::string& text, size_t i) {
    constexpr uint32_t kBad = 0xFFFFFFFFu;
    const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned c = b(i);
    if (c < 0x80) return {c, 1};
    size_t n;
    uint32_t cp, min;
    if ((c & 0xE0) == 0xC0) {
        n = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return {kBad, 1};
    }
    // Must come before the loop, which reads the continuation bytes without checking the end of
    // the text.
    if (i + n > text.size()) return {kBad, 1};
    // Each continuation byte adds six bits: E2 82 AC starts with 0x02, becomes 0x82 and ends as
    // 0x20AC.
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return {kBad, 1};
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // min rejects overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte sequence must
    // reach.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {kBad, 1};
    return {cp, n};
}

}  // namespace

// A malformed byte comes back as 0xFFFFFFFF, fails every allowed range and becomes U+FFFD. Only
// that one byte is skipped, so decoding resumes at the next: E2 82 followed by A gives two
// replacement characters and then A.
std::string xmlText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto [cp, n] = decodeUtf8(text, i);
        i += n;
        switch (cp) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default: {
                // XML 1.0 has no place for other control characters, nor for U+FFFE/U+FFFF.
                const bool allowed = cp == 0x09 || cp == 0x0A || cp == 0x0D ||
                                     (cp >= 0x20 && cp < 0xD800) || (cp >= 0xE000 && cp < 0xFFFE) ||
                                     (cp >= 0x10000 && cp <= 0x10FFFF);
                appendUtf8(out, allowed ? cp : 0xFFFDu);
            }
        }
    }
    return out;
}

DrawingPage drawingPage(const vector::Drawing& drawing, double aspect) {
    DrawingPage page;
    page.aspect = aspect > 0.0 && std::isfinite(aspect) ? aspect : 1.0;
    // Starting from zero keeps the origin on the page: left and top are never positive, right and
    // bottom never negative.
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    for (const auto& o : drawing.objects) {
        const auto rec = primitivesOf(drawing, o);
        for (const auto& c : rec.calls) {
            if (!drawsSomething(c)) continue;
            // Rounded up so that an odd width is covered: 7 gives 4.
            const int64_t half = (penWidthOf(c.style) + 1) / 2;
            const int64_t beyond = std::max(kMargin, half);
            for (const auto& p : c.primitive.points) {
                left = std::min(left, int64_t(p.x) - half);
                top = std::min(top, int64_t(p.y) - half);
                right = std::max(right, int64_t(p.x) + beyond);
                bottom = std::max(bottom, int64_t(p.y) + beyond);
            }
        }
    }
    // Rounding outwards to tens makes the viewBox whole drawing units. The minimum of 10 keeps an
    // empty drawing from getting a zero-sized viewBox, which would disable rendering; it becomes 0
    // 0 1 1.
    page.left = floorTo10(left);
    page.top = floorTo10(top);
    page.right = std::max(ceilTo10(right), page.left + 10);
    page.bottom = std::max(ceilTo10(bottom), page.top + 10);
    return page;
}

common::Outcome writeSvg(const vector::Drawing& drawing, const document::Picture& picture,
                         const std::string& path, std::vector<uint8_t>& out,
                         common::Progress& progress) {
    return writeSvgBytes(drawing, epsAspect(picture), path, out, progress)
               ? common::Outcome::done()
               : common::Outcome::cancelled();
}

bool writeSvgBytes(const vector::Drawing& drawing, double aspect, const std::string& path,
                   std::vector<uint8_t>& out, common::Progress& progress) {
    common::ProgressScope scope(progress, kTitle);
    // The file's name only: a folder in a file handed on would tell where it was made.
    Text svg = headText(drawingPage(drawing, aspect), common::fileTitleOf(path));
    int openGroup = 0;  // the group whose <g> is open, 0 for none
    const int count = drawing.objectCount();
    bool complete = true;
    for (int i = 0; i < count; ++i) {
        const auto& o = drawing.objectAt(i);
        // Groups follow table order, so only neighbouring objects share an element; a group
        // interrupted by other objects is written as several.
        if (o.group != openGroup) {
            if (openGroup != 0) svg << "</g>\n";
            if (o.group != 0) svg << "<g>\n";
            openGroup = o.group;
        }
        // calls is a member of the returned temporary, which the loop therefore keeps alive.
        // Reaching it through a function that returns a reference would not extend that lifetime.
        for (const auto& c : primitivesOf(drawing, o).calls)
            if (drawsSomething(c)) writeElement(svg, c);
        if (scope.poll((i + 1) * 100 / count)) {
            complete = false;
            break;
        }
    }
    // Also runs after a cancel, so the shorter text is still well-formed; its page is that of the
    // full drawing.
    if (openGroup != 0) svg << "</g>\n";
    svg << "</g>\n</svg>\n";
    out.assign(svg.s.begin(), svg.s.end());
    return complete;
}

}  // namespace vistarel::exporting
