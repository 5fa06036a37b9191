/*
 * Connects the mask operations to the menu commands and to the palette buttons of the wand and the
 * mask brush. A plain click on a button starts its tool through the tool host, and a Ctrl click
 * opens its settings dialog, which edits values in the application state that the next tool start
 * reads. The wand tool calls back before, during and after its work, so that the window can block
 * input, look for Esc and refresh itself. Creating a mask from the drawing is registered
 * separately, because it needs an outline rasteriser.
 */
#include "gui/mask/mask_tools.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/common/messages.h"
#include "core/tools/mask_brush.h"
#include "core/tools/wand.h"
#include "gui/canvas/canvas_widget.h"
#include "gui/shell/main_window.h"
#include "gui/shell/progress_window.h"
#include "gui/shell/ui_services.h"
#include "gui/tools/brush_dialogs.h"
#include "gui/tools/tool_host.h"
#include "gui/tools/tool_palette.h"

namespace vistarel::gui {

using shell::CommandId;

// The two references are the caller's own variables. They are written only in accept(), so
// "Abbruch" leaves them unchanged, and they must outlive the dialog.
WandDialog::WandDialog(QWidget* parent, int& tolerance, int& gradients)
    : QDialog(parent), tolerance_(tolerance), gradients_(gradients) {
    setObjectName("ZAUBERDLG");
    setWindowTitle("Zauberstabeinstellung");
    toleranceEdit_ = new QLineEdit(QString::number(tolerance));
    toleranceEdit_->setObjectName("16002");
    toleranceEdit_->setMaxLength(6);
    gradientsBox_ = new QCheckBox("Verläufe berücksichtigen");
    gradientsBox_->setObjectName("16003");
    gradientsBox_->setChecked(gradients != 0);
    auto* row = new QHBoxLayout;
    row->addWidget(toleranceEdit_);
    row->addWidget(new QLabel("[%] Farbtontoleranz"));
    auto* buttons = new QDialogButtonBox;
    auto* ok = buttons->addButton("Ok", QDialogButtonBox::AcceptRole);
    ok->setObjectName("16001");
    ok->setDefault(true);
    buttons->addButton("Abbruch", QDialogButtonBox::RejectRole)->setObjectName("16000");
    // accept() is virtual, so this connection ends up in WandDialog::accept() and the values are
    // stored before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(gradientsBox_);
    layout->addWidget(buttons);
}

void WandDialog::accept() {
    gradients_ = gradientsBox_->isChecked() ? 1 : 0;
    bool ok = false;
    // Whole numbers are limited to 0..255: "300" becomes 255 and "-5" becomes 0, while "12.5" or
    // an empty field fails to parse.
    const qlonglong v = toleranceEdit_->text().trimmed().toLongLong(&ok);
    // Text that is no number keeps the tolerance as it was.
    if (ok) tolerance_ = static_cast<int>(std::clamp<qlonglong>(v, 0, 255));
    QDialog::accept();
}

namespace {

// While the wand grows a region, input is swallowed and Esc is looked for between queue
// generations (at most every 50 ms, so large regions are not slowed down by event polling).
class WandGuard : public BusyGuard {
public:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // Esc must reach the guard as a key press, not trigger the window's Esc shortcut.
        if (e->type() == QEvent::ShortcutOverride &&
            static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            e->accept();
            return true;
        }
        return BusyGuard::eventFilter(watched, e);
    }
};

// State for the clicks of one wand tool, shared by its three callbacks. Shared ownership keeps the
// guard alive as long as one of them exists, which matters because the application holds it as an
// event filter during a click.
struct WandRun {
    WandGuard guard;
    QElapsedTimer sincePoll;
};

void startWand(MainWindow& w) {
    AppState& st = w.state();
    if (!st.picture.hasPicture) return;  // stays pressed until released
    tools::WandSettings s;
    // The stored value is limited again here, so the tool gets 0..255 whatever the settings
    // contain.
    s.tolerance = std::clamp(st.settings.wandError, 0, 255);
    s.gradients = st.settings.wandType != 0;
    auto tool = std::make_unique<tools::WandTool>(s);
    tool->button = button::Wand;
    auto run = std::make_shared<WandRun>();
    tool->beforeClick = [&w, run] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // An Esc left over from an earlier click must not stop this one. The invalid timer makes
        // the first poll process events at once.
        run->guard.clear();
        run->sincePoll.invalidate();
        qApp->installEventFilter(&run->guard);
        w.canvas()->setBusy(true);
    };
    tool->stopPoll = [run] {
        // Answers whether the wand should stop. A call 20 ms after the last event round returns
        // false straight away; one after 60 ms restarts the timer, lets the filter see pending
        // events and then asks it for Esc.
        if (run->sincePoll.isValid() && run->sincePoll.elapsed() < 50) return false;
        run->sincePoll.start();
        QCoreApplication::processEvents();
        return run->guard.takeEscape();
    };
    tool->afterClick = [&w, run](const tools::WandResult& r) {
        // Undoes beforeClick. The filter has to go before the message box below, which needs the
        // input that the filter swallows.
        qApp->removeEventFilter(&run->guard);
        w.canvas()->setBusy(false);
        QApplication::restoreOverrideCursor();
        if (r.outOfMemory) w.ui().message(msg::kOutOfMemory, BoxIcon::None, BoxButtons::Ok);
        // What the wand selects, the drawing tools fill.
        w.state().fillShapes = 1;
        w.palette().repaintButton(button::FillSwatch);
        w.canvas()->requestFullRepaint();
        w.updateMenuState();
        w.setStatusText(w.operationText());  // the view text shows the mask
    };
    w.toolHost().start(std::move(tool));
    w.updateMenuState();
}

