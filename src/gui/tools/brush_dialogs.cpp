/*
 * Builds the dialogs for brush and sponge settings. The constructors load the settings into the
 * fields, sizeChanged adapts shape and softness while a size is being typed, and accept checks the
 * fields before it stores anything. A failed check shows a message and leaves the dialog open with
 * the settings untouched, and so does nothing to a later Cancel. Widgets are created without a
 * parent and get one when their layout is installed.
 */
#include "gui/tools/brush_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstdio>

#include "core/common/messages.h"
#include "gui/shell/ui_services.h"

namespace vistarel::gui {

using tools::BrushKind;
using tools::BrushSettings;

namespace {

// Pads on the right to three places: 5 becomes "5  ". number() trims the spaces off again.
QString field(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%-3d", v);
    return QString::fromLatin1(buf);
}

// Empty or non-numeric text sets ok to false and gives 0, so callers that need a real number must
// test ok.
int number(QLineEdit* e, bool& ok) { return e->text().trimmed().toInt(&ok); }

QLineEdit* edit(const char* id) {
    auto* e = new QLineEdit;
    e->setObjectName(id);
    e->setMaxLength(6);
    return e;
}

// The icon name is put into the resource path and also serves as tool tip: "rect" loads
// ":/buttons/rect_bm.png".
QRadioButton* shapeRadio(const char* id, const char* icon) {
    auto* r = new QRadioButton;
    r->setObjectName(id);
    r->setIcon(QIcon(QString(":/buttons/%1_bm.png").arg(icon)));
    r->setToolTip(QString::fromLatin1(icon));
    return r;
}

QDialogButtonBox* okCancel(QDialog* d, const char* okId, const char* cancelId) {
    auto* b = new QDialogButtonBox;
    auto* ok = b->addButton(msg::kOk, QDialogButtonBox::AcceptRole);
    ok->setObjectName(okId);
    ok->setDefault(true);
    b->addButton(msg::kCancel, QDialogButtonBox::RejectRole)->setObjectName(cancelId);
    // QDialog::accept is virtual, so the OK button runs the checks in the dialogs' own accept().
    QObject::connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return b;
}

}  // namespace

BrushDialog::BrushDialog(QWidget* parent, UiServices& ui, BrushSettings& s)
    : QDialog(parent), ui_(ui), settings_(s) {
    setObjectName("PINSELPAR");
    setWindowTitle(msg::kBrushTitle);
    size_ = edit("12007");
    coverage_ = edit("12012");
    spray_ = edit("12017");
    rect_ = shapeRadio("12005", "rect");
    elli_ = shapeRadio("12006", "elli");
    soft_ = new QCheckBox(msg::kSoftBrush);
    soft_->setObjectName("12013");
    continuous_ = new QCheckBox(msg::kContinuous);
    continuous_->setObjectName("12015");
    auto* grid = new QGridLayout;
    auto* percent1 = new QLabel(msg::kUnitPercent);
    percent1->setObjectName("15003");
    auto* percent2 = new QLabel(msg::kUnitPercent);
    percent2->setObjectName("16000");
    auto* sprayLabel = new QLabel(msg::kSprayStrength);
    grid->addWidget(new QLabel(msg::kBrushSize), 0, 0);
    grid->addWidget(size_, 0, 1);
    grid->addWidget(new QLabel(msg::kUnitPixels), 0, 2);
    grid->addWidget(new QLabel(msg::kBrushCoverage), 1, 0);
    grid->addWidget(coverage_, 1, 1);
    grid->addWidget(percent1, 1, 2);
    grid->addWidget(sprayLabel, 2, 0);
    grid->addWidget(spray_, 2, 1);
    grid->addWidget(percent2, 2, 2);
    // The two shape buttons share this box as their parent, which makes them exclude each other.
    auto* form = new QGroupBox(msg::kBrushShape);
    auto* fl = new QHBoxLayout(form);
    fl->addWidget(rect_);
    fl->addWidget(elli_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(form);
    layout->addWidget(soft_);
    layout->addWidget(continuous_);
    layout->addWidget(okCancel(this, "12001", "12002"));

    // The texts are set before textChanged is connected, so sizeChanged does not run for them; the
    // block for small sizes below does its work for the opening state.
    size_->setText(field(s.size));
    coverage_->setText(field(s.coverage));
    spray_->setText(field(s.sprayStrength));
    (s.shape == 6 ? rect_ : elli_)->setChecked(true);
    continuous_->setChecked(s.continuous);
    const bool mask = s.toolKind == BrushKind::MaskBrush;
    soft_->setChecked(s.soft);
    // The stored shape and softness are remembered before the hard rectangle is shown. With size 2
    // and a soft ellipse, typing 20 brings the soft ellipse back.
    if (s.size <= 2) {
        forced_ = true;
        chosenRect_ = s.shape == 6;
        chosenSoft_ = s.soft != 0;
        soft_->setChecked(false);
        soft_->setEnabled(false);
        rect_->setChecked(true);
    }
    // A mask brush has no use for coverage, spray strength or softness here, so those fields are
    // shown but disabled.
    if (mask) {
        for (QWidget* w : {static_cast<QWidget*>(coverage_), static_cast<QWidget*>(spray_),
                           static_cast<QWidget*>(soft_), static_cast<QWidget*>(percent1),
                           static_cast<QWidget*>(percent2)})
            w->setEnabled(false);
    }
    // Runs for mask brushes too and agrees with the block above, as they are not of the spray
    // kind.
    const bool spray = s.toolKind == BrushKind::Spray;
    spray_->setEnabled(spray);
    sprayLabel->setEnabled(spray);
    percent2->setEnabled(spray);
    // Not connected for a mask brush: sizeChanged would enable the softness box again as soon as
    // the size passed 2.
    if (!mask) connect(size_, &QLineEdit::textChanged, this, &BrushDialog::sizeChanged);
}

void BrushDialog::sizeChanged() {
    // A small size forces a hard rectangle only while it stands in the field: typing "20" passes
    // through "2", and the shape and softness chosen before come back with the larger value.
    bool ok = false;
    const int v = number(size_, ok);
    // An empty field is not small, so clearing it brings the earlier choice back.
    const bool small = ok && v <= 2;
    // Saved just on the way into the small range. Going from 2 to 1 must not save again, or the
    // forced rectangle would replace the user's choice.
    if (small && !forced_) {
        chosenRect_ = rect_->isChecked();
        chosenSoft_ = soft_->isChecked();
        forced_ = true;
    } else if (!small && forced_) {
        (chosenRect_ ? rect_ : elli_)->setChecked(true);
        soft_->setChecked(chosenSoft_);
        forced_ = false;
    }
    if (small) {
        rect_->setChecked(true);
        soft_->setChecked(false);
    }
    soft_->setEnabled(!small);
}

void BrushDialog::accept() {
    bool ok = false;
    const int size = number(size_, ok);
    // Returning without QDialog::accept keeps the dialog open for another try; 1 and 30 are still
    // accepted.
    if (!ok || size < 1 || size > 30) {
        ui_.message(QString::fromUtf8(msg::kBrushSizeRange), BoxIcon::None, BoxButtons::Ok);
        return;
    }
    // The coverage field is disabled for a mask brush, so its stored value is carried over
    // unchecked.
    int coverage = settings_.coverage;
    if (settings_.toolKind != BrushKind::MaskBrush) {
        coverage = number(coverage_, ok);
        if (!ok || coverage < 1 || coverage > 100) {
            ui_.message(QString::fromUtf8(msg::kCoverageRange), BoxIcon::None, BoxButtons::Ok);
            return;
        }
    }
    int spray = settings_.sprayStrength;
    // Other kinds keep their stored strength. Here text that is no number counts as 0, -5 becomes
    // 0 and 250 becomes 101, without a message.
    if (settings_.toolKind == BrushKind::Spray) {
        // Taken as typed; kept to what a percentage can mean.
        spray = std::clamp(number(spray_, ok), 0, 101);
    }
    // Shape 6 is the rectangle and 7 the ellipse; on loading, a value other than 6 shows as the
    // ellipse. Nothing is stored above this point, so a failed check can not leave half the
    // settings changed.
    settings_.shape = rect_->isChecked() ? 6 : 7;
    settings_.soft = soft_->isChecked();
    settings_.continuous = continuous_->isChecked();
    settings_.size = static_cast<int16_t>(size);
    settings_.coverage = static_cast<int16_t>(coverage);
    settings_.sprayStrength = static_cast<int16_t>(spray);
    // Called last: the dialog closes as accepted once the settings are complete.
    QDialog::accept();
}

SpongeDialog::SpongeDialog(QWidget* parent, UiServices& ui, BrushSettings& s)
    : QDialog(parent), ui_(ui), settings_(s) {
    setObjectName("SCHWAMMDLG");
    setWindowTitle(msg::kSpongeTitle);
    size_ = edit("12107");
    coverage_ = edit("12112");
    soft_ = new QCheckBox(msg::kSoftEdge);
    soft_->setObjectName("12113");
    rect_ = shapeRadio("12104", "rect");
    elli_ = shapeRadio("12105", "elli");
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(msg::kBrushSize), 0, 0);
    grid->addWidget(size_, 0, 1);
    grid->addWidget(new QLabel(msg::kUnitPixels), 0, 2);
    grid->addWidget(new QLabel(msg::kSpongeCoverage), 1, 0);
    grid->addWidget(coverage_, 1, 1);
    grid->addWidget(new QLabel(msg::kUnitPercent), 1, 2);
    auto* form = new QGroupBox(msg::kBrushShape);
    auto* fl = new QHBoxLayout(form);
    fl->addWidget(rect_);
    fl->addWidget(elli_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(form);
    layout->addWidget(soft_);
    layout->addWidget(okCancel(this, "12101", "12102"));
    size_->setText(field(s.size));
    coverage_->setText(field(s.coverage));
    (s.shape == 6 ? rect_ : elli_)->setChecked(true);
    soft_->setChecked(s.soft);
    // The sponge's limit is size 1, not 2 as for the brush, and the controls are disabled to match
    // the opening size.
    elli_->setEnabled(s.size != 1);
    soft_->setEnabled(s.size != 1);
    connect(size_, &QLineEdit::textChanged, this, &SpongeDialog::sizeChanged);
}

void SpongeDialog::sizeChanged() {
    // Size 1 has no ellipse; the ellipse chosen before comes back when the size grows again.
    bool ok = false;
    const int v = number(size_, ok);
    const bool one = ok && v == 1;
    // Just the shape needs saving. The softness box is disabled at size 1 but keeps its check
    // mark, so it needs no restoring.
    if (one && !forced_) {
        chosenRect_ = rect_->isChecked();
        forced_ = true;
    } else if (!one && forced_) {
        (chosenRect_ ? rect_ : elli_)->setChecked(true);
        forced_ = false;
    }
    if (one) rect_->setChecked(true);
    // Unlike in the brush dialog, the ellipse can not be picked while the small size stands.
    elli_->setEnabled(!one);
    soft_->setEnabled(!one);
}

void SpongeDialog::accept() {
    bool ok = false;
    // Coverage is tested before size, so with both wrong the coverage message comes first.
    // number() sets ok afresh on each call, which lets both tests share it.
    const int coverage = number(coverage_, ok);
    if (!ok || coverage < 1 || coverage > 100) {
        ui_.message(QString::fromUtf8(msg::kCoverageRange), BoxIcon::None, BoxButtons::Ok);
        return;
    }
    const int size = number(size_, ok);
    if (!ok || size < 1 || size > 30) {
        ui_.message(QString::fromUtf8(msg::kBrushSizeRange), BoxIcon::None, BoxButtons::Ok);
        return;
    }
    // Reached after both tests have passed; the shape codes are those of the brush dialog, and
    // size and coverage fit 16 bits.
    settings_.shape = rect_->isChecked() ? 6 : 7;
    settings_.soft = soft_->isChecked();
    settings_.size = static_cast<int16_t>(size);
    settings_.coverage = static_cast<int16_t>(coverage);
    QDialog::accept();
}

}  // namespace vistarel::gui
