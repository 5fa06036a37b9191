/*
 * Builds the two questions asked when saving, which return their answers in different ways. The
 * TIFF dialog ends with plain accept or reject, and the caller then reads choice() from the radio
 * buttons. The JPEG dialog has no getter: its result code is the quality itself, and a cancel
 * gives QDialog's 0, so no quality may be 0.
 */
#include "gui/shell/save_dialogs.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/common/messages.h"
#include "core/formats/jpeg_encoder.h"

namespace vistarel::gui {

using document::PictureType;

TiffCompressionDialog::TiffCompressionDialog(QWidget* parent, PictureType type) : QDialog(parent) {
    setObjectName("DATKOMP");
    setWindowTitle(msg::kTiffCompressionCaption);
    auto* layout = new QVBoxLayout(this);
    auto* format = new QGroupBox(msg::kCurrentFormat);
    auto* fl = new QVBoxLayout(format);
    fl->addWidget(new QLabel(QString::fromUtf8(document::typeText(type))));
    auto* kind = new QGroupBox(msg::kCompressionKind);
    auto* kl = new QVBoxLayout(kind);
    none_ = new QRadioButton(msg::kCompressionNone);
    none_->setObjectName("none");
    lzw_ = new QRadioButton(msg::kCompressionLzw);
    lzw_->setObjectName("lzw");
    packbits_ = new QRadioButton(msg::kCompressionPackBits);
    packbits_->setObjectName("packbits");
    // One parent for all three makes them exclusive, so checking the preset below is enough to
    // leave exactly one on.
    for (auto* r : {none_, lzw_, packbits_}) kl->addWidget(r);
    (type == PictureType::BlackWhite ? packbits_ : none_)->setChecked(true);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(msg::kOk, QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(msg::kCancel, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(format);
    layout->addWidget(kind);
    layout->addWidget(buttons);
}

// Reads the buttons directly, so call it while the dialog still exists. Whatever is not PackBits
// or LZW counts as no compression.
formats::TiffCompression TiffCompressionDialog::choice() const {
    if (packbits_->isChecked()) return formats::TiffCompression::PackBits;
    if (lzw_->isChecked()) return formats::TiffCompression::Lzw;
    return formats::TiffCompression::None;
}

JpegQualityDialog::JpegQualityDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("JPGPARAM");
    setWindowTitle(msg::kJpegQualityTitle);
    auto* layout = new QVBoxLayout(this);
    const std::pair<const char*, int> buttons[] = {
        {msg::kJpegHighCompression, formats::kJpegQualityHigh},
        {msg::kJpegMediumCompression, formats::kJpegQualityMedium},
        {msg::kJpegLowCompression, formats::kJpegQualityLow},
    };
    for (const auto& [text, quality] : buttons) {
        auto* b = new QPushButton(QString::fromUtf8(text));
        // The object name is the quality number, so changing a quality constant also renames its
        // button.
        b->setObjectName(QString::number(quality));
        // A plain copy, because before C++20 a lambda cannot capture a structured binding.
        const int q = quality;
        connect(b, &QPushButton::clicked, this, [this, q] { done(q); });
        layout->addWidget(b);
        // Medium takes default and focus, so Enter picks it.
        if (q == formats::kJpegQualityMedium) {
            b->setDefault(true);
            b->setFocus();
        }
    }
    auto* cancel = new QPushButton(QString::fromUtf8(msg::kCancel));
    cancel->setObjectName("cancel");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(cancel);
}

}  // namespace vistarel::gui
