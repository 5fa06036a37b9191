/*
 * Lets the user set one value from 0 to 255 per colour channel by eye. Each row ties a scroll bar,
 * a read-only number and a painted patch to one entry of values_. Line and page clicks reach
 * step(), dragging reaches the sliderMoved handler, and both write values_ first and then refresh
 * the number and the patch. result() converts the entries into the numbers to store.
 */
#include "gui/canvas/calibration_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/common/messages.h"
#include "core/display/display_tables.h"

namespace vistarel::gui {

void CalibrationField::paintEvent(QPaintEvent*) {
    // The checkerboard is drawn in device pixels, so that scaling on high-density screens
    // cannot blur it into a solid colour.
    const qreal dpr = devicePixelRatioF();
    // At a ratio of 1.5, a 90 by 60 widget gets a 135 by 90 image.
    QImage board(size() * dpr, QImage::Format_RGB32);
    const QRgb full = channel_ == 0   ? qRgb(255, 0, 0)
                      : channel_ == 1 ? qRgb(0, 255, 0)
                                      : qRgb(0, 0, 255);
    for (int y = 0; y < board.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(board.scanLine(y));
        // The lowest bit of x ^ y is set when one coordinate is odd and the other even: (0,0) is
        // black, (1,0) and (0,1) are lit, (1,1) is black again.
        for (int x = 0; x < board.width(); ++x) row[x] = ((x ^ y) & 1) ? full : qRgb(0, 0, 0);
    }
    QPainter p(&board);
    const QColor solid = channel_ == 0   ? QColor(value_, 0, 0)
                         : channel_ == 1 ? QColor(0, value_, 0)
                                         : QColor(0, 0, value_);
    p.fillRect(QRect(board.width() / 4, board.height() / 4, board.width() / 2, board.height() / 2),
               solid);
    p.end();
    // Set only after painting, so the coordinates above count device pixels; from here on
    // drawImage() maps one image pixel to one screen pixel.
    board.setDevicePixelRatio(dpr);
    QPainter out(this);
    out.drawImage(0, 0, board);
}

CalibrationDialog::CalibrationDialog(QWidget* parent, const std::array<int, 3>& gamma)
    : QDialog(parent), values_(gamma) {
    setObjectName("BILDKALIB");
    setWindowTitle(msg::kCalibrationTitle);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(msg::kCalibrationHint));
    auto* grid = new QGridLayout;
    static const char* const kBarIds[] = {"18000", "18002", "18004"};
    static const char* const kFieldIds[] = {"18001", "18003", "18005"};
    for (int c = 0; c < 3; ++c) {
        // The bar would limit itself to its range, but the number and the patch would not, so all
        // three start from the clamped value.
        values_[c] = std::clamp(values_[c], 0, 255);
        patches_[c] = new CalibrationField(this, c);
        bars_[c] = new QScrollBar(Qt::Horizontal);
        bars_[c]->setObjectName(kBarIds[c]);
        bars_[c]->setRange(0, 255);
        bars_[c]->setPageStep(10);
        bars_[c]->setValue(values_[c]);
        fields_[c] = new QLineEdit(QString::number(values_[c]));
        fields_[c]->setObjectName(kFieldIds[c]);
        fields_[c]->setReadOnly(true);
        fields_[c]->setMaximumWidth(50);
        patches_[c]->setValue(values_[c]);
        grid->addWidget(patches_[c], c, 0);
        grid->addWidget(bars_[c], c, 1);
        grid->addWidget(fields_[c], c, 2);
        connect(bars_[c], &QScrollBar::actionTriggered, this, [this, c](int a) { step(c, a); });
        connect(bars_[c], &QScrollBar::sliderMoved, this, [this, c](int v) {
            values_[c] = std::clamp(v, 0, 255);
            fields_[c]->setText(QString::number(values_[c]));
            patches_[c]->setValue(values_[c]);
        });
    }
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox;
    auto* ok = buttons->addButton(msg::kCalibrationOk, QDialogButtonBox::AcceptRole);
    ok->setObjectName("18006");
    ok->setDefault(true);
    buttons->addButton(msg::kCalibrationCancel, QDialogButtonBox::RejectRole)
        ->setObjectName("18007");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Counts from values_[c], not from the bar. Qt has already moved the slider position when
// actionTriggered arrives but has not yet taken it over as the value, so setSliderPosition() here
// replaces Qt's step with the computed one.
void CalibrationDialog::step(int c, int action) {
    int code = -1;
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            code = 0;
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            code = 1;
            break;
        case QAbstractSlider::SliderPageStepSub:
            code = 2;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            code = 3;
            break;
        default:
            return;  // moves are taken by sliderMoved
    }
    values_[c] = display::calibrationScroll(values_[c], code, 0);
    bars_[c]->setSliderPosition(values_[c]);
    fields_[c]->setText(QString::number(values_[c]));
    patches_[c]->setValue(values_[c]);
}

// The converted numbers can differ from those on screen; value() returns the unconverted ones.
std::array<int, 3> CalibrationDialog::result() const {
    return {display::calibrationResult(values_[0]), display::calibrationResult(values_[1]),
            display::calibrationResult(values_[2])};
}

}  // namespace vistarel::gui
