/*
 * Shows the line width, rotation, rounding and fill switch for editing and carries them back into
 * the application state. The fields are filled once on construction, and all three numbers are
 * checked before the first is stored, so a typing error or a cancel leaves the state as it was.
 * Width and fill belong to AppState, while rotation and rounding are stored directly in the
 * drawing's parameters. syncDrawingParameters then brings the drawing's copies of the first group
 * up to date.
 */
#include "gui/tools/parameter_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <cstdio>

#include "core/common/messages.h"
#include "core/common/numbers.h"
#include "gui/shell/app_state.h"

namespace vistarel::gui {

namespace {

QString format(const char* fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return QString::fromLatin1(buf);
}

}  // namespace

// Copies one way only, from the application state to the drawing. It must run after a change to
// one of these four values and before code that reads them from the drawing. Rotation and rounding
// have no second copy and are not touched.
void syncDrawingParameters(AppState& st) {
    auto& p = st.drawing.parameters;
    p.penWidthMm = st.penWidthMm;
    p.fillShapes = st.fillShapes;
    p.penColourParam = st.penColourParam;
    p.fillColourParam = st.fillColourParam;
}

std::optional<double> ParameterDialog::readNumber(const QString& text) {
    return common::parseTypedDecimal(text.toStdString());
}

ParameterDialog::ParameterDialog(QWidget* parent, AppState& state)
    : QDialog(parent), state_(state) {
    setObjectName("PARAMDLG");
    setWindowTitle(msg::kParametersTitle);
    auto* grid = new QGridLayout(this);
    auto edit = [&](int row, const char* label, const char* unit, const char* id,
                    const QString& value) {
        grid->addWidget(new QLabel(QString::fromUtf8(label)), row, 0);
        auto* e = new QLineEdit(value);
        e->setObjectName(id);
        e->setMaxLength(7);
        grid->addWidget(e, row, 1);
        grid->addWidget(new QLabel(QString::fromUtf8(unit)), row, 2);
        return e;
    };
    const auto& p = state.drawing.parameters;
    // The format fills up to five characters on the right, so a width of 0.5 appears as 0.50
    // followed by a space.
    width_ = edit(0, msg::kParameterLineWidth, msg::kUnitMillimetres, "6000",
                  format("%-5.2f", state.penWidthMm));
    rotation_ = edit(1, msg::kParameterRotation, msg::kUnitDegrees, "6001",
                     format("%-5.1f", p.rotationDeg));
    rounding_ = edit(2, msg::kParameterRounding, msg::kUnitMillimetres, "6002",
                     format("%-5.1f", p.roundingMm));
    fill_ = new QCheckBox(QString::fromUtf8(msg::kParameterFill));
    fill_->setObjectName("6005");
    fill_->setLayoutDirection(Qt::RightToLeft);
    fill_->setChecked(state.fillShapes != 0);
    grid->addWidget(fill_, 3, 0, 1, 2);
    error_ = new QLabel;
    error_->setObjectName("error");
    error_->setWordWrap(true);
    error_->hide();
    grid->addWidget(error_, 5, 0, 1, 3);
    auto* ok = new QPushButton(msg::kOk);
    ok->setObjectName("6003");
    ok->setDefault(true);
    auto* cancel = new QPushButton(msg::kCancel);
    cancel->setObjectName("6004");
    grid->addWidget(ok, 4, 0);
    grid->addWidget(cancel, 4, 1);
    connect(ok, &QPushButton::clicked, this, &ParameterDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ParameterDialog::accept() {
    // Stops at the first field that does not parse, in the order shown, and selects its text for
    // retyping. QDialog::accept is not reached then, so the dialog stays open.
    for (QLineEdit* e : {width_, rotation_, rounding_}) {
        if (!readNumber(e->text())) {
            error_->setText(QString::fromUtf8(msg::kNotANumber).arg(e->text()));
            error_->show();
            e->setFocus();
            e->selectAll();
            return;
        }
    }
    // The results can be dereferenced without a test because the loop above has parsed the same
    // texts successfully.
    state_.penWidthMm = float(*readNumber(width_->text()));
    state_.drawing.parameters.rotationDeg = float(*readNumber(rotation_->text()));
    state_.drawing.parameters.roundingMm = float(*readNumber(rounding_->text()));
    state_.fillShapes = fill_->isChecked() ? 1 : 0;
    syncDrawingParameters(state_);
    QDialog::accept();
}

}  // namespace vistarel::gui
