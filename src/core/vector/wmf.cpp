/*
 * Writes the drawing as a placeable Windows metafile and turns such a file, or a plain one, back
 * into drawing objects. Writing plays the objects into a recording backend first, because the unit
 * can be chosen only once the largest coordinate is known; the headers are filled in last, from
 * totals the RecordWriter gathered. Reading walks the records once and keeps the selected pen,
 * brush and window mapping in an ImportState, so a shape's look and position depend on the records
 * before it. Decoded objects collect in a separate list, and appendImported moves them into the
 * drawing only after its checks for room and validity.
 */
#include "core/vector/wmf.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/common/endian.h"
#include "core/vector/render.h"
#include "core/vector/validate.h"
#include "core/vector/vmg.h"

namespace vistarel::vector {

using common::Outcome;
using common::Reason;

namespace {

// Record function numbers.
constexpr uint16_t kEof = 0x0000;
constexpr uint16_t kSetBkMode = 0x0102;
constexpr uint16_t kSetMapMode = 0x0103;
constexpr uint16_t kSetPolyFillMode = 0x0106;
constexpr uint16_t kSetWindowOrg = 0x020B;
constexpr uint16_t kSetWindowExt = 0x020C;
constexpr uint16_t kSelectObject = 0x012D;
constexpr uint16_t kDeleteObject = 0x01F0;
constexpr uint16_t kCreatePenIndirect = 0x02FA;
constexpr uint16_t kCreateBrushIndirect = 0x02FC;
constexpr uint16_t kCreateFontIndirect = 0x02FB;
constexpr uint16_t kCreatePalette = 0x00F7;
constexpr uint16_t kCreateRegion = 0x06FF;
constexpr uint16_t kCreatePatternBrush = 0x01F9;
constexpr uint16_t kDibCreatePatternBrush = 0x0142;
constexpr uint16_t kPolygon = 0x0324;
constexpr uint16_t kPolyline = 0x0325;
constexpr uint16_t kRectangle = 0x041B;
constexpr uint16_t kEllipse = 0x0418;

constexpr uint16_t kPenSolid = 0, kPenDot = 2, kPenNull = 5;
constexpr uint16_t kBrushSolid = 0, kBrushNull = 1;
// The limit is used for both signs, so the writer's coordinates stay within -32767 to 32767.
constexpr int16_t kMaxWmfCoordinate = 32767;
// The drawing units in an inch: one unit is a tenth of a millimetre.
constexpr double kDrawingUnitsPerInch = 254.0;

// ---- writing ------------------------------------------------------------------------------

class RecordWriter {
public:
    // Each value is cut to its low 16 bits, which keeps negative numbers intact as two's
    // complement; a 32-bit colour has to be split into two words by the caller.
    void record(uint16_t function, std::initializer_list<int> params) {
        begin(function, params.size());
        for (int p : params) word(static_cast<uint16_t>(p));
    }
    // The size counts words and includes the three words written here. The caller must then write
    // exactly paramWords words, since nothing checks it and a reader finds the next record by this
    // size. A polyline of 2 points has 5 parameter words, so its size is 8 words, or 16 bytes.
    void begin(uint16_t function, size_t paramWords) {
        const uint32_t size = static_cast<uint32_t>(3 + paramWords);
        maxRecord_ = std::max(maxRecord_, size);
        word(static_cast<uint16_t>(size & 0xFFFF));
        word(static_cast<uint16_t>(size >> 16));
        word(function);
    }
    void word(uint16_t w) {
        bytes_.push_back(static_cast<uint8_t>(w));
        bytes_.push_back(static_cast<uint8_t>(w >> 8));
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    uint32_t maxRecord() const { return maxRecord_; }

private:
    std::vector<uint8_t> bytes_;
    uint32_t maxRecord_ = 0;
};

bool usable(double v) { return std::isfinite(v); }

}  // namespace

WmfPage wmfPageOf(const document::Picture& picture) {
    WmfPage page;
    if (!picture.hasPicture) return page;
    page.width = picture.width();
    page.height = picture.height();
    const auto hdr = document::readBitmapHeader(picture.bitmapInfo);
    // Both resolutions must be positive, which also rules out a division by zero. With 4000 pixels
    // per metre across and 2000 down, aspectX is 0.5 and every x is halved.
    if (hdr.xPixelsPerMetre > 0 && hdr.yPixelsPerMetre > 0)
        page.aspectX = double(hdr.yPixelsPerMetre) / double(hdr.xPixelsPerMetre);
    return page;
}

// The test rounds the way writeWmf rounds its coordinates, so a value accepted here cannot exceed
// the limit when written. A reach of 40000 fails with 1 and passes with 2 as 20000; beyond about
// 83 million even 2540 is not enough.
int wmfDivisorFor(double maxAbsDevice) {
    static constexpr std::array<int, 12> kDivisors{1,   2,   4,   5,   10,   20,
                                                   127, 254, 508, 635, 1270, 2540};
    if (!usable(maxAbsDevice)) return 0;
    for (int k : kDivisors)
        if (std::round(std::fabs(maxAbsDevice) / k) <= kMaxWmfCoordinate) return k;
    return 0;
}

// Works in two passes over the recorded calls: the first finds the extent and the largest
// coordinate, the second writes records with the divisor k that follows from them.
bool writeWmf(const Drawing& drawing, const WmfPage& page, std::vector<uint8_t>& out) {
    out.clear();
    RecordingBackend rec;
    RenderSettings rs;
    rs.previewMode = true;
    rs.shiftEnds = false;  // points exactly where they are, so a reader gets them back
    for (const auto& o : drawing.objects) drawObject(rec, drawing, o, kModeNormal, rs);

    const double ax = usable(page.aspectX) && page.aspectX > 0 ? page.aspectX : 1.0;
    // The page is given in drawing units while the recorded points are already in hundredths of a
    // millimetre, so only the page is multiplied by 10. The aspect applies to x alone.
    double width = page.width > 0 && usable(page.width) ? page.width * 10.0 * ax : 0.0;
    double height = page.height > 0 && usable(page.height) ? page.height * 10.0 : 0.0;
    // One missing dimension is enough to have both measured; a dimension that was given then
    // serves as the lower bound for its axis.
    const bool ownExtent = width <= 0 || height <= 0;
    double maxAbs = 0.0;
    for (const auto& c : rec.calls)
        for (const auto& p : c.primitive.points) {
            const double x = p.x * ax, y = p.y;
            maxAbs = std::max({maxAbs, std::fabs(x), std::fabs(y)});
            if (ownExtent) {
                width = std::max(width, x);
                height = std::max(height, y);
            }
        }
    if (ownExtent) {
        // An empty drawing, or one lying wholly at negative coordinates, would otherwise leave an
        // extent of 0.
        width = std::max(width, 1.0);
        height = std::max(height, 1.0);
    }
    // The page size is written as 16-bit words too, so it takes part in the choice of the divisor
    // even when the outlines are much smaller.
    maxAbs = std::max({maxAbs, width, height});
    const int k = wmfDivisorFor(maxAbs);
    if (k == 0) return false;
    auto unit = [k](double v) { return static_cast<int>(std::lround(v / k)); };
    // A small page can round to 0 under a large divisor, for example 50 / 127, and a window extent
    // of 0 gives no usable mapping.
    const int right = std::max(1, unit(width));
    const int bottom = std::max(1, unit(height));

    RecordWriter w;
    w.record(kSetMapMode, {8});  // MM_ANISOTROPIC
    w.record(kSetWindowOrg, {0, 0});
    // Window records carry y before x, so the height comes first; decodeWmf reads them in the same
    // order.
    w.record(kSetWindowExt, {bottom, right});
    w.record(kSetBkMode, {1});        // transparent
    w.record(kSetPolyFillMode, {2});  // winding
    // Pen and brush pairs alternate between slots 0-1 and 2-3: the new pair is made and
    // selected before the old one is deleted, so a selected object is never deleted.
    bool haveStyle = false;
    RenderStyle current;
    // Starting at 1 makes the first pair 0. Creating records take the first free slot, so the
    // first pen and brush land in 0 and 1 and the second in 2 and 3; deleting 0 and 1 then frees
    // them for the third pair. The slot numbers below rely on this and on the pen being created
    // before the brush.
    int pair = 1;
    int slots = 0;
    for (const auto& c : rec.calls) {
        const auto& pts = c.primitive.points;
        if (pts.size() < 2) continue;  // a single point draws nothing
        if (!haveStyle || !(c.style == current)) {
            const int next = 1 - pair;
            const auto& s = c.style;
            // The pen width played no part in choosing k, so it needs its own clamp to fit the
            // word.
            const int penWidth = std::clamp(unit(s.penWidth), 0, int{kMaxWmfCoordinate});
            // A missing pen takes precedence over a dotted one.
            const uint16_t penStyle = s.noPen ? kPenNull : s.dotted ? kPenDot : kPenSolid;
            // The parameters are style, width, an unused second width of 0, and the colour as its
            // low word followed by its high byte.
            w.record(kCreatePenIndirect, {penStyle, penWidth, 0, int(s.penColour & 0xFFFF),
                                          int((s.penColour >> 16) & 0xFF)});
            const uint32_t brushColour = s.fill ? (s.fillColour & 0x00FFFFFFu) : 0;
            w.record(kCreateBrushIndirect, {s.fill ? kBrushSolid : kBrushNull,
                                            int(brushColour & 0xFFFF), int(brushColour >> 16), 0});
            w.record(kSelectObject, {2 * next});
            w.record(kSelectObject, {2 * next + 1});
            if (haveStyle) {
                w.record(kDeleteObject, {2 * pair});
                w.record(kDeleteObject, {2 * pair + 1});
            }
            // The header's slot count must cover the highest slot used: 0 when nothing was drawn,
            // 2 with a single style, 4 as soon as the style changes.
            slots = std::max(slots, 2 * next + 2);
            pair = next;
            current = c.style;
            haveStyle = true;
        }
        // The parameters are the point count followed by x and y for each point, here with x
        // first, unlike the window records.
        w.begin(c.primitive.polygon ? kPolygon : kPolyline, 1 + 2 * pts.size());
        w.word(static_cast<uint16_t>(pts.size()));
        for (const auto& p : pts) {
            w.word(static_cast<uint16_t>(unit(p.x * ax)));
            w.word(static_cast<uint16_t>(unit(double(p.y))));
        }
    }
    w.record(kEof, {});

    const auto& records = w.bytes();
    // The size counts the standard header and all records but not the placeable header in front of
    // them.
    const size_t totalWords = (kMetaHeaderSize + records.size()) / 2;
    if (totalWords > 0xFFFFFFFFu) return false;
    out.resize(kPlaceableHeaderSize + kMetaHeaderSize);
    uint8_t* p = out.data();
    common::putLE32(p, kPlaceableKey);
    common::putLE16(p + 4, 0);
    common::putLE16(p + 6, 0);
    common::putLE16(p + 8, 0);
    // Left and top are 0 and these two repeat the window extent, so the bounding box and the
    // window describe the same area.
    common::putLE16(p + 10, static_cast<uint16_t>(right));
    common::putLE16(p + 12, static_cast<uint16_t>(bottom));
    // The division leaves no remainder because every k is a divisor of 2540; k = 4 gives 635 units
    // per inch.
    common::putLE16(p + 14, static_cast<uint16_t>(2540 / k));
    common::putLE32(p + 16, 0);
    uint16_t sum = 0;
    // The checksum is the XOR of the ten words before it, so all of those fields must be in place
    // by now.
    for (size_t i = 0; i < 20; i += 2) sum ^= common::getLE16(p + i);
    common::putLE16(p + 20, sum);
    uint8_t* h = p + kPlaceableHeaderSize;
    common::putLE16(h, 1);           // memory metafile
    common::putLE16(h + 2, 9);       // header words
    common::putLE16(h + 4, 0x0300);  // version
    common::putLE32(h + 6, static_cast<uint32_t>(totalWords));
    common::putLE16(h + 10, static_cast<uint16_t>(slots));
    common::putLE32(h + 12, w.maxRecord());
    common::putLE16(h + 16, 0);
    out.insert(out.end(), records.begin(), records.end());
    return true;
}

// ---- reading ------------------------------------------------------------------------------

namespace {

// One entry of the metafile's object table. Width and colour are kept as the file has them;
// scaling and masking happen when a shape is built.
struct Slot {
    enum class Kind : uint8_t { Empty, Pen, Brush, Other } kind = Kind::Empty;
    uint16_t style = 0;
    int width = 0;
    uint32_t colour = 0;
};

// What the records read so far have set up. The initial values apply to shapes that come before
// any selection: a solid black pen of width 0 and a solid white brush.
struct ImportState {
    double ox = 0, oy = 0;    // window origin
    // Only the direction of each axis is taken from the window extent; its magnitude is ignored,
    // as the size of a unit comes from unitsPerInch.
    int sx = 1, sy = 1;       // signs of the window extent
    double unitsPerInch = 0;  // 0: no placeable header, units taken as 1/100 mm
    uint16_t penStyle = kPenSolid;
    int penWidth = 0;
    uint32_t penColour = 0;
    bool brushNull = false;
    uint32_t brushColour = 0x00FFFFFFu;
    int16_t nextGroup = 1;

