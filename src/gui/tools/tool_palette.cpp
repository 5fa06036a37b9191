/*
 * Shows the 28 palette buttons and turns clicks on them into stored actions. One index links the
 * two tables, the constants in namespace button and the arrays of widgets, pressed flags and
 * actions, so their order must agree. The widgets read flags and colours from the palette and the
 * window each time they paint, so a change shows only after a repaint. A left press goes to
 * ToolPalette::click(), which deals with help mode, a busy window and missing actions before it
 * runs the action; the release goes to buttonUp().
 */
#include "gui/tools/tool_palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "gui/shell/main_window.h"
#include "gui/shell/undo_keeper.h"

namespace vistarel::gui {

// Entries stand in index order, not in order of position: aendern at x 335 follows zoom2 at x 375.
// A help context of 0 means that a click in help mode shows nothing.
const std::array<ToolButtonInfo, 28> kToolButtons = {{
    {"farbel", 20, 0, 108},   {"grey", 40, 0, 0},       {"linie", 65, 0, 109},
    {"poly", 85, 0, 110},     {"ffk", 105, 0, 111},     {"farbef", 135, 0, 112},
    {"grey", 155, 0, 0},      {"elli", 180, 0, 113},    {"rect", 200, 0, 114},
    {"mark", 230, 0, 115},    {"move", 250, 0, 116},    {"zoom1", 355, 0, 201},
    {"zoom2", 375, 0, 202},   {"aendern", 335, 0, 117}, {"param", 315, 0, 118},
    {"snapp", 270, 0, 119},   {"snapl", 290, 0, 120},   {"farbem", 0, 20, 217},
    {"grey", 0, 40, 0},       {"pipette", 0, 60, 218},  {"pinsel", 0, 80, 223},
    {"sprueh", 0, 100, 219},  {"schwamm", 0, 120, 224}, {"zauber", 0, 140, 220},
    {"pinsel1", 0, 160, 232}, {"text", 0, 180, 221},    {"grey", 0, 200, 222},
    {"film", 0, 220, 222},
}};

// What each button does, with its key: the tooltip, and the status band's text while the mouse
// rests on the button.
const std::array<const char*, 28> kButtonTips = {{
    "Linienfarbe wählen",
    "Linienfarbe",
    "Linie zeichnen (Strg+L)",
    "Polylinie zeichnen (Strg+P)",
    "Freiform zeichnen (Strg+F)",
    "Füllfarbe wählen",
    "Füllfarbe (weiß mit Kreuz: ohne Füllung)",
    "Ellipse zeichnen (Strg+E)",
    "Rechteck zeichnen (Strg+R)",
    "Selektieren (Strg+M)",
    "Stützpunkte ändern",
    "Verkleinern (Strg+1)",
    "Lupe: Ausschnitt vergrößern (Strg+2)",
    "Parameter übernehmen (Strg+3, Strg+A)",
    "Parameter einstellen (Strg+4)",
    "Snap Vektorstützpunkt ein/aus",
    "Snap Segment ein/aus",
    "Malfarbe wählen",
    "Malfarbe",
    "Pipette: Farbe aus dem Bild aufnehmen",
    "Pinsel (Strg+Klick: Einstellungen)",
    "Sprühdose (Strg+Klick: Einstellungen)",
    "Schwamm (Strg+Klick: Einstellungen)",
    "Zauberstab: Maskieren (Strg+Klick: Einstellungen)",
    "Maskenpinsel (Strg+Klick: Einstellungen)",
    "Text (Strg+Klick: Schrift einstellen)",
    "Rückgängig: letzte Bildänderung zurücknehmen",
    "Ablage: Bild in die Bildleiste übernehmen",
}};

namespace {

// Red is the lowest byte: 0xFF8000 gives red 0, green 128 and blue 255.
QColor fromColourRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

ToolButtonWidget::ToolButtonWidget(QWidget* parent, int index, ToolPalette& palette)
    : QWidget(parent), index_(index), palette_(palette) {
    // The index keeps object names apart where bitmaps repeat: grey_bm#1 and grey_bm#6.
    setObjectName(QString("%1_bm").arg(kToolButtons[index].bitmap) + QString("#%1").arg(index));
    // Without tracking, moves would arrive only while a mouse button is held, and the help cursor
    // would not appear on hovering.
    setMouseTracking(true);
    setToolTip(QString::fromUtf8(kButtonTips[static_cast<size_t>(index)]));
}

void ToolButtonWidget::enterEvent(QEnterEvent* e) {
    if (!palette_.window().state().helpMode) palette_.window().setHoverText(toolTip());
    QWidget::enterEvent(e);
}

void ToolButtonWidget::leaveEvent(QEvent* e) {
    palette_.window().setHoverText(QString());
    QWidget::leaveEvent(e);
}

void ToolButtonWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const AppState& st = palette_.window().state();
    QString name = kToolButtons[index_].bitmap;
    // The table's bitmap for this button is replaced at paint time, so whatever changes canUndo()
    // has to be followed by a repaint.
    if (index_ == button::Undo) name = palette_.window().undoKeeper().canUndo() ? "undo1" : "undo2";
    const QPixmap pm(QString(":/buttons/%1_bm.png").arg(name));
    p.fillRect(rect(), QColor(192, 192, 192));
    if (!pm.isNull()) p.drawPixmap(rect(), pm);
    if (index_ == button::LineSwatch || index_ == button::PaintSwatch ||
        index_ == button::FillSwatch) {
        p.setPen(Qt::black);
        // The outline is one pixel wider than its rectangle; taking 1 off keeps it inside, on
        // pixels 0 to 19 of a 20 pixel button.
        const QRect r = rect().adjusted(0, 0, -1, -1);
        if (index_ == button::FillSwatch && !st.fillShapes) {
            p.fillRect(r, Qt::white);
            p.drawRect(r);
            p.drawLine(r.topLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomLeft());
        } else {
            const uint32_t c = index_ == button::LineSwatch    ? st.penColourParam
                               : index_ == button::PaintSwatch ? st.paintColour
                                                               : st.fillColourParam;
            p.setBrush(fromColourRef(c));
            p.drawRect(r);
        }
    }
    // Exclusive-or with white inverts the finished picture, swatch colour included, except for the
    // first row and column. It has to come last.
    if (palette_.pressed(index_)) {
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(rect().adjusted(1, 1, 0, 0), Qt::white);
    }
}

void ToolButtonWidget::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    palette_.click(index_, e->modifiers() & Qt::ControlModifier);
}

