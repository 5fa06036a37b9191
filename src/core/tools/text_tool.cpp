/*
 * Places one line of text under a frame that can be moved, scaled and turned, previews it on the
 * canvas and at the end writes it into the picture as pixels. While the tool runs, the drawing's
 * currentObject holds the frame: start builds it and drags change it. The preview and the stamp
 * both derive the line's corner from it through textGeometry, so they agree in place and angle.
 * stampText has the glyphs rendered into a cell buffer and copies the cells with ink into the
 * picture. The frame is drawn with exclusive-or, so showFrame and hideFrame must alternate, which
 * frameShown_ enforces.
 */
#include "core/tools/text_tool.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>

#include "core/processing/colourise.h"
#include "core/vector/handles.h"
#include "core/vector/render_overlay.h"

namespace vistarel::tools {

using document::Picture;
using document::PictureType;

namespace {

constexpr double kPi = 3.14159265358979323846;
// One band of the temporary glyph bitmap holds at most this many cells, however large the
// frame: a frame turned by 45 degrees over a big picture would otherwise need hundreds of MB.
constexpr int64_t kBandCells = int64_t{1} << 22;
// Taller lines than this cannot be meant for any picture (at most 65535 rows).
constexpr double kMaxLineHeight = 131072.0;

// Used for rotations: a NaN or infinite angle would otherwise spread through sin and cos into the
// whole geometry.
double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

TextFont defaultTextFont() {
    TextFont f;
    f.family = "DejaVu Sans";
    f.height = 120;
    return f;
}

// Steps by the length the lead byte announces, so the cut falls between characters. A stray
// continuation byte or an invalid lead byte counts as one character of one byte, which keeps the
// loop moving.
std::string limitText(std::string_view s) {
    size_t i = 0, count = 0;
    while (i < s.size() && count < kMaxTextCharacters) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        // Keeps i within the text when the last sequence announces more bytes than are left.
        len = std::min(len, s.size() - i);
        i += len;
        ++count;
    }
    return std::string(s.substr(0, i));
}

float parseAngle(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // from_chars accepts neither leading blanks nor a plus sign, so both have to go first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // A decimal comma is read as a point.
    std::string s(text);
    std::replace(s.begin(), s.end(), ',', '.');
    double v = 0;
    // Parsing does not depend on the locale and stops at the first unusable character: "45,5x"
    // gives 45.5, while "abc" sets an error and ends as 0.
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        // A number too large for a double still has a sign.
        return !s.empty() && s.front() == '-' ? -360.0f : 360.0f;
    }
    // The words "nan" and "inf" parse without an error, hence the extra test for a finite value.
    if (r.ec != std::errc() || !std::isfinite(v)) return 0.0f;
    return static_cast<float>(std::clamp(v, -360.0, 360.0));
}

// Turns the corner (-hw, -hh) counter-clockwise with y pointing down. With hw 100, hh 20 and 90
// degrees, s is 1 and c is 0: the corner lies at (-20, 100), below the centre, and the box has
// half extents 20 by 100.
TextGeometry textGeometry(const TextFrame& f) {
    const double t = finiteOr(f.rotation, 0.0) * kPi / 180.0;
    const double s = std::sin(t), c = std::cos(t);
    TextGeometry g;
    g.ox = -(s * f.hh + c * f.hw);
    g.oy = s * f.hw - c * f.hh;
    g.ex = std::fabs(f.hh * s) + std::fabs(f.hw * c);
    g.ey = std::fabs(f.hh * c) + std::fabs(f.hw * s);
    return g;
}

uint32_t stampValue(const Picture& p, uint32_t paint) {
    const uint8_t red = processing::redOf(paint), green = processing::greenOf(paint),
                  blue = processing::blueOf(paint);
    const uint8_t grey = processing::greyLevel(red, green, blue);
    switch (p.pictureType) {
        case PictureType::BlackWhite:
            return grey >= 128 ? 1 : 0;
        case PictureType::Grey:
            return grey;
        case PictureType::Palette:
            return processing::nearestPaletteIndex(p, paint);
        case PictureType::TrueColour:
            // Blue takes the lowest byte because stampText writes the bytes from the lowest up.
            return blue | (uint32_t{green} << 8) | (uint32_t{red} << 16);
    }
    return 0;
}