void startMaskBrush(MainWindow& w) {
    AppState& st = w.state();
    if (!st.picture.hasPicture) return;
    // The settings are marked as those of the mask brush before the tool is built from them; the
    // dialog path in installMask() does the same.
    st.maskBrushSettings.toolKind = tools::BrushKind::MaskBrush;
    auto tool = std::make_unique<tools::MaskBrushTool>(st.maskBrushSettings);
    tool->button = button::MaskBrush;
    w.toolHost().start(std::move(tool));
    w.updateMenuState();
}

}  // namespace

void installMask(MainWindow& w) {
    w.registerCommand(CommandId::InvertMask, [&w] {
        auto& pic = w.state().picture;
        if (!pic.hasPicture) return;
        tools::invertMask(pic);
        w.canvas()->requestFullRepaint();
    });
    w.registerCommand(CommandId::ClearMask, [&w] {
        auto& pic = w.state().picture;
        if (!pic.hasPicture) return;
        tools::clearMask(pic);
        w.canvas()->requestFullRepaint();
        // Clearing can change which commands are possible, for example saving a picture part,
        // which requires a mask.
        w.updateMenuState();
        w.setStatusText("");
    });
    auto& palette = w.palette();
    palette.setAction(button::Wand, [&w](bool ctrl) {
        if (!ctrl) {
            startWand(w);
            return;
        }
        AppState& st = w.state();
        WandDialog d(&w, st.settings.wandError, st.settings.wandType);
        // The result is not needed, since the dialog changes the settings only when accepted. The
        // button is released either way, because no tool was started.
        w.ui().runDialog(d);
        w.palette().releaseButton(button::Wand);
    });
    palette.setAction(button::MaskBrush, [&w](bool ctrl) {
        if (!ctrl) {
            startMaskBrush(w);
            return;
        }
        w.setStatusText("Einstellen der Pinselparamter");
        tools::BrushSettings& s = w.state().maskBrushSettings;
        s.toolKind = tools::BrushKind::MaskBrush;
        BrushDialog d(&w, w.ui(), s);
        w.ui().runDialog(d);
        w.palette().releaseButton(button::MaskBrush);
        w.setStatusText("");
    });
}

void installMaskOutlines(MainWindow& w,
                         std::shared_ptr<const tools::OutlineRasteriser> rasteriser) {
    // Without a rasteriser the command is never registered. Otherwise the handler shares
    // ownership, so the rasteriser lives as long as the command.
    if (!rasteriser) return;
    w.registerCommand(CommandId::MakeMask, [&w, rasteriser] {
        w.setStatusText("Maskierung erzeugen");
        AppState& st = w.state();
        if (!st.picture.hasPicture) return;
        // When the fill cannot begin, no tool is started and the one in use stays.
        if (!tools::beginMaskFill(st.picture, st.drawing, *rasteriser)) return;
        w.toolHost().start(std::make_unique<tools::MaskFillTool>());
        w.canvas()->requestFullRepaint();
        w.updateMenuState();
        w.setStatusText("Maskierung erzeugen");  // the view text now shows the mask
    });
}

}  // namespace vistarel::gui
