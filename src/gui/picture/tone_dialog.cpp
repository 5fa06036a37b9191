/*
 * Runs the tone dialog and its preview on the canvas. Moving a slider changes only the dialog's
 * own settings and the value text. "Test" turns these settings into tables, which the overlay uses
 * to repaint the picture in each frame without altering it. OK applies the settings to the picture
 * itself, and both ways out take the overlay off and ask for a repaint.
 */
#include "gui/picture/tone_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <new>

#include "core/common/messages.h"
#include "core/display/display_convert.h"
#include "core/display/display_tables.h"
#include "core/display/view.h"
#include "gui/canvas/canvas_widget.h"
#include "gui/picture/busy_scope.h"
#include "gui/shell/main_window.h"
#include "gui/shell/ui_services.h"

namespace vistarel::gui {

using processing::ScrollCode;
using processing::ToneSlider;

namespace {

// One column of the dialog. The ids become object names, and the position in kSliders is also the
// index into bars_ and values_, so the three arrays must keep the same order.
struct SliderInfo {
    ToneSlider slider;
    const char* barId;
    const char* valueId;
    const char* caption;
};
// In the dialog's order, left to right.
constexpr std::array<SliderInfo, 6> kSliders = {{
    {ToneSlider::Contrast, "3005", "3000", msg::kToneContrast},
    {ToneSlider::Brightness, "3004", "3001", msg::kToneBrightness},
    {ToneSlider::Gamma, "3014", "3013", msg::kToneGamma},
    {ToneSlider::Red, "3006", "3009", msg::kToneRed},
    {ToneSlider::Green, "3007", "3010", msg::kToneGreen},
    {ToneSlider::Blue, "3008", "3011", msg::kToneBlue},
}};

// A vertical scroll bar's actions as scroll codes: its top end is "up".
ScrollCode scrollCodeOf(int action) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            return ScrollCode::LineUp;
        case QAbstractSlider::SliderSingleStepAdd:
            return ScrollCode::LineDown;
        case QAbstractSlider::SliderPageStepSub:
            return ScrollCode::PageUp;
        case QAbstractSlider::SliderPageStepAdd:
            return ScrollCode::PageDown;
        case QAbstractSlider::SliderMove:
            return ScrollCode::ThumbTrack;
        default:
            return ScrollCode::Other;
    }
}

}  // namespace

// Further calls only exchange the tables. The hook is installed once: saving it again would store
// this overlay's own hook as `previous_`, and painting would then call itself without end.
void TonePreviewOverlay::show(const processing::TonePreview& tables) {
    tables_ = tables;
    CanvasWidget* canvas = w_.canvas();
    if (!active_) {
        previous_ = canvas->overlay;
        // The picture goes first, because it would cover whatever the earlier hook draws. The hook
        // captures `this`, so it must be gone before the overlay dies; the destructor sees to
        // that.
        canvas->overlay = [this](QImage& frame) {
            paint(frame);
            if (previous_) previous_(frame);
        };
        active_ = true;
    }
    canvas->requestFullRepaint();
}

void TonePreviewOverlay::remove() {
    // Makes repeated calls harmless: a button handler removes the overlay and the destructor calls
    // this again.
    if (!active_) return;
    w_.canvas()->overlay = previous_;
    previous_ = nullptr;
    active_ = false;
    w_.canvas()->requestFullRepaint();
}

void TonePreviewOverlay::paint(QImage& frame) const {
    // The pixels are written directly as 32-bit values below, so a frame of another layout is left
    // alone.
    if (frame.format() != QImage::Format_RGB32 && frame.format() != QImage::Format_ARGB32) return;
    const AppState& st = w_.state();
    const auto& pic = st.picture;
    if (!pic.hasPicture) return;
    const auto& g = st.settings.screenGamma;
    // Starts from the display's regular tables and exchanges only the three gamma curves. The
    // screen gamma is not lost, since test() has already passed it into the preview tables.
    display::DisplayTables tables = display::buildDisplayTables(24, g[0], g[1], g[2]);
    tables.gammaRed = tables_.red;
    tables.gammaGreen = tables_.green;
    tables.gammaBlue = tables_.blue;
    const display::DisplaySource src = display::prepareDisplay(pic, tables);
    if (!src.valid) return;
    display::View v;
    // Taken from the current state on every frame, so the preview follows zooming and scrolling.
    v.zoom = display::normaliseZoom(st.view.zoom);
    v.scrollX = st.view.scrollX;
    v.scrollY = st.view.scrollY;
    v.rulersShown = st.view.rulersShown;
    display::layoutView(v, frame.width(), frame.height(), int(pic.width()), int(pic.height()));
    display::Frame<uint32_t> f;
    f.pixels = reinterpret_cast<uint32_t*>(frame.bits());
    // Counted in pixels, not bytes: a line of 2560 bytes gives 640.
    f.stride = frame.bytesPerLine() / 4;
    f.width = frame.width();
    f.height = frame.height();
    display::paintTrueColour(src, v, {0, 0, frame.width(), frame.height()}, f);
}

