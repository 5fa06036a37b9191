// Menu "Grafik": mark all and remove marks, delete the marked objects and bring them to the
// front or the back, append a drawing ("Zuladen") and save the marked objects. Duplicating,
// moving and trimming are tools (gui/tools/drawing_tools.cpp).
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "core/common/file_io.h"
#include "core/common/messages.h"
#include "core/vector/edit.h"
#include "core/vector/groups.h"
#include "core/vector/render_overlay.h"
#include "core/vector/vmg.h"
#include "core/vector/wmf.h"
#include "gui/canvas/canvas_widget.h"
#include "gui/commands/command_support.h"
#include "gui/commands/menus.h"
#include "gui/picture/drawing_clipboard.h"
#include "gui/render/canvas_renderer.h"
#include "gui/shell/main_window.h"
#include "gui/shell/ui_services.h"
#include "gui/tools/parameter_dialog.h"
#include "gui/tools/tool_host.h"

namespace vistarel::gui {

using shell::CommandId;

namespace {

// Mark all and remove marks: the marks are the dotted second drawing of an object, so
// toggling them is one exclusive-or overlay each.
void setMarks(MainWindow& w, bool mark) {
    AppState& st = w.state();
    auto& d = st.drawing;
    CanvasFeedback fb(w.canvas());
    // Bring the canvas up to date before any flag changes, so a pending rebuild cannot draw
    // marks that the overlay then removes again.
    w.canvas()->framebufferForFeedback();
    const auto m = mappingOf(st);
    const auto rs = renderSettingsOf(st);
    for (int i = 0; i < d.objectCount(); ++i) {
        auto& o = d.objectAt(i);
        if ((o.selected != 0) == mark) continue;
        o.selected = mark ? 1 : 0;
        d.selectedCount += mark ? 1 : -1;
        if (!st.view.previewMode) vector::showObjectOverlay(fb, m, d, o, vector::kModeSelected, rs);
    }
    d.recountSelected();
    if (st.view.previewMode) w.canvas()->requestFullRepaint();
    w.updateMenuState();
}

// Delete, front and back: a table edit, then the canvas shows the new table at once.
void editTable(MainWindow& w, void (*edit)(vector::Drawing&)) {
    AppState& st = w.state();
    edit(st.drawing);
    st.drawing.recountSelected();
    setDrawingModified(st, true);
    w.canvas()->fullRepaintNow();
    w.updateMenuState();
}

void deleteMarked(vector::Drawing& d) { vector::deleteSelected(d); }

void cmdMergeDrawing(MainWindow& w) {
    AppState& st = w.state();
    w.setStatusText(msg::kStatusAppendDrawing);
    st.dialogDirectory = st.settings.drawingDirectory;
    const auto path =
        chooseFile(w, msg::kStatusAppendDrawing, shell::kinds::Vmg, shell::DialogMode::Open);
    if (path) {
        vistarel::common::ByteBlock bytes;
        std::vector<vector::VectorObject> objects;
        bool readable;
        {
            WaitCursor wait;
            readable =
                common::readWholeFile(*path, bytes) && vector::decodeVmg(bytes, objects).isDone();
            // A file whose objects do not fit is skipped without a message.
            if (readable && vector::mergeVmg(bytes, st.drawing).isDone())
                st.drawing.recountSelected();
        }
        if (!readable) w.ui().message(msg::kCannotRead, BoxIcon::Error, BoxButtons::Ok);
        st.settings.drawingDirectory = st.dialogDirectory;
        setDrawingModified(st, true);
        w.canvas()->requestFullRepaint();
        w.updateMenuState();
    }
    w.setStatusText("");
}

void cmdSaveSelected(MainWindow& w) {
    AppState& st = w.state();
    w.setStatusText(msg::kStatusSaveSelection);
    const auto path =
        chooseFile(w, msg::kStatusSaveSelection, shell::kinds::Vmg, shell::DialogMode::Save);
    if (path && (!common::fileExists(*path) ||
                 w.ui().message(msg::kOverwrite, BoxIcon::Warning, BoxButtons::OkCancel))) {
        bool ok;
        {
            WaitCursor wait;
            ok = vector::saveSelectedVmgFile(*path, st.drawing).isDone();
        }
        if (!ok) w.ui().message(msg::kSaveFailed, BoxIcon::Warning, BoxButtons::Ok);
    }
    w.setStatusText("");
}

// Gruppe Bilden: the selection becomes one group, then nothing is selected.
void cmdMakeGroup(MainWindow& w) {
    AppState& st = w.state();
    vector::buildGroup(st.drawing);
    setDrawingModified(st, true);
    setMarks(w, false);
}

// Gruppe Auflösen: the marks stay, nothing is redrawn.
void cmdDissolveGroup(MainWindow& w) {
    AppState& st = w.state();
    vector::dissolveGroup(st.drawing);
    setDrawingModified(st, true);
    w.updateMenuState();
}

// Kontur Bilden: group the selection, then chain its paths into one filled outline.
void cmdMakeContour(MainWindow& w) {
    AppState& st = w.state();
    syncDrawingParameters(st);  // the head takes the fill colour chosen now
    vector::buildGroup(st.drawing);
    setDrawingModified(st, true);
    if (vector::buildContour(st.drawing) == vector::ContourResult::TooComplex)
        w.ui().message(msg::kContourTooComplex, BoxIcon::Warning, BoxButtons::Ok);
    w.canvas()->fullRepaintNow();
    w.updateMenuState();
}

void cmdDissolveContour(MainWindow& w) {
    AppState& st = w.state();
    vector::dissolveContour(st.drawing);
    setDrawingModified(st, true);
    w.canvas()->fullRepaintNow();
    w.updateMenuState();
}

// Kopieren and Ausschneiden: both forms are made and handed over first; a cut deletes only
// what the clipboard then really holds.
void cmdCopyDrawing(MainWindow& w, bool cut) {
    AppState& st = w.state();
    bool taken;
    {
        WaitCursor wait;
        st.drawing.recountSelected();
        taken = copyDrawingToClipboard(st.drawing, st.picture);
    }
    if (cut && taken) {
        editTable(w, deleteMarked);
        return;
    }
    w.updateMenuState();
}

// Einfügen: the pasted objects arrive on top, selected.
void cmdPasteDrawing(MainWindow& w) {
    AppState& st = w.state();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!offersDrawing(data)) return;
    common::Outcome r;
    {
        WaitCursor wait;
        r = pasteDrawingFrom(*data, st.drawing);
    }
    if (r.isDone()) {
        setDrawingModified(st, true);
        w.canvas()->fullRepaintNow();
    } else if (r.reason() == common::Reason::TooLarge) {
        w.ui().message(msg::kNoMoreObjects, BoxIcon::Warning, BoxButtons::Ok);
    } else {
        w.ui().captionedMessage("", msg::kMetaFailed, BoxIcon::Error, BoxButtons::Ok);
    }
    w.updateMenuState();
}

}  // namespace

