// The mask tools of the palette: the magic wand and the mask brush (with Ctrl their settings
// dialogs). The mask commands of the "Bild" menu are in gui/commands/picture_menu.cpp.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <algorithm>

#include "core/common/messages.h"
#include "core/tools/mask_brush.h"
#include "core/tools/wand.h"
#include "gui/canvas/canvas_widget.h"
#include "gui/shell/main_window.h"
#include "gui/shell/progress_window.h"
#include "gui/shell/ui_services.h"
#include "gui/tools/brush_dialogs.h"
#include "gui/tools/tool_families.h"
#include "gui/tools/tool_host.h"
#include "gui/tools/tool_palette.h"
#include "gui/tools/wand_dialog.h"

namespace vistarel::gui {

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

struct WandRun {
    WandGuard guard;
    QElapsedTimer sincePoll;
};

void startWand(MainWindow& w) {
    AppState& st = w.state();
    if (!st.picture.hasPicture) return;  // stays pressed until released
    tools::WandSettings s;
    s.tolerance = std::clamp(st.settings.wandError, 0, 255);
    s.gradients = st.settings.wandType != 0;
    auto tool = std::make_unique<tools::WandTool>(s);
    tool->button = button::Wand;
    auto run = std::make_shared<WandRun>();
    tool->beforeClick = [&w, run] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        run->guard.clear();
        run->sincePoll.invalidate();
        qApp->installEventFilter(&run->guard);
        w.canvas()->setBusy(true);
    };
    tool->stopPoll = [run] {
        if (run->sincePoll.isValid() && run->sincePoll.elapsed() < 50) return false;
        run->sincePoll.start();
        QCoreApplication::processEvents();
        return run->guard.takeEscape();
    };
    tool->afterClick = [&w, run](const tools::WandResult& r) {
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
    st.maskBrushSettings.toolKind = tools::BrushKind::MaskBrush;
    auto tool = std::make_unique<tools::MaskBrushTool>(st.maskBrushSettings);
    tool->button = button::MaskBrush;
    w.toolHost().start(std::move(tool));
    w.updateMenuState();
}

}  // namespace

void installMaskTools(MainWindow& w) {
    auto& palette = w.palette();
    palette.setAction(button::Wand, [&w](bool ctrl) {
        if (!ctrl) {
            startWand(w);
            return;
        }
        AppState& st = w.state();
        WandDialog d(&w, st.settings.wandError, st.settings.wandType);
        w.ui().runDialog(d);
        w.palette().releaseButton(button::Wand);
    });
    palette.setAction(button::MaskBrush, [&w](bool ctrl) {
        if (!ctrl) {
            startMaskBrush(w);
            return;
        }
        w.setStatusText(msg::kStatusBrushSettings);
        tools::BrushSettings& s = w.state().maskBrushSettings;
        s.toolKind = tools::BrushKind::MaskBrush;
        BrushDialog d(&w, w.ui(), s);
        w.ui().runDialog(d);
        w.palette().releaseButton(button::MaskBrush);
        w.setStatusText("");
    });
}

}  // namespace vistarel::gui
