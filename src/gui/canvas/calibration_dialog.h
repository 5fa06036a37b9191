// "Bildschirm-Kalibrierung": the user matches a solid middle to a 50 % checkerboard of the
// same channel; the value found is that channel's 50 % point, from which the gamma tables come.
#pragma once

#include <QDialog>
#include <array>

class QScrollBar;
class QLineEdit;

namespace vistarel::gui {

class CalibrationField : public QWidget {
    Q_OBJECT
public:
    CalibrationField(QWidget* parent, int channel) : QWidget(parent), channel_(channel) {
        setMinimumSize(90, 60);
    }
    void setValue(int v) {
        value_ = v;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int channel_;
    int value_ = 0;
};

class CalibrationDialog : public QDialog {
    Q_OBJECT
public:
    CalibrationDialog(QWidget* parent, const std::array<int, 3>& gamma);
    // The values to store after OK (at least 10 each).
    std::array<int, 3> result() const;
    int value(int channel) const { return values_[channel]; }

private:
    void step(int channel, int action);
    std::array<int, 3> values_{};
    std::array<QScrollBar*, 3> bars_{};
    std::array<QLineEdit*, 3> fields_{};
    std::array<CalibrationField*, 3> patches_{};
};

}  // namespace vistarel::gui