void installDrawingMenu(MainWindow& w) {
    w.registerCommand(CommandId::MarkAll, [&w] { setMarks(w, true); });
    w.registerCommand(CommandId::RemoveMarks, [&w] { setMarks(w, false); });
    w.registerCommand(CommandId::DeleteSelection, [&w] { editTable(w, deleteMarked); });
    w.registerCommand(CommandId::BringToFront,
                      [&w] { editTable(w, vector::bringSelectedToFront); });
    w.registerCommand(CommandId::SendToBack, [&w] { editTable(w, vector::sendSelectedToBack); });
    w.registerCommand(CommandId::AppendDrawing, [&w] { cmdMergeDrawing(w); });
    w.registerCommand(CommandId::SaveSelection, [&w] { cmdSaveSelected(w); });
    w.registerCommand(CommandId::MakeGroup, [&w] { cmdMakeGroup(w); });
    w.registerCommand(CommandId::DissolveGroup, [&w] { cmdDissolveGroup(w); });
    w.registerCommand(CommandId::MakeContour, [&w] { cmdMakeContour(w); });
    w.registerCommand(CommandId::DissolveContour, [&w] { cmdDissolveContour(w); });
    w.registerCommand(CommandId::CopyDrawing, [&w] { cmdCopyDrawing(w, false); });
    w.registerCommand(CommandId::CutDrawing, [&w] { cmdCopyDrawing(w, true); });
    w.registerCommand(CommandId::PasteDrawing, [&w] { cmdPasteDrawing(w); });
    // "Einfügen" follows what the clipboard offers (the picture menu updates on changes).
    w.clipboardHasDrawing = [] { return clipboardOffersDrawing(); };
}

}  // namespace vistarel::gui
