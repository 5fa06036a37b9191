/*
 * Builds two modal dialogs, one that picks a new picture format and one that sets the size and
 * screen for a black and white picture. The first runs the conversion through a callback while it
 * is still open; the second only stores a checked choice for its caller. The rules about allowed
 * formats, proportions and valid sizes come from the processing code, and the dialogs translate
 * between those answers and their widgets. Radio buttons are matched to results by their position
 * in an array, so the order of the arrays matters.
 */
#include "gui/picture/convert_dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/common/messages.h"
#include "gui/shell/ui_services.h"

namespace vistarel::gui {

using document::PictureType;
namespace proc = processing;

namespace {

// Buttons in a QDialog are auto-default unless told otherwise, and a focused one would then take
// over Enter. Switching this off for the others keeps Enter on the intended button when the focus
// is on a text field.
QPushButton* pushButton(const char* text, int id, bool isDefault) {
    auto* b = new QPushButton(QString::fromUtf8(text));
    b->setObjectName(QString::number(id));
    b->setDefault(isDefault);
    b->setAutoDefault(isDefault);
    return b;
}

QRadioButton* radio(const char* text, int id) {
    auto* r = new QRadioButton(QString::fromUtf8(text));
    r->setObjectName(QString::number(id));
    return r;
}

// Both size fields get their text from this one formatter, so initial values and later rewrites
// look the same.
QString field(uint32_t v) { return QString::fromStdString(proc::BlackWhiteSize::fieldText(v)); }

}  // namespace

// `convert` is called from accept() with the chosen type and this dialog; it may be empty, in
// which case accepting just closes the dialog.
ConvertDialog::ConvertDialog(QWidget* parent, PictureType current,
                             std::function<void(PictureType, QDialog&)> convert)
    : QDialog(parent), convert_(std::move(convert)) {
    setObjectName("BILDKONV");
    setWindowTitle(msg::kConvertTitle);
    const proc::ConvertDialogState state = proc::convertDialogState(current);

    auto* currentGroup = new QGroupBox(msg::kCurrentFormat);
    auto* cl = new QVBoxLayout(currentGroup);
    auto* currentText = new QLabel(QString::fromUtf8(state.currentText));
    currentText->setObjectName(QString::number(kConvertCurrentText));
    cl->addWidget(currentText);

    auto* newGroup = new QGroupBox(msg::kConvertNewFormat);
    newGroup->setObjectName("8002");
    auto* nl = new QVBoxLayout(newGroup);
    // The position in this array is the index used by state.enabled, state.checked and
    // convertTarget(). The object names are counted up from kConvertToBlackWhite, so the four ids
    // must stay consecutive and in this order.
    const char* texts[4] = {msg::kConvertToBlackWhite, msg::kConvertToGrey, msg::kConvertToPalette,
                            msg::kConvertToTrueColour};
    for (int i = 0; i < 4; ++i) {
        targets_[size_t(i)] = radio(texts[i], kConvertToBlackWhite + i);
        targets_[size_t(i)]->setEnabled(state.enabled[size_t(i)]);
        nl->addWidget(targets_[size_t(i)]);
    }
    // The buttons share the group box as parent, which makes them exclusive: checking one clears
    // the others.
    targets_[state.checked]->setChecked(true);

    auto* run = pushButton(msg::kConvertButton, kConvertRun, true);
    auto* cancel = pushButton(msg::kCancel, kConvertCancel, false);
    connect(run, &QPushButton::clicked, this, &ConvertDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(run);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(currentGroup);
    layout->addWidget(newGroup);
    layout->addLayout(buttons);
}

void ConvertDialog::accept() {
    int checked = 0;
    for (int i = 0; i < 4; ++i)
        if (targets_[size_t(i)]->isChecked()) checked = i;
    // The conversion runs before the dialog closes, so the callback can use the dialog as parent
    // for further windows. The dialog is accepted afterwards whatever happened in the callback,
    // since no result is returned.
    if (convert_) convert_(proc::convertTarget(checked), *this);
    QDialog::accept();
}

// size_ holds the real dimensions, and the two fields only display and edit them. Each edit goes
// to size_ first, which reports whether the opposite field has to be rewritten.
DitherDialog::DitherDialog(QWidget* parent, UiServices& ui, uint32_t pictureWidth,
                           uint32_t pictureHeight)
    : QDialog(parent), ui_(ui), size_(pictureWidth, pictureHeight) {
    setObjectName("BILDRAST");
    setWindowTitle(msg::kDitherTitle);

    width_ = new QLineEdit(field(size_.width()));
    width_->setObjectName(QString::number(kMonoWidth));
    width_->setMaxLength(8);
    height_ = new QLineEdit(field(size_.height()));
    height_->setObjectName(QString::number(kMonoHeight));
    height_->setMaxLength(8);
    height_->setEnabled(size_.heightEnabled());
    proportional_ = new QCheckBox(msg::kProportional);
    proportional_->setObjectName(QString::number(kMonoProportional));
    proportional_->setChecked(size_.proportional());

    // Only the user's own edits count: the program's rewrite of the other field must not
    // feed back (textEdited, not textChanged).
    connect(width_, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (size_.widthEdited(t.toStdString())) height_->setText(field(size_.height()));
    });
    connect(height_, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (size_.heightEdited(t.toStdString())) width_->setText(field(size_.width()));
    });
    connect(proportional_, &QCheckBox::toggled, this, [this](bool on) {
        size_.setProportional(on);
        // Whether the height can be edited is asked of size_ after the switch, not before, because
        // the answer may depend on the new setting.
        height_->setEnabled(size_.heightEnabled());
        if (on) width_->setFocus();
    });

