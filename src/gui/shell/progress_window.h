// The small modeless window with the percentage bar that long operations show, and the guard
// that keeps the program quiet while they run: user input is swallowed (Esc is recorded for
// the next poll), commands do not start, and the canvas does not repaint a half-built picture.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>

#include "core/common/progress.h"

namespace vistarel::gui {

class ProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent) : QWidget(parent) { setObjectName("10010"); }
    void setPercent(int p) { percent_ = p; }
    int percent() const { return percent_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int percent_ = 0;
};

class ProgressWindow : public QDialog {
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget* owner);
    ProgressBar* bar() const { return bar_; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    ProgressBar* bar_;
};

// Swallows user input while installed; records Esc.
class BusyGuard : public QObject {
    Q_OBJECT
public:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool takeEscape() {
        const bool e = escape_;
        escape_ = false;
        return e;
    }
    void clear() { escape_ = false; }

private:
    bool escape_ = false;
};

class QtProgressBackend : public common::ProgressBackend {
public:
    explicit QtProgressBackend(QWidget* owner) : owner_(owner) {}
    ~QtProgressBackend() override;
    void show(std::string_view title) override;
    void repaint(int percent) override;
    bool takeEscape() override;
    void hide() override;
    bool running() const { return window_ != nullptr; }
    ProgressWindow* window() const { return window_; }

private:
    QWidget* owner_;
    QPointer<ProgressWindow> window_;
    BusyGuard guard_;
};

}  // namespace vistarel::gui
