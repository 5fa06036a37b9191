/*
 * Turns text into measured widths, cells of 0 and 1 and an antialiased preview, using Qt fonts.
 * Measuring, rendering and the preview all take their font from qtFontFor, so they use the same
 * pixel size for the same line height. Rendering and the preview also share paintLine, which keeps
 * their placement and rotation alike. Two further functions convert between the font dialog's
 * fonts and the text tool's, whose heights are tenths of a point. Nothing is kept between calls.
 */
#include "gui/tools/glyph_rasteriser.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace vistarel::gui {

namespace {

// Sets everything but the size, which is left to the callers. The weight is held to 100 to 900, so
// a weight of 0 becomes 100.
QFont baseFont(const tools::TextFont& font) {
    QFont f(QString::fromStdString(font.family));
    f.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 100, 900)));
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikeOut);
    f.setKerning(true);
    return f;
}

// The point x, y is the top left corner of the line and the pivot of the rotation, so the
// translation must come first. drawText expects the baseline, hence the ascent, which is applied
// along the rotated axis. The painter's transform stays changed, so a second call on the same
// painter would add to it.
void paintLine(QPainter& p, const QFont& f, double angle, const QString& text, double x, double y) {
    p.setFont(f);
    p.translate(x, y);
    p.rotate(-angle);  // counter-clockwise on the screen for a positive angle
    p.drawText(QPointF(0, QFontMetricsF(f).ascent()), text);
}

}  // namespace

QFont qtFontFor(const tools::TextFont& font, int lineHeight, bool smooth) {
    QFont f = baseFont(font);
    const int h = std::max(1, lineHeight);
    f.setPixelSize(h);
    const QFontMetricsF fm(f);
    const double cell = fm.ascent() + fm.descent();
    // Scales by the ratio of wanted to measured height. With h = 20 and a measured cell of 25 the
    // size becomes 400 / 25 = 16 pixels. A font reporting no height keeps h.
    if (cell > 0) f.setPixelSize(std::max(1, static_cast<int>(std::lround(h * h / cell))));
    f.setStyleStrategy(smooth ? QFont::PreferAntialias : QFont::NoAntialias);
    return f;
}

int QtGlyphRasteriser::measure(const tools::TextFont& font, int lineHeight,
                               const std::string& text) {
    const QFontMetricsF fm(qtFontFor(font, lineHeight, false));
    return static_cast<int>(std::ceil(fm.horizontalAdvance(QString::fromStdString(text))));
}

// Fills cells row by row with 1 for text and 0 for background. An empty size, a buffer that is too
// small or a failed image allocation returns false and leaves cells untouched.
bool QtGlyphRasteriser::render(const tools::TextFont& font, int lineHeight, double angle,
                               const std::string& text, double originX, double originY, int width,
                               int height, std::vector<uint8_t>& cells) {
    if (width <= 0 || height <= 0 || cells.size() < size_t(width) * size_t(height)) return false;
    QImage img(width, height, QImage::Format_Grayscale8);
    if (img.isNull()) return false;
    img.fill(0);
    {
        // The block ends the painter before the pixels are read.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.setPen(QColor(255, 255, 255));
        paintLine(p, qtFontFor(font, lineHeight, false), angle, QString::fromStdString(text),
                  originX, originY);
    }
    for (int y = 0; y < height; ++y) {
        // QImage pads its rows to four bytes while cells are packed: a width of 5 takes 8 bytes in
        // the image and 5 in cells. Each row therefore needs its own two pointers.
        const uchar* src = img.constScanLine(y);
        uint8_t* dst = cells.data() + size_t(y) * width;
        for (int x = 0; x < width; ++x) dst[x] = src[x] >= 128 ? 1 : 0;
    }
    return true;
}

void drawTextPreview(QImage& canvas, int rulerOffset, const tools::TextFont& font,
                     const std::string& text, const tools::TextPreview& preview, uint32_t colour) {
    if (canvas.isNull()) return;
    QPainter p(&canvas);
    p.setClipRect(rulerOffset, rulerOffset, canvas.width() - rulerOffset,
                  canvas.height() - rulerOffset);
    // Red is in the lowest byte: 0xFF8040 gives red 0x40, green 0x80 and blue 0xFF.
    p.setPen(QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)));
    paintLine(p, qtFontFor(font, preview.lineHeight, true), preview.angle,
              QString::fromStdString(text), preview.x, preview.y);
}

tools::TextFont textFontFrom(const QFont& f) {
    tools::TextFont t;
    t.family = f.family().toStdString();
    // pointSizeF is -1 for a font sized in pixels; then 16 pixels count as 12 points, which gives
    // a height of 120.
    const double pt = f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 0.75;
    t.height = static_cast<int>(std::lround(std::clamp(pt, 0.0, 6553.5) * 10.0));
    t.weight = static_cast<int>(f.weight());
    t.italic = f.italic();
    t.underline = f.underline();
    t.strikeOut = f.strikeOut();
    return t;
}

QFont qtFontFrom(const tools::TextFont& t) {
    QFont f = baseFont(t);
    if (t.height > 0) f.setPointSizeF(t.height / 10.0);
    // The font dialog shows the style named here; without one it offers the family's first
    // style, which may be oblique. Of the styles of the font's slant and weight the shortest
    // name is the plain one ("Book" rather than "Condensed").
    const QString family = QString::fromStdString(t.family);
    QString best;
    for (const QString& style : QFontDatabase::styles(family)) {
        const QFont candidate = QFontDatabase::font(family, style, 12);
        // Oblique counts as italic here. The weight is clamped as in baseFont, so that both look
        // for the same one.
        if ((candidate.style() != QFont::StyleNormal) != t.italic ||
            candidate.weight() != std::clamp(t.weight, 100, 900))
            continue;
        if (best.isEmpty() || style.size() < best.size()) best = style;
    }
    if (!best.isEmpty()) f.setStyleName(best);
    return f;
}

}  // namespace vistarel::gui
