// Several steps of undo and redo through the one command path: every command and palette
// button runs through MainWindow::runGuarded and every tool ends through the tool host, and at
// those two places the keeper commits what changed as one step of the history (AppState). A
// command that replaces the picture gets a copy of the old one first.
#pragma once

#include <QString>
#include <string>

#include "core/history/undo_history.h"
#include "core/shell/commands.h"

namespace vistarel::gui {

class MainWindow;

class UndoKeeper {
public:
    explicit UndoKeeper(MainWindow& w);

    // Before a command or a palette button runs: its name for the step, and the current
    // document as the committed state (unless a tool is still running, whose step is open).
    void beforeCommand(shell::CommandId id);
    void beforeButton(int index);
    // After the command, when no tool runs on: the step. A tool started by the command keeps
    // the command's name and commits when it ends.
    void afterCommand();
    void toolStarted();
    void toolEnded();
    // A running tool finished a piece of work: the drawing's part of it becomes a step.
    void toolStepDone();
    // Before a picture is replaced outside the command table (picture bar, frame grab), with
    // the name of the step.
    void keepWholePicture(const std::string& label);
    // The name of the step for work that does not come through the command table (a file
    // dropped on the window).
    void setLabel(const std::string& label) { pendingLabel_ = label; }
    // A new or opened picture: the history starts afresh at the end of the command.
    void startNewHistory() { newHistory_ = true; }

    // Ctrl+Z, Ctrl+Y, the undo button. A running tool ends first, as before any command;
    // nothing happens during an operation or under a modal dialog. Without a step in the
    // history the undo button still puts back the picture's own undo copy.
    void undo();
    void redo();
    bool canUndo() const;
    // "Rückgängig: Schärfen", or the button's standing tip when no step has a name.
    QString undoTip() const;
    // The undo button's picture and tip.
    void refreshButton();

    // "&Schärfen" -> "Schärfen", "Bildteil &öffnen..." -> "Bildteil öffnen", the items of the
    // "Spiegeln" and "Einfärben" popups with the popup's name.
    static std::string commandLabel(shell::CommandId id);
    static std::string buttonLabel(int index);

private:
    bool blocked() const;
    void commit(const std::string& label);
    void showRestored(const history::Restored& r);

    MainWindow& w_;
    history::EditTracker tracker_;
    std::string pendingLabel_;
    std::string toolLabel_;
    bool newHistory_ = false;
};

}  // namespace vistarel::gui