    auto* sizeGrid = new QGridLayout;
    sizeGrid->addWidget(new QLabel(msg::kDitherWidth), 0, 0);
    sizeGrid->addWidget(width_, 0, 1);
    sizeGrid->addWidget(new QLabel(QString::fromUtf8(msg::kDitherHeight)), 1, 0);
    sizeGrid->addWidget(height_, 1, 1);
    sizeGrid->addWidget(new QLabel(msg::kDitherPixel), 1, 2);
    sizeGrid->addWidget(proportional_, 2, 1);

    auto* screenGroup = new QGroupBox(msg::kScreenGroup);
    auto* sl = new QVBoxLayout(screenGroup);
    // The order gives the buttons their index for ditherScreen() in accept(): Dot is 0 and Fine is
    // 4. Reordering the rows would change which screen is chosen, and also which one is
    // preselected below.
    const std::pair<const char*, int> screens[5] = {{msg::kScreenDot, kMonoDot},
                                                    {msg::kScreenHLine, kMonoHLine},
                                                    {msg::kScreenBayer, kMonoBayer},
                                                    {msg::kScreenVLine, kMonoVLine},
                                                    {msg::kScreenFine, kMonoFine}};
    for (size_t i = 0; i < 5; ++i) {
        screens_[i] = radio(screens[i].first, screens[i].second);
        sl->addWidget(screens_[i]);
    }
    screens_[4]->setChecked(true);

    auto* ok = pushButton(msg::kOk, kMonoOk, true);
    auto* cancel = pushButton(msg::kCancel, kMonoCancel, false);
    connect(ok, &QPushButton::clicked, this, &DitherDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sizeGrid);
    layout->addWidget(screenGroup);
    layout->addLayout(buttons);
    width_->setFocus();
}

// An invalid size keeps the dialog open with the focus back in the width field. screen_ is set
// only once the size has passed, before the dialog reports acceptance.
void DitherDialog::accept() {
    if (!size_.valid()) {
        ui_.message(msg::kConvertSizeRange, BoxIcon::Warning, BoxButtons::Ok);
        width_->setFocus();
        return;
    }
    int checked = -1;  // none: Fine
    for (size_t i = 0; i < screens_.size(); ++i)
        if (screens_[i]->isChecked()) checked = int(i);
    screen_ = proc::ditherScreen(checked);
    QDialog::accept();
}

}  // namespace vistarel::gui
