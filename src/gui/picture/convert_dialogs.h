// "Bildkonvertierung" (BILDKONV): the target type of a conversion; and "Dithermodus"
// (BILDRAST): new size and screen of a conversion to black-and-white. What they offer and
// compute comes from core/processing/convert_dialog.h.
#pragma once

#include <QDialog>
#include <functional>

#include "core/document/picture.h"
#include "core/processing/convert_dialog.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace vistarel::gui {

class UiServices;

// Control ids of the conversion dialog (object names of its widgets).
inline constexpr int kConvertCurrentText = 9000;
inline constexpr int kConvertToBlackWhite = 9001;  // 9001 ... 9004 in the order of kConvertTargets
inline constexpr int kConvertToGrey = 9002;
inline constexpr int kConvertToPalette = 9003;
inline constexpr int kConvertToTrueColour = 9004;
inline constexpr int kConvertCancel = 9005;
inline constexpr int kConvertRun = 9006;

// Control ids of the dither-mode dialog.
inline constexpr int kMonoHeight = 13000;
inline constexpr int kMonoWidth = 13001;
inline constexpr int kMonoOk = 13002;
inline constexpr int kMonoCancel = 13003;
inline constexpr int kMonoDot = 13004;
inline constexpr int kMonoHLine = 13005;
inline constexpr int kMonoBayer = 13006;
inline constexpr int kMonoVLine = 13007;
inline constexpr int kMonoFine = 13008;
inline constexpr int kMonoProportional = 13009;

class ConvertDialog : public QDialog {
    Q_OBJECT
public:
    // `convert` runs the conversion to the checked target when "Konvertieren" is pressed,
    // before the dialog closes (the dialog owns any dialog it opens).
    ConvertDialog(QWidget* parent, document::PictureType current,
                  std::function<void(document::PictureType, QDialog&)> convert);
    void accept() override;

private:
    std::array<QRadioButton*, 4> targets_{};
    std::function<void(document::PictureType, QDialog&)> convert_;
};

class DitherDialog : public QDialog {
    Q_OBJECT
public:
    DitherDialog(QWidget* parent, UiServices& ui, uint32_t pictureWidth, uint32_t pictureHeight);
    uint32_t newWidth() const { return size_.width(); }
    uint32_t newHeight() const { return size_.height(); }
    processing::ScreenType screen() const { return screen_; }
    void accept() override;

private:
    UiServices& ui_;
    processing::BlackWhiteSize size_;
    processing::ScreenType screen_ = processing::ScreenType::Fine;
    QLineEdit* width_;
    QLineEdit* height_;
    QCheckBox* proportional_;
    std::array<QRadioButton*, 5> screens_{};
};

}  // namespace vistarel::gui