    // Metafile units to drawing units.
    double scale() const { return unitsPerInch > 0 ? kDrawingUnitsPerInch / unitsPerInch : 0.1; }
    // The origin is subtracted before the axis is mirrored and scaled. At 1270 units per inch the
    // scale is 0.2, so a point 500 units from the origin lands at 100 drawing units, which is 10
    // mm.
    PointF map(int px, int py) const {
        return {static_cast<float>((px - ox) * sx * scale()),
                static_cast<float>((py - oy) * sy * scale())};
    }
};

int16_t s16(const uint8_t* p) { return static_cast<int16_t>(common::getLE16(p)); }

// Builds an object with the current pen and brush but without points, which the caller adds.
VectorObject styledObject(const ImportState& st, ObjectKind kind, bool fillable) {
    VectorObject o;
    o.kind = static_cast<int16_t>(kind);
    o.selected = 1;
    // Only the null pen is told apart; every other style, dotted included, becomes 0.
    o.penStyle = st.penStyle == kPenNull ? 5 : 0;
    o.penColour = st.penColour & 0x00FFFFFFu;
    // The scale gives tenths of a millimetre and the factor 10 turns them into hundredths. A pen
    // 25 units wide at 1270 units per inch becomes 50.
    o.lineWidth = static_cast<float>(std::abs(st.penWidth) * st.scale() * 10.0);
    if (fillable && !st.brushNull) {
        o.filled = o.closed = 1;
        o.fillColour = st.brushColour & 0x00FFFFFFu;
    }
    return o;
}

// A polyline or polygon of any length as objects of at most 20 points, each piece starting
// at the last point of the one before; more than one piece make a contour.
void addPath(ImportState& st, std::vector<PointF> pts, bool polygon,
             std::vector<VectorObject>& out) {
    const bool fills = polygon && !st.brushNull;
    // An outline that is not filled closes itself with its first point.
    if (polygon && !fills && pts.size() > 2 &&
        (pts.back().x != pts.front().x || pts.back().y != pts.front().y))
        pts.push_back(pts.front());
    if (pts.size() < 2) return;
    const size_t first = out.size();
    // Advancing by one point less than a piece holds makes neighbours share a point. 50 points
    // give pieces starting at 0, 19 and 38 with 20, 20 and 12 points. The condition stops before a
    // piece that would consist of the shared point alone.
    for (size_t start = 0; start + 1 < pts.size(); start += kMaxPoints - 1) {
        const size_t n = std::min<size_t>(kMaxPoints, pts.size() - start);
        VectorObject o = styledObject(st, ObjectKind::Polyline, polygon);
        o.pointCount = static_cast<int16_t>(n);
        std::copy_n(pts.begin() + static_cast<std::ptrdiff_t>(start), n, o.points.begin());
        out.push_back(o);
    }
    const size_t pieces = out.size() - first;
    if (pieces < 2) return;
    // Paths that fit into one object return above and use up no group number.
    const int16_t group = st.nextGroup++;
    for (size_t i = first; i < out.size(); ++i) {
        auto& o = out[i];
        o.group = group;
        // The pieces of a filled polygon were each created as filled; the flag is cleared on all
        // of them here and set again on the first alone, while closed stays set.
        o.filled = 0;
        // Links are positions in the whole output list, not within this path, with -1 at both
        // ends. appendImported later shifts them by the drawing's object count.
        o.prevLink = static_cast<int16_t>(i == first ? -1 : int(i) - 1);
        o.nextLink = static_cast<int16_t>(i + 1 == out.size() ? -1 : int(i) + 1);
    }
    if (fills) out[first].filled = 1;
}

Outcome corrupt() { return Outcome::refused(Reason::CorruptData); }

}  // namespace

// The result is built in a local list and moved into objects at the very end, so every early
// return leaves objects empty.
Outcome decodeWmf(std::span<const uint8_t> file, std::vector<VectorObject>& objects) {
    objects.clear();
    if (file.size() > kMaxWmfBytes) return Outcome::refused(Reason::UnsupportedVariant);
    ImportState st;
    size_t pos = 0;
    if (file.size() >= 4 && common::getLE32(file.data()) == kPlaceableKey) {
        if (file.size() < kPlaceableHeaderSize) return Outcome::refused(Reason::Truncated);
        uint16_t sum = 0;
        for (size_t i = 0; i < 20; i += 2) sum ^= common::getLE16(file.data() + i);
        if (sum != common::getLE16(file.data() + 20)) return corrupt();
        const uint16_t inch = common::getLE16(file.data() + 14);
        if (inch == 0) return corrupt();
        st.unitsPerInch = inch;
        // The box's left and top corner serves as the origin until a window origin record replaces
        // it.
        st.ox = s16(file.data() + 6);
        st.oy = s16(file.data() + 8);
        pos = kPlaceableHeaderSize;
    }
    // pos is 0 or a header length already checked against the file size, so the unsigned
    // subtraction cannot wrap.
    if (file.size() - pos < kMetaHeaderSize) return Outcome::refused(Reason::Truncated);
    const uint8_t* h = file.data() + pos;
    const uint16_t type = common::getLE16(h);
    const uint16_t headerWords = common::getLE16(h + 2);
    const uint16_t version = common::getLE16(h + 4);
    if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300))
        return corrupt();
    std::vector<Slot> slots(common::getLE16(h + 10));
    pos += kMetaHeaderSize;

