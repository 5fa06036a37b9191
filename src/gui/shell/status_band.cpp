/*
 * Paints straight from the state it is given and keeps nothing between calls; horizontal offsets
 * grow with the UI scale, while the text's vertical offsets are fixed pixels.
 */
#include "gui/shell/status_band.h"

#include <QFontMetrics>
#include <QPainter>
#include <cstdio>

#include "core/common/messages.h"
#include "gui/shell/app_state.h"

namespace vistarel::gui {

void paintStatusBand(QPainter& p, const QFontMetrics& metrics, const QRect& area,
                     const StatusBand& band) {
    p.fillRect(area, Qt::white);
    p.setPen(Qt::black);
    const int s = band.uiScale;
    const auto& st = band.state;
    char buf[96];
    std::snprintf(buf, sizeof buf, msg::kCursorPosition, st.cursorPosX * 0.1, st.cursorPosY * 0.1);
    // drawText places the baseline, so the ascent is added to turn a line's top into its baseline.
    const int asc = metrics.ascent();
    p.drawText(440 * s, 4 + asc, QString::fromLatin1(buf));
    std::snprintf(buf, sizeof buf, "%s:%2.2f mm", msg::kPen, double(st.penWidthMm));
    p.drawText(560 * s, 4 + asc, QString::fromLatin1(buf));
    const int h = area.height();
    if (st.pictureBarShown) {
        p.drawText(20 * s, h - 52 + asc, band.viewText);
        p.drawText(20 * s, h - 36 + asc, band.operationText);
    } else {
        p.drawText(20 * s, h - 16 + asc, band.viewText + ", " + band.operationText);
    }
}

QRect cursorPositionRect(int areaWidth, int uiScale) {
    // The left edge matches the x of the cursor text in paintStatusBand; change both together. At
    // scale 2 it is x 880, height 40.
    return QRect(440 * uiScale, 0, areaWidth, 20 * uiScale);
}

}  // namespace vistarel::gui