StampOutcome stampText(Picture& p, const TextFrame& f, const std::string& text,
                       const TextFont& font, uint32_t paintColour, GlyphRasteriser& rasteriser) {
    if (!p.hasPicture || text.empty()) return StampOutcome::Nothing;
    // The rotation needs no test here: textGeometry and the render call below replace a bad angle
    // by 0.
    if (!std::isfinite(f.cx) || !std::isfinite(f.cy) || !std::isfinite(f.hw) ||
        !std::isfinite(f.hh))
        return StampOutcome::Nothing;
    // A frame less than a pixel wide or high holds no text.
    if (std::trunc(f.hw) < 1.0 || std::trunc(f.hh) < 1.0) return StampOutcome::Nothing;
    // The rasteriser takes whole line heights, so hh 60.7 gives 121. The limit is checked while
    // the value is still a double, which keeps the later cast to int in range.
    const double lineHeight = std::trunc(2.0 * f.hh);
    if (lineHeight > kMaxLineHeight) return StampOutcome::Nothing;
    const TextGeometry g = textGeometry(f);

    // The frame's box, one pixel wider each way for the glyph rasteriser's rounding, cut to
    // the picture: only that part is drawn.
    const double w = p.width(), h = p.height();
    const double left = std::max(0.0, std::floor(f.cx - g.ex) - 1.0);
    const double right = std::min(w, std::ceil(f.cx + g.ex) + 1.0);
    const double top = std::max(0.0, std::floor(f.cy - g.ey) - 1.0);
    const double bottom = std::min(h, std::ceil(f.cy + g.ey) + 1.0);
    // Past this test the limits lie within the picture, so the casts below cannot overflow,
    // however far out or large the frame is.
    if (!(left < right) || !(top < bottom)) return StampOutcome::Nothing;
    const auto x0 = static_cast<int64_t>(left), x1 = static_cast<int64_t>(right);
    const auto y0 = static_cast<int64_t>(top), y1 = static_cast<int64_t>(bottom);
    const int64_t winW = x1 - x0;
    // A window 1000 cells wide gets bands of 4194304 / 1000 = 4194 rows. The minimum of one row
    // keeps the loop advancing if a window is wider than a whole band's cells.
    const int64_t bandRows = std::max<int64_t>(1, kBandCells / winW);

    const uint32_t value = stampValue(p, paintColour);
    const int spp = p.pictureType == PictureType::TrueColour ? 3 : 1;
    const bool masked = p.hasMask();
    const double originX = f.cx + g.ox - static_cast<double>(x0);
    bool changed = false;
    std::vector<uint8_t> cells;
    for (int64_t by = y0; by < y1; by += bandRows) {
        const int64_t rows = std::min(bandRows, y1 - by);
        try {
            // The rasteriser expects zeroed cells; ink left from the previous band would be
            // stamped a second time further down.
            cells.assign(static_cast<size_t>(winW * rows), 0);
        } catch (const std::bad_alloc&) {
            return StampOutcome::OutOfMemory;
        }
        // Measured from the band's own top row. From a band at row 0 to one at row 4194 the origin
        // moves up by 4194, so the parts of the glyphs join up across bands.
        const double originY = f.cy + g.oy - static_cast<double>(by);
        if (!rasteriser.render(font, static_cast<int>(lineHeight), finiteOr(f.rotation, 0.0), text,
                               originX, originY, static_cast<int>(winW), static_cast<int>(rows),
                               cells))
            return changed ? StampOutcome::Stamped : StampOutcome::OutOfMemory;
        for (int64_t i = 0; i < rows; ++i) {
            const auto py = static_cast<size_t>(by + i);
            const uint8_t* src = cells.data() + i * winW;
            for (int64_t j = 0; j < winW; ++j) {
                if (!src[j]) continue;
                const auto px = static_cast<size_t>(x0 + j);
                if (masked && !p.maskBit(px, py)) continue;
                if (!changed) {
                    // Undo waits for the first cell that has ink and passes the mask, so a text
                    // that is wholly masked out takes no undo copy. The flag outlives the band
                    // loop, so later bands do not save a picture that is already partly stamped.
                    document::saveUndo(p);
                    changed = true;
                }
                uint8_t* row = p.pictureRow(py);
                switch (p.pictureType) {
                    case PictureType::BlackWhite: {
                        // The leftmost pixel is the highest bit: px 10 lies in byte 1 with bit
                        // 0x80 >> 2 = 0x20.
                        const auto bit = static_cast<uint8_t>(0x80u >> (px & 7));
                        if (value)
                            row[px >> 3] |= bit;
                        else
                            row[px >> 3] &= static_cast<uint8_t>(~bit);
                        break;
                    }
                    case PictureType::Grey:
                    case PictureType::Palette:
                        row[px] = static_cast<uint8_t>(value);
                        break;
                    case PictureType::TrueColour:
                        // A value of 0x123456 is written as 0x56, 0x34, 0x12, which is blue,
                        // green, red.
                        for (int c = 0; c < spp; ++c)
                            row[px * 3 + c] = static_cast<uint8_t>(value >> (8 * c));
                        break;
                }
            }
        }
    }
    if (!changed) return StampOutcome::Nothing;
    p.pictureModified = true;
    return StampOutcome::Stamped;
}

