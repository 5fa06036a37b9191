// Everything modal the program shows (message boxes, file, colour and font dialogs, its own
// modal dialogs) goes through this interface: the Qt implementation for people, a scripted
// one for tests.
#pragma once

#include <QDialog>
#include <QFileDialog>
#include <QFont>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/shell/commands.h"

class QWidget;

namespace vistarel::gui {

enum class BoxIcon { None, Information, Warning, Question, Error };
enum class BoxButtons { Ok, OkCancel, SaveDiscardCancel };
// The answer to "save the changes first?".
enum class SaveChoice { Save, Discard, Cancel };

struct FileDialogRequest {
    QString title;
    QString directory;
    unsigned kinds = 0;
    shell::DialogMode mode = shell::DialogMode::Open;
    std::string lastExtension;  // ".TIF": chooses the filter shown first
    QString proposedName;       // saving: the name field's first text
};

// The folder a file dialog starts in: the given one, or its nearest existing parent (a
// folder that has gone, or a Pictures folder never made), else the home folder.
QString existingFolder(const QString& directory);

class UiServices {
public:
    virtual ~UiServices() = default;
    // Titled "Vistarel"; true for OK.
    virtual bool message(const QString& text, BoxIcon icon, BoxButtons buttons) = 0;
    // The same with a caption of its own (the video window's "Digitizer-Error").
    virtual bool captionedMessage(const QString& caption, const QString& text, BoxIcon icon,
                                  BoxButtons buttons) {
        (void)caption;
        return message(text, icon, buttons);
    }
    // Speichern / Verwerfen / Abbrechen, Speichern the default.
    virtual SaveChoice askToSave(const QString& text) = 0;
    // The chosen path, or nothing when cancelled.
    virtual std::optional<QString> fileDialog(const FileDialogRequest& request) = 0;
    virtual std::optional<uint32_t> chooseColour(uint32_t initial,
                                                 std::array<uint32_t, 16>& customColours) = 0;
    virtual std::optional<QFont> chooseFont(const QFont& initial) = 0;
    // Runs one of the program's own modal dialogs; returns QDialog::Accepted or Rejected.
    virtual int runDialog(QDialog& dialog) = 0;
    virtual void beep() = 0;
    // A question answered by one of its own buttons: the index of the one chosen, or -1 for Esc
    // and the window's close button. defaultButton is the one Enter takes.
    virtual int choose(const QString& text, const QStringList& buttons, int defaultButton) = 0;
};

class QtUiServices : public UiServices {
public:
    explicit QtUiServices(QWidget* owner) : owner_(owner) {}
    void setOwner(QWidget* owner) { owner_ = owner; }
    bool message(const QString& text, BoxIcon icon, BoxButtons buttons) override;
    bool captionedMessage(const QString& caption, const QString& text, BoxIcon icon,
                          BoxButtons buttons) override;
    SaveChoice askToSave(const QString& text) override;
    std::optional<QString> fileDialog(const FileDialogRequest& request) override;
    std::optional<uint32_t> chooseColour(uint32_t initial,
                                         std::array<uint32_t, 16>& customColours) override;
    std::optional<QFont> chooseFont(const QFont& initial) override;
    int runDialog(QDialog& dialog) override;
    void beep() override;
    int choose(const QString& text, const QStringList& buttons, int defaultButton) override;

private:
    QWidget* owner_;
};

// Answers from a script; records what was shown.
class ScriptedUiServices : public UiServices {
public:
    struct Shown {
        QString text;
        BoxIcon icon;
        BoxButtons buttons;
    };
    std::vector<Shown> messages;
    std::deque<bool> answers;  // message answers; OK when empty
    // askToSave answers; when empty, the next of `answers`: true Discard, false Cancel.
    std::deque<SaveChoice> saveAnswers;
    std::deque<std::optional<QString>> files;  // file dialog answers; cancel when empty
    std::vector<FileDialogRequest> fileRequests;
    std::function<int(QDialog&)> dialogHandler;  // reject when not set
    std::vector<QString> dialogsRun;             // object names
    std::optional<uint32_t> colourAnswer;
    int beeps = 0;
    std::vector<QString> captions;  // one per entry of messages

    bool message(const QString& text, BoxIcon icon, BoxButtons buttons) override;
    bool captionedMessage(const QString& caption, const QString& text, BoxIcon icon,
                          BoxButtons buttons) override;
    SaveChoice askToSave(const QString& text) override;
    std::optional<QString> fileDialog(const FileDialogRequest& request) override;
    std::optional<uint32_t> chooseColour(uint32_t initial,
                                         std::array<uint32_t, 16>& customColours) override;
    std::optional<QFont> chooseFont(const QFont& initial) override;
    int runDialog(QDialog& dialog) override;
    void beep() override { ++beeps; }

    // choose(): questions asked (text, buttons, default) and the answers given; the default
    // button when no answer is left.
    struct Choice {
        QString text;
        QStringList buttons;
        int defaultButton;
    };
    std::vector<Choice> choices;
    std::deque<int> choiceAnswers;
    int choose(const QString& text, const QStringList& buttons, int defaultButton) override;
};

// Qt name filter for one of our filter entries: patterns matched in either case.
QString qtNameFilter(const shell::FileFilter& f);

// A save dialog's default extension follows the chosen filter: a name typed without one gets
// the extension of the filter's kind, and the fallback under a filter of several kinds.
void followFilterExtension(QFileDialog& dialog, const std::vector<shell::FileFilter>& filters,
                           const std::string& fallback);

}  // namespace vistarel::gui
