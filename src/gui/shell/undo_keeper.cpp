/*
 * Turns what a command or a tool changed into labelled steps of the history. Before a command the
 * tracker takes the current document as its baseline and the label is noted; afterwards the
 * difference is committed. If a tool is still running then, the commit waits until the tool ends,
 * under the label saved when it started. Undo and redo restore through the history and set the
 * baseline anew, so that a restored state is not taken for an edit.
 */
#include "gui/shell/undo_keeper.h"

#include <QApplication>
#include <set>

#include "core/common/messages.h"
#include "gui/canvas/canvas_widget.h"
#include "gui/shell/main_window.h"
#include "gui/tools/tool_host.h"
#include "gui/tools/tool_palette.h"

namespace vistarel::gui {

using shell::CommandId;

namespace {

// Commands that replace the picture's buffers: the old picture is copied before they run.
// Cutting the picture is left out: the clipboard holds it, and an undo after a cut finds
// nothing, as before.
bool replacesPicture(CommandId id) {
    static const std::set<CommandId> ids = {CommandId::ConvertPicture, CommandId::Rotate90,
                                            CommandId::PastePicture};
    return ids.count(id) != 0;
}

// Drops leading spaces and trailing spaces and dots, so "Bildteil öffnen..." loses its dots.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '.')) s.pop_back();
    size_t start = 0;
    while (start < s.size() && s[start] == ' ') ++start;
    return s.substr(start);
}

// A menu text without its key hint and its '&' marks.
std::string menuName(const char* text) {
    // A null text becomes an empty name, which commandLabel reads as a command without a popup.
    // "&Drehen...\bStrg+D" gives "Drehen".
    std::string s = text ? text : "";
    if (const size_t hint = s.find('\b'); hint != std::string::npos) s.erase(hint);
    std::string out;
    for (char c : s)
        if (c != '&') out += c;
    return trimmed(out);
}

}  // namespace

UndoKeeper::UndoKeeper(MainWindow& w) : w_(w) {}

std::string UndoKeeper::commandLabel(CommandId id) {
    // These two take their names from the palette buttons' tips, not from a menu text.
    if (id == CommandId::SelectObjects) return buttonLabel(button::Select);
    if (id == CommandId::ApplyParameters) return buttonLabel(button::Apply);
    const shell::Command* c = shell::findCommand(id);
    if (!c) return {};
    const std::string item = menuName(c->text);
    // "Horizontal" alone does not say what was done; the filters' names do.
    const std::string popup = menuName(c->submenu);
    if (!popup.empty() && popup != "Filter") return popup + " " + item;
    return item;
}

std::string UndoKeeper::buttonLabel(int index) {
    // An index outside 0 to 27 gives an empty label and does not reach the table of tips.
    if (index < 0 || index >= 28) return {};
    std::string tip = kButtonTips[static_cast<size_t>(index)];
    // Both cuts are tried in turn: "Pinsel: malt (Strg+P)" first becomes "Pinsel: malt", then
    // "Pinsel".
    for (const char* cut : {" (", ": "})
        if (const size_t at = tip.find(cut); at != std::string::npos) tip.erase(at);
    return tip;
}

void UndoKeeper::beforeCommand(CommandId id) {
    AppState& st = w_.state();
    // While a tool runs the baseline must stay where it is; moving it would drop the tool's
    // uncommitted changes from its step.
    if (!w_.toolHost().running()) tracker_.rebase(st.picture, st.drawing);
    pendingLabel_ = commandLabel(id);
    if (replacesPicture(id))
        tracker_.keepWholePicture(st.picture, st.fileTitle, st.undoHistory.budget());
}

void UndoKeeper::beforeButton(int index) {
    AppState& st = w_.state();
    if (!w_.toolHost().running()) tracker_.rebase(st.picture, st.drawing);
    pendingLabel_ = buttonLabel(index);
}

void UndoKeeper::keepWholePicture(const std::string& label) {
    AppState& st = w_.state();
    if (!w_.toolHost().running()) tracker_.rebase(st.picture, st.drawing);
    // Replaces the label noted by beforeCommand or beforeButton, so the step bears the caller's
    // name.
    pendingLabel_ = label;
    tracker_.keepWholePicture(st.picture, st.fileTitle, st.undoHistory.budget());
}

