// The main window's own painting: a white client area with the cursor position and the pen
// width at the top, and the status band at the bottom (the view text and the name of the
// running operation, on two lines while the picture bar is shown, else on one).
#pragma once

#include <QRect>
#include <QString>

class QPainter;
class QFontMetrics;

namespace vistarel::gui {

struct AppState;

struct StatusBand {
    const AppState& state;
    int uiScale;
    const QString& viewText;
    const QString& operationText;
};

// Paints the whole client area `area` (its origin at 0, 0).
void paintStatusBand(QPainter& p, const QFontMetrics& metrics, const QRect& area,
                     const StatusBand& band);

// The strip that shows the cursor position, repainted as the cursor moves.
QRect cursorPositionRect(int areaWidth, int uiScale);

}  // namespace vistarel::gui
