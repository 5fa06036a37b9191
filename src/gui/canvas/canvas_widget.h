// The canvas ("zeichnen"): the picture and the drawing on top of each other, with zoom,
// scroll bars and rulers. It owns a framebuffer of the client area; paintEvent only copies it
// out. A full repaint converts the visible picture through the display tables, draws the
// rulers and calls the overlay hook (the drawing); a scroll step shifts the framebuffer and
// converts only the uncovered strip.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

#include "core/display/view.h"

class QScrollBar;

namespace vistarel::gui {

struct AppState;

class CanvasWidget : public QWidget {
    Q_OBJECT
public:
    CanvasWidget(QWidget* parent, AppState& state);
    // Rebuilds the whole framebuffer at the next paint.
    void requestFullRepaint();
    // Rebuilds it now and shows it: a tool that committed an edit draws its next feedback
    // over exactly what the table holds.
    void fullRepaintNow();
    // While busy the canvas keeps showing the last complete framebuffer.
    void setBusy(bool busy);
    const QImage& framebuffer() const { return framebuffer_; }
    // The framebuffer for exclusive-or feedback, brought up to date first.
    QImage& framebufferForFeedback();
    // Hook for the drawing, called after the picture and rulers are drawn on a full repaint.
    std::function<void(QImage&)> overlay;

    // Client size (without the scroll bars).
    int clientWidth() const;
    int clientHeight() const;
    // Recomputes extent and scroll ranges (after size, zoom, picture or ruler changes).
    void relayout();
    // One scroll step (codes of display::scrollView, including 32000/32001).
    void scroll(display::Axis axis, int code, int thumb = 0);
    // The zoom tools; both repaint everything.
    void zoomOut();
    void magnify(double pictureX, double pictureY);
    // Rebuilds the display tables from the screen gamma settings.
    void rebuildTables();

    QScrollBar* horizontalBar() const { return hbar_; }
    QScrollBar* verticalBar() const { return vbar_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void wheelEvent(QWheelEvent*) override;

private:
    void rebuild();
    void paintPicture(const display::CanvasRect& r);
    void paintRulers(QImage& img);
    void syncBars();
    void barAction(display::Axis axis, int action);
    AppState& state_;
    QImage framebuffer_;
    QScrollBar* hbar_;
    QScrollBar* vbar_;
    bool dirty_ = true;
    bool busy_ = false;
    bool syncing_ = false;
};

}  // namespace vistarel::gui