ToneDialog::ToneDialog(MainWindow& w) : QDialog(&w), w_(w), preview_(w) {
    setObjectName("BILDBEA");
    setWindowTitle(msg::kToneTitle);
    // No system menu: the dialog ends through its buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    const bool grey = w.state().picture.pictureType == document::PictureType::Grey;

    auto* sliders = new QGridLayout;
    for (size_t i = 0; i < kSliders.size(); ++i) {
        const SliderInfo& info = kSliders[i];
        auto* value = new QLabel;
        value->setObjectName(info.valueId);
        value->setAlignment(Qt::AlignCenter);
        auto* bar = new QScrollBar(Qt::Vertical);
        bar->setObjectName(info.barId);
        bar->setRange(-50, 50);
        bar->setSingleStep(1);
        bar->setPageStep(10);
        bar->setMinimumHeight(160);
        bar->setValue(processing::toneSliderPosition(settings_, info.slider));
        value->setText(QString::fromStdString(processing::toneValueText(settings_, info.slider)));
        auto* caption = new QLabel(QString::fromUtf8(info.caption));
        caption->setAlignment(Qt::AlignCenter);
        const bool colour = info.slider == ToneSlider::Red || info.slider == ToneSlider::Green ||
                            info.slider == ToneSlider::Blue;
        // A grey picture has no separate channels to shift, so the three colour sliders stay
        // visible but locked.
        if (colour && grey) bar->setEnabled(false);
        const int col = static_cast<int>(i);
        sliders->addWidget(value, 0, col);
        sliders->addWidget(bar, 1, col, Qt::AlignHCenter);
        sliders->addWidget(caption, 2, col);
        // Qt emits actionTriggered after it has moved the slider position but before that becomes
        // the value. This lets scrolled() replace the position, and setting the start value above
        // does not trigger it.
        connect(bar, &QAbstractSlider::actionTriggered, this,
                [this, col](int action) { scrolled(col, action); });
        bars_[i] = bar;
        values_[i] = value;
    }

    auto* testButton = new QPushButton(msg::kToneTest);
    testButton->setObjectName("3012");
    // Enter therefore runs the preview and does not close the dialog. OK and Abbruch have
    // autoDefault off so that they don't take over this role when they get the focus.
    testButton->setDefault(true);
    auto* ok = new QPushButton(msg::kOk);
    ok->setObjectName("3002");
    ok->setAutoDefault(false);
    auto* cancel = new QPushButton(msg::kCancel);
    cancel->setObjectName("3003");
    cancel->setAutoDefault(false);
    connect(testButton, &QPushButton::clicked, this, &ToneDialog::test);
    connect(ok, &QPushButton::clicked, this, &ToneDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &ToneDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(testButton);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sliders);
    layout->addLayout(buttons);
}

void ToneDialog::scrolled(int index, int action) {
    QScrollBar* bar = bars_[size_t(index)];
    const ToneSlider slider = kSliders[size_t(index)].slider;
    // toneScroll receives the position Qt proposes together with the kind of action, and its
    // answer is written back to the bar. The text is made afterwards so that it shows the updated
    // setting.
    const int position =
        processing::toneScroll(settings_, slider, scrollCodeOf(action), bar->sliderPosition());
    bar->setSliderPosition(position);
    values_[size_t(index)]->setText(
        QString::fromStdString(processing::toneValueText(settings_, slider)));
}

void ToneDialog::test() {
    // Set before the tables are computed and kept in the settings that accept() later hands to
    // applyTone.
    settings_.testShown = true;
    const auto& g = w_.state().settings.screenGamma;
    preview_.show(processing::tonePreview(settings_, g[0], g[1], g[2]));
}

void ToneDialog::accept() {
    try {
        // Ends with the try block, so the busy state is already over when the out-of-memory
        // message appears. The dialog closes in that case too.
        BusyScope busy(w_);
        // The dialog runs only for pictures the tone curves take, so it is done here.
        (void)processing::applyTone(w_.state().picture, settings_, w_.progress());
    } catch (const std::bad_alloc&) {  // a button handler must not let it escape
        w_.ui().message(msg::kOutOfMemory, BoxIcon::None, BoxButtons::Ok);
    }
    // Must go once the picture is changed; otherwise the curves would show a second time on top of
    // the new pixels.
    preview_.remove();
    // remove() returns without a repaint when "Test" was never pressed, so the changed picture
    // needs this request.
    w_.canvas()->requestFullRepaint();
    QDialog::accept();
}

// Escape also arrives here through QDialog. There is nothing to undo, as the sliders have only
// touched settings_.
void ToneDialog::reject() {
    preview_.remove();
    w_.canvas()->requestFullRepaint();
    QDialog::reject();
}

}  // namespace vistarel::gui
