// The 28 buttons along the top and left edges of the main window: colours, tools, view,
// parameters, snap switches, undo and the picture bar.
#pragma once

#include <QWidget>
#include <array>
#include <functional>

namespace vistarel::gui {

class MainWindow;

struct ToolButtonInfo {
    const char* bitmap;  // resource name without "_bm"
    int x, y;            // before uiScale
    int helpContext;
};
extern const std::array<ToolButtonInfo, 28> kToolButtons;
// Tooltip of each button: its German name and its key.
extern const std::array<const char*, 28> kButtonTips;

namespace button {
inline constexpr int LineColour = 0, LineSwatch = 1, Line = 2, Polyline = 3, FreeForm = 4,
                     FillColour = 5, FillSwatch = 6, Ellipse = 7, Rectangle = 8, Select = 9,
                     Vertices = 10, ZoomOut = 11, Magnifier = 12, Apply = 13, Parameters = 14,
                     SnapVertices = 15, SnapSegments = 16, PaintColour = 17, PaintSwatch = 18,
                     Pipette = 19, Brush = 20, Spray = 21, Sponge = 22, Wand = 23, MaskBrush = 24,
                     Text = 25, Undo = 26, Film = 27;
}

class ToolButtonWidget : public QWidget {
    Q_OBJECT
public:
    ToolButtonWidget(QWidget* parent, int index, class ToolPalette& palette);
    int index() const { return index_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    int index_;
    ToolPalette& palette_;
};

class ToolPalette : public QObject {
    Q_OBJECT
public:
    ToolPalette(MainWindow& window, QWidget* parent);

    // A button action: ctrl tells the Ctrl+click column. Buttons without an action show their
    // pressed state and do nothing else until released. The tool families set the actions
    // (gui/tools/tool_families.h).
    using Action = std::function<void(bool ctrl)>;
    void setAction(int index, Action action);
    bool hasAction(int index) const { return static_cast<bool>(actions_[index]); }

    bool pressed(int index) const { return pressed_[index]; }
    // The pressed state without a repaint (the snap switches show theirs this way).
    void setPressed(int index, bool on) { pressed_[index] = on; }
    void press(int index);
    void releaseButton(int index);
    void layout(int uiScale);
    void repaintButton(int index);
    ToolButtonWidget* widget(int index) const { return widgets_[index]; }
    // A left-button-down on a button as the key table and the mouse deliver it.
    void click(int index, bool ctrl);
    void buttonUp(int index);

    MainWindow& window() { return window_; }

private:
    MainWindow& window_;
    std::array<ToolButtonWidget*, 28> widgets_{};
    std::array<bool, 28> pressed_{};
    std::array<Action, 28> actions_{};
};

}  // namespace vistarel::gui