TextFrame TextTool::frame(const ToolContext& ctx) const {
    const auto& o = ctx.drawing.currentObject;
    return {o.points[0].x, o.points[0].y, o.points[1].x, o.points[1].y, o.rotation};
}

void TextTool::start(ToolContext& ctx) {
    setup_.text = limitText(setup_.text);
    // Without text or rasteriser no frame is set up and the tool asks to be ended at once. The
    // stamp in handle relies on this, as it dereferences the rasteriser unchecked.
    if (setup_.text.empty() || !setup_.rasteriser) {
        finish();
        return;
    }
    if (setup_.font.height <= 0) setup_.font = defaultTextFont();
    if (!std::isfinite(setup_.rotation)) setup_.rotation = 0;
    const auto& m = ctx.mapping;
    // Integer halving makes the measured height even: 121 gives hh 60 and a measured height of
    // 120, the same height stampText later computes from the frame.
    const float hh = static_cast<float>(setup_.font.height / 2);
    const int extent =
        setup_.rasteriser->measure(setup_.font, static_cast<int>(2 * hh), setup_.text);
    // Rounded up so that the frame is not narrower than the text: an extent of 251 gives 126. An
    // extent of 0 still gives a half width of 1.
    const float hw = static_cast<float>((std::max(extent, 1) + 1) / 2);
    // Zoom counts eighths, as in showPreview, so 80 / zoom picture pixels make 10 canvas pixels at
    // any zoom. An unturned frame starts that far from the visible upper left corner.
    const float inset = 80.0f / static_cast<float>(m.zoom);
    auto& o = ctx.drawing.currentObject;
    o = vector::VectorObject{};
    o.kind = static_cast<int16_t>(vector::ObjectKind::RectangleTemplate);
    o.penColour = 0x000000FFu;
    o.prevLink = o.nextLink = -1;
    o.rounded = 0;
    o.pointCount = 2;
    o.rotation = setup_.rotation;
    o.points[0] = {hw + inset + static_cast<float>(m.scrollX),
                   inset + static_cast<float>(m.scrollY) + hh};
    o.points[1] = {hw, hh};
    showFrame(ctx);
    // As after a drag: the preview comes up at once.
    hideFrame(ctx);
    showPreview(ctx);
    showFrame(ctx);
}

