// "Helligkeit/Kontrast" (BILDBEA): six sliders over the tone settings, a screen preview
// ("Test") and OK / Abbruch. The arithmetic lives in core/processing/tone.h.
#pragma once

#include <QDialog>
#include <QImage>
#include <array>
#include <functional>

#include "core/processing/tone.h"

class QLabel;
class QScrollBar;

namespace vistarel::gui {

class MainWindow;

// Shows the picture through preview tables in place of the display's own, by repainting the
// picture part of the canvas framebuffer before the drawing goes over it. Removed (the
// canvas's own hook back, full repaint) by remove() or on destruction.
class TonePreviewOverlay {
public:
    explicit TonePreviewOverlay(MainWindow& w) : w_(w) {}
    ~TonePreviewOverlay() { remove(); }
    TonePreviewOverlay(const TonePreviewOverlay&) = delete;
    TonePreviewOverlay& operator=(const TonePreviewOverlay&) = delete;

    void show(const processing::TonePreview& tables);
    void remove();
    bool active() const { return active_; }

private:
    void paint(QImage& frame) const;
    MainWindow& w_;
    processing::TonePreview tables_{};
    std::function<void(QImage&)> previous_;
    bool active_ = false;
};

class ToneDialog : public QDialog {
    Q_OBJECT
public:
    explicit ToneDialog(MainWindow& w);
    const processing::ToneSettings& settings() const { return settings_; }
    bool previewShown() const { return preview_.active(); }

    void accept() override;  // OK: apply to the picture
    void reject() override;  // Abbruch: picture unchanged

private:
    void scrolled(int index, int action);
    void test();
    MainWindow& w_;
    processing::ToneSettings settings_;
    std::array<QScrollBar*, 6> bars_{};
    std::array<QLabel*, 6> values_{};
    TonePreviewOverlay preview_;
};

}  // namespace vistarel::gui
