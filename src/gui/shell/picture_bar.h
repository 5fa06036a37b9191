// The picture bar along the bottom of the main window: up to 20 thumbnail slots between two
// arrows, over the store in core/shell/picture_bar.h. The film button puts the current
// picture into it; a click on a thumbnail takes that picture out and makes it the current one.
#pragma once

#include <QWidget>
#include <array>

#include "core/shell/picture_bar.h"

namespace vistarel::gui {

class MainWindow;
class PictureBar;

// One slot or arrow window ("minipic").
class MiniPicWidget : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Slot, LeftArrow, RightArrow };
    MiniPicWidget(QWidget* parent, PictureBar& bar, Kind kind, int slot);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    PictureBar& bar_;
    Kind kind_;
    int slot_;
    bool pressed_ = false;
};

class PictureBar : public QObject {
    Q_OBJECT
public:
    PictureBar(MainWindow& window, QWidget* area);

    shell::PictureBarStore& store() { return store_; }
    // Lays the slots out for the area's size and shows or hides them with the bar.
    void layout();
    // The film button: a copy of the current picture into the store.
    void storeCurrentPicture();
    // A click on slot k (from 0) and on the arrows; in help mode the bar's help topic.
    void clickSlot(int slot);
    void scroll(bool right);
    MiniPicWidget* slotWidget(int slot) const { return slots_[static_cast<size_t>(slot)]; }
    MiniPicWidget* arrowWidget(bool right) const { return right ? right_ : left_; }
    MainWindow& window() { return window_; }

private:
    void refill();
    // In help mode a click on the bar shows the bar's help topic and does nothing else.
    bool helpInstead();

    MainWindow& window_;
    QWidget* area_;
    shell::PictureBarStore store_;
    std::array<MiniPicWidget*, shell::kBarCapacity> slots_{};
    MiniPicWidget* left_ = nullptr;
    MiniPicWidget* right_ = nullptr;
};

}  // namespace vistarel::gui