    std::vector<VectorObject> out;
    bool ended = false;
    while (!ended) {
        // Six bytes hold the record size and the function number. A file that runs out before its
        // end record is refused here.
        if (file.size() - pos < 6) return Outcome::refused(Reason::Truncated);
        const uint8_t* r = file.data() + pos;
        const uint32_t words = common::getLE32(r);
        const uint16_t function = common::getLE16(r + 4);
        // A record is at least as long as its own three header words; a size of 0 would leave pos
        // where it is and the loop would not end.
        if (words < 3) return corrupt();
        // The remaining bytes are halved instead of the size being doubled, as doubling a large
        // 32-bit size could overflow. This check also keeps pos within the file for the next
        // round.
        if (words > (file.size() - pos) / 2) return Outcome::refused(Reason::Truncated);
        const size_t paramBytes = size_t{words} * 2 - 6;
        const uint8_t* a = r + 6;
        // Does no bounds check of its own, so each case calls need before reading parameters.
        auto param = [&](size_t i) { return s16(a + 2 * i); };
        auto need = [&](size_t n) { return paramBytes >= 2 * n; };
        // Moving on before the switch lets unknown records be skipped by their size alone; r and a
        // still point into the current one.
        pos += size_t{words} * 2;

        switch (function) {
            case kEof:
                // Bytes after the end record are ignored.
                ended = true;
                break;
            case kCreatePenIndirect:
            case kCreateBrushIndirect:
            case kCreateFontIndirect:
            case kCreatePalette:
            case kCreateRegion:
            case kCreatePatternBrush:
            case kDibCreatePatternBrush: {
                // Every object-creating record takes the first free slot, whatever it makes.
                auto free = std::find_if(slots.begin(), slots.end(),
                                         [](const Slot& s) { return s.kind == Slot::Kind::Empty; });
                if (free == slots.end()) return corrupt();
                Slot s;
                // Fonts, palettes, regions and pattern brushes must occupy a slot, or the indices
                // of later pens and brushes would shift. Selecting one of them changes nothing.
                s.kind = Slot::Kind::Other;
                if (function == kCreatePenIndirect) {
                    if (!need(5)) return corrupt();
                    s.kind = Slot::Kind::Pen;
                    // The low four bits hold the line style; the bits above describe line ends and
                    // joins. 0x0205 is therefore read as 5, the null pen.
                    s.style = common::getLE16(a) & 0x0F;
                    s.width = param(1);
                    // The colour starts at the fourth word, after the style and both width words.
                    s.colour = common::getLE32(a + 6);
                } else if (function == kCreateBrushIndirect) {
                    if (!need(4)) return corrupt();
                    s.kind = Slot::Kind::Brush;
                    s.style = common::getLE16(a);
                    s.colour = common::getLE32(a + 2);
                }
                *free = s;
                break;
            }
            case kDeleteObject:
            case kSelectObject: {
                if (!need(1)) return corrupt();
                const uint16_t index = common::getLE16(a);
                if (index >= slots.size()) return corrupt();
                Slot& s = slots[index];
                if (function == kDeleteObject) {
                    // The slot becomes free for the next creating record. The current pen or brush
                    // stays as it is, because selecting copied its values into st.
                    s = Slot{};
                } else if (s.kind == Slot::Kind::Pen) {
                    st.penStyle = s.style;
                    st.penWidth = s.width;
                    st.penColour = s.colour;
                } else if (s.kind == Slot::Kind::Brush) {
                    st.brushNull = s.style == kBrushNull;
                    st.brushColour = s.colour;
                }
                break;
            }
            case kSetWindowOrg:
                if (!need(2)) return corrupt();
                st.oy = param(0);
                st.ox = param(1);
                break;
            case kSetWindowExt:
                if (!need(2)) return corrupt();
                st.sy = param(0) < 0 ? -1 : param(0) > 0 ? 1 : 0;
                st.sx = param(1) < 0 ? -1 : param(1) > 0 ? 1 : 0;
                break;
            case kPolyline:
            case kPolygon: {
                if (!need(1)) return corrupt();
                const int count = param(0);
                // The sign is tested first, since a negative count converted to size_t would
                // become huge.
                if (count < 0 || !need(1 + 2 * size_t(count))) return corrupt();
                std::vector<PointF> pts;
                pts.reserve(size_t(count));
                for (int i = 0; i < count; ++i)
                    pts.push_back(st.map(param(1 + 2 * size_t(i)), param(2 + 2 * size_t(i))));
                addPath(st, std::move(pts), function == kPolygon, out);
                break;
            }
            case kRectangle:
            case kEllipse: {
                if (!need(4)) return corrupt();
                // The corners are stored in reverse order, bottom and right before top and left.
                const int bottom = param(0), right = param(1), top = param(2), left = param(3);
                const PointF a0 = st.map(left, top), a1 = st.map(right, bottom);
                VectorObject o = styledObject(
                    st, function == kRectangle ? ObjectKind::Rectangle : ObjectKind::Ellipse, true);
                o.pointCount = 2;
                // These two shapes are held as a centre and half sizes. Mapped x edges of 100 and
                // 300 give a centre of 200 and a half width of 100; the absolute values cover
                // swapped corners and mirrored axes.
                o.points[0] = {0.5f * (a0.x + a1.x), 0.5f * (a0.y + a1.y)};
                o.points[1] = {0.5f * std::fabs(a1.x - a0.x), 0.5f * std::fabs(a1.y - a0.y)};
                out.push_back(o);
                break;
            }
            default:
                break;  // everything else draws nothing the drawing can hold
        }
        // Checked after every record, so the list can exceed the limit by no more than the pieces
        // of one path before decoding stops.
        if (out.size() > size_t{kMaxObjects}) return Outcome::refused(Reason::TooLarge);
    }
    objects = std::move(out);
    return Outcome::done();
}