void UndoKeeper::afterCommand() {
    // A pending new history waits as well, since commit() is what carries it out.
    if (w_.toolHost().running()) return;  // the tool's step is still open
    commit(pendingLabel_);
}

// A copy of its own, because commands run during the tool overwrite pendingLabel_.
void UndoKeeper::toolStarted() { toolLabel_ = pendingLabel_; }

void UndoKeeper::toolEnded() { commit(toolLabel_); }

void UndoKeeper::toolStepDone() {
    AppState& st = w_.state();
    // A step stored now would be lost, as the next commit clears the history.
    if (newHistory_) return;
    // Just the drawing is committed here; changes to the picture wait for toolEnded.
    tracker_.commitDrawing(st.drawing, st.undoHistory, toolLabel_);
    refreshButton();
}

void UndoKeeper::commit(const std::string& label) {
    AppState& st = w_.state();
    // Opening a picture is no step to undo: the history is emptied and the new document becomes
    // the baseline. The flag serves one commit.
    if (newHistory_) {
        newHistory_ = false;
        st.undoHistory.clear();
        tracker_.rebase(st.picture, st.drawing);
    } else {
        tracker_.commit(st.picture, st.drawing, st.undoHistory, label);
    }
    refreshButton();
}

bool UndoKeeper::blocked() const {
    return w_.busy() || QApplication::activeModalWidget() != nullptr;
}

bool UndoKeeper::canUndo() const {
    const AppState& st = w_.state();
    return st.undoHistory.canUndo() || st.picture.undoValid;
}

void UndoKeeper::undo() {
    if (blocked()) return;
    w_.runAsCommand([this] {
        AppState& st = w_.state();
        // The present state becomes the baseline first, then the history is tried, and the
        // picture's own copy comes last.
        tracker_.rebase(st.picture, st.drawing);
        if (st.undoHistory.canUndo()) {
            showRestored(st.undoHistory.undo(st.picture, st.drawing, st.fileTitle));
        } else if (st.picture.undoValid) {
            // An edit too large for the history: the picture's own copy takes it back.
            document::restoreUndo(st.picture);
            // Putting the old pixels back changes the picture too, so it counts as modified.
            st.picture.pictureModified = true;
            tracker_.rebase(st.picture, st.drawing);
            w_.canvas()->requestFullRepaint();
        }
        refreshButton();
    });
}

void UndoKeeper::redo() {
    if (blocked()) return;
    w_.runAsCommand([this] {
        AppState& st = w_.state();
        tracker_.rebase(st.picture, st.drawing);
        if (st.undoHistory.canRedo())
            showRestored(st.undoHistory.redo(st.picture, st.drawing, st.fileTitle));
        refreshButton();
    });
}

void UndoKeeper::showRestored(const history::Restored& r) {
    AppState& st = w_.state();
    // Done before the early return, so the baseline matches the document whether or not anything
    // was restored.
    tracker_.rebase(st.picture, st.drawing);
    if (!r.done) return;
    // The zoom is fitted again when the geometry changed; the window title follows the file title
    // when the picture was restored.
    if (r.geometry) w_.fitZoom();
    if (r.picture) w_.setTitleFromFile(st.fileTitle);
    w_.canvas()->requestFullRepaint();
    // As after any command: the operation's text is cleared, the view's (zoom, mask) renewed.
    w_.setStatusText("");
}

QString UndoKeeper::undoTip() const {
    const AppState& st = w_.state();
    // Asks the history and not canUndo(), because the picture's own copy has no label to show.
    if (st.undoHistory.canUndo() && !st.undoHistory.undoLabel().empty())
        return QString::fromUtf8(msg::kUndoVerb) + ": " +
               QString::fromStdString(st.undoHistory.undoLabel());
    return QString::fromUtf8(kButtonTips[button::Undo]);
}

void UndoKeeper::refreshButton() {
    ToolButtonWidget* b = w_.palette().widget(button::Undo);
    const QString tip = undoTip();
    if (b->toolTip() != tip) b->setToolTip(tip);
    // Repainted even when the tip is unchanged, since the button's picture can change without it.
    b->update();
}

}  // namespace vistarel::gui
