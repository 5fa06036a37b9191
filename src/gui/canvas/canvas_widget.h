// The canvas ("zeichnen"): owns a framebuffer image of the visible part of the picture;
// paintEvent only copies it out. The framebuffer is rebuilt when the view or picture changes.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

namespace vistarel::gui {

struct AppState;

class CanvasWidget : public QWidget {
    Q_OBJECT
public:
    CanvasWidget(QWidget* parent, AppState& state);
    // Rebuilds the whole framebuffer at the next paint (or now when not busy).
    void requestFullRepaint();
    // While busy the canvas keeps showing the last complete framebuffer.
    void setBusy(bool busy);
    const QImage& framebuffer() const { return framebuffer_; }
    // The framebuffer for exclusive-or feedback: brought up to date first.
    QImage& framebufferForFeedback();
    // Hook for the drawing and tool feedback, called after the picture rows are converted.
    std::function<void(QImage&)> overlay;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void rebuild();
    AppState& state_;
    QImage framebuffer_;
    bool dirty_ = true;
    bool busy_ = false;
};

}  // namespace vistarel::gui