Outcome appendImported(Drawing& drawing, std::vector<VectorObject> objects) {
    if (!drawing.hasRoomFor(static_cast<int>(objects.size())))
        return Outcome::refused(Reason::TooLarge);
    // The check has to come before the links are shifted, while they are still positions within
    // this list.
    if (!validateObjects(objects).accepted) return Outcome::refused(Reason::CorruptData);
    std::vector<int16_t> groups;
    groups.reserve(objects.size());
    for (const auto& o : objects) groups.push_back(o.group);
    // The groups are renumbered in a single call because the new numbers depend on all groups of
    // the list together.
    const auto renumbered = renumberMergedGroups(drawing, groups);
    // Taken before the insertion, this is the position of the first new object. With 30 objects in
    // the drawing, a link to 0 becomes 30, while -1 still marks the end of a contour.
    const int base = drawing.objectCount();
    for (size_t i = 0; i < objects.size(); ++i) {
        auto& o = objects[i];
        o.group = renumbered[i];
        o.selected = 1;
        if (o.prevLink != -1) o.prevLink = static_cast<int16_t>(o.prevLink + base);
        if (o.nextLink != -1) o.nextLink = static_cast<int16_t>(o.nextLink + base);
    }
    // The drawing is first touched here, after the last possible refusal.
    for (auto& o : drawing.objects) o.selected = 0;
    drawing.objects.insert(drawing.objects.end(), objects.begin(), objects.end());
    // The selected flags were written directly, so the drawing's count of them has to be brought
    // up to date.
    drawing.recountSelected();
    return Outcome::done();
}

Outcome pasteWmf(std::span<const uint8_t> file, Drawing& drawing) {
    std::vector<VectorObject> objects;
    if (auto r = decodeWmf(file, objects); !r.isDone()) return r;
    return appendImported(drawing, std::move(objects));
}

}  // namespace vistarel::vector