void TextTool::handle(const ToolEvent& e, ToolContext& ctx) {
    const float x = static_cast<float>(ctx.mapping.pictureX(e.x));
    const float y = static_cast<float>(ctx.mapping.pictureY(e.y));
    const bool ends = (e.kind == ToolEvent::Kind::Key && e.key == key::Escape) ||
                      (e.kind == ToolEvent::Kind::Press && e.button == MouseButton::Right);
    if (ends) {
        // The user ends the tool: the text goes into the picture as the frame stands now.
        hideFrame(ctx);
        hidePreview();
        // Reads the frame from currentObject, so the stamp has to come before end gives that
        // object another kind.
        const StampOutcome r = stampText(ctx.picture, frame(ctx), setup_.text, setup_.font,
                                         setup_.paintColour, *setup_.rasteriser);
        if (r == StampOutcome::Stamped) ctx.feedback.fullRepaint();
        if (setup_.stamped) setup_.stamped(r);
        finish();
        return;
    }
    switch (e.kind) {
        case ToolEvent::Kind::Move:
            ctx.setCursorPos(x, y);
            // Both conditions are needed: the button must be down now, and its press must have
            // reached this tool.
            if (!e.leftHeld || !leftDown_) return;
            // The old frame has to go before the new one can be drawn, since showFrame does
            // nothing while one is shown.
            hideFrame(ctx);
            ctx.requestAutoScroll(e.x, e.y);
            // The edge handles do nothing: the text keeps its proportions.
            if (activeHandle_ >= 0 && (activeHandle_ % 2 == 0 || activeHandle_ == 9))
                vector::dragHandle(ctx.drawing.currentObject, activeHandle_, x, y);
            showFrame(ctx);
            return;
        case ToolEvent::Kind::Press:
        case ToolEvent::Kind::DoubleClick:
            if (e.button != MouseButton::Left) return;
            leftDown_ = true;
            hideFrame(ctx);
            hidePreview();
            showFrame(ctx);
            // Remembered until the next press; the moves in between drag this handle.
            activeHandle_ = vector::hitHandle(ctx.drawing.currentObject, x, y, ctx.mapping.zoom);
            return;
        case ToolEvent::Kind::Release:
            if (e.button != MouseButton::Left) return;
            leftDown_ = false;
            // The preview is taken down at the press and rebuilt here from the final frame, so it
            // is not redrawn during the drag.
            hideFrame(ctx);
            showPreview(ctx);
            showFrame(ctx);
            return;
        case ToolEvent::Kind::Key:
            return;
    }
}

// After Esc or the right button both hide calls find their flags already cleared and do nothing;
// when another command ends the tool they do the clearing up.
void TextTool::end(ToolContext& ctx) {
    hideFrame(ctx);
    hidePreview();
    ctx.drawing.currentObject.kind = static_cast<int16_t>(vector::ObjectKind::Line);
}

void TextTool::showFrame(ToolContext& ctx) {
    if (frameShown_) return;
    // A copy is kept because currentObject may change before the frame is hidden, and exclusive-or
    // removes a shape only if exactly the same shape is drawn again.
    shownFrame_ = ctx.drawing.currentObject;
    vector::showObjectOverlay(ctx.feedback, ctx.mapping, ctx.drawing, shownFrame_,
                              vector::kModeRubberBand, setup_.render);
    frameShown_ = true;
}

void TextTool::hideFrame(ToolContext& ctx) {
    if (!frameShown_) return;
    vector::showObjectOverlay(ctx.feedback, ctx.mapping, ctx.drawing, shownFrame_,
                              vector::kModeRubberBand, setup_.render);
    frameShown_ = false;
}

void TextTool::showPreview(ToolContext& ctx) {
    const TextFrame f = frame(ctx);
    const TextGeometry g = textGeometry(f);
    const auto& m = ctx.mapping;
    TextPreview pv;
    // Picture to canvas: subtract the scroll position, scale by zoom / 8, add the ruler. At zoom
    // 16 a picture pixel covers two canvas pixels.
    pv.x = (f.cx + g.ox - m.scrollX) * m.zoom / 8.0 + m.rulerOffset;
    pv.y = (f.cy + g.oy - m.scrollY) * m.zoom / 8.0 + m.rulerOffset;
    // The fraction is dropped before scaling, as in stampText: hh 60.7 at zoom 12 gives 121 * 1.5
    // = 181.5, shown as 181.
    const double lh = std::trunc(2.0 * f.hh) * m.zoom / 8.0;
    pv.lineHeight = static_cast<int>(std::clamp(lh, 0.0, kMaxLineHeight));
    pv.angle = finiteOr(f.rotation, 0.0);
    if (pv.lineHeight < 1 || !setup_.showPreview) return;
    setup_.showPreview(pv);
    previewShown_ = true;
}

void TextTool::hidePreview() {
    if (!previewShown_) return;
    // Cleared before the callback runs, so a nested call cannot remove the preview twice.
    previewShown_ = false;
    if (setup_.hidePreview) setup_.hidePreview();
}

}  // namespace vistarel::tools