// While a tool runs, ToolHost's filter takes the mouse events of the canvas's window, so the
// release after a click that started a tool does not get here and the button stays pressed.
void ToolButtonWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) palette_.buttonUp(index_);
}

void ToolButtonWidget::mouseMoveEvent(QMouseEvent* e) {
    if (palette_.window().state().helpMode)
        setCursor(Qt::WhatsThisCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(e);
}

ToolPalette::ToolPalette(MainWindow& window, QWidget* parent) : QObject(parent), window_(window) {
    // The widgets are children of parent, which deletes them; the palette only keeps pointers.
    for (int i = 0; i < 28; ++i) {
        widgets_[i] = new ToolButtonWidget(parent, i, *this);
        widgets_[i]->show();
    }
    pressed_[button::SnapVertices] = window_.state().snapVertices;
    pressed_[button::SnapSegments] = window_.state().snapSegments;
}

// Positions and the size of 20 grow with the scale: at s = 2 the button at x 65 moves to 130 and
// is 40 wide.
void ToolPalette::layout(int s) {
    for (int i = 0; i < 28; ++i)
        widgets_[i]->setGeometry(kToolButtons[i].x * s, kToolButtons[i].y * s, 20 * s, 20 * s);
}

void ToolPalette::setAction(int index, Action action) { actions_[index] = std::move(action); }

// repaint() draws at once, unlike update(), so a button already looks pressed while its action is
// still running.
void ToolPalette::repaintButton(int index) { widgets_[index]->repaint(); }

void ToolPalette::press(int index) {
    pressed_[index] = true;
    repaintButton(index);
}

void ToolPalette::releaseButton(int index) {
    if (index < 0 || index >= 28) return;
    pressed_[index] = false;
    repaintButton(index);
}

void ToolPalette::click(int index, bool ctrl) {
    AppState& st = window_.state();
    if (st.helpMode) {
        // In help mode a click only asks for help: the button is not pressed and its action does
        // not run.
        const int ctx = kToolButtons[index].helpContext;
        if (ctx != 0) window_.showHelpForButton(ctx);
        return;
    }
    // A running tool ends before a button starts anything else (one tool at a time).
    if (index != button::SnapVertices && index != button::SnapSegments) press(index);
    // Past this point the button already looks pressed. With a busy window or no action it simply
    // stays so until it is released.
    if (window_.busy()) return;
    if (!actions_[index]) return;
    // The undo keeper is told before the action runs, while the picture is still unchanged by it.
    window_.undoKeeper().beforeButton(index);
    window_.runGuarded([&] { actions_[index](ctrl); });
}

void ToolPalette::buttonUp(int index) {
    // The snap switches keep their state after the click, so letting go of the mouse must not
    // clear it.
    if (index == button::SnapVertices || index == button::SnapSegments) return;
    releaseButton(index);
}

}  // namespace vistarel::gui
