/*
 * Puts modal questions to the user through Qt dialogs, or, for tests, takes the answers from
 * queues filled beforehand. The Qt file dialog rests on three helpers: one writes the filter
 * texts, one recognises the chosen filter by that same text, and one finds a folder to start in.
 * Scripted answers are taken from the front, so they must be queued in the order the questions
 * come. Message boxes and the save question can draw on the same queue.
 */
#include "gui/shell/ui_services.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>

#include "core/common/messages.h"

namespace vistarel::gui {

QString qtNameFilter(const shell::FileFilter& f) {
    // Our extensions are upper case; Linux names are usually lower case: offer both.
    QStringList pats;
    for (const QString& p : QString::fromStdString(f.patterns).split(';')) {
        pats << p << p.toLower();
    }
    return QString::fromStdString(f.description) + " (" + pats.join(' ') + ")";
}

void followFilterExtension(QFileDialog& dlg, const std::vector<shell::FileFilter>& filters,
                           const std::string& fallback) {
    // The filters and the fallback are captured by value because the lambda stays connected to the
    // dialog after this function has returned.
    auto apply = [&dlg, filters, fallback](const QString& chosen) {
        std::string ext = fallback;
        // A filter without an extension of its own leaves the fallback in place; if two filters
        // have the same text, the later one wins.
        for (const auto& f : filters)
            if (qtNameFilter(f) == chosen && !shell::filterExtension(f).empty())
                ext = shell::filterExtension(f);
        dlg.setDefaultSuffix(QString::fromStdString(ext));
    };
    // filterSelected reports later choices by the user, so the filter selected now is applied by
    // hand. The caller must therefore select the first filter before calling.
    apply(dlg.selectedNameFilter());
    QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, apply);
}

bool QtUiServices::message(const QString& text, BoxIcon icon, BoxButtons buttons) {
    return captionedMessage(msg::kTitle, text, icon, buttons);
}

bool QtUiServices::captionedMessage(const QString& caption, const QString& text, BoxIcon icon,
                                    BoxButtons buttons) {
    QMessageBox box(owner_);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
        case BoxIcon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case BoxIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case BoxIcon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case BoxIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case BoxIcon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
    }
    // Anything but OkCancel gets a lone OK button; the three-way question has its own box in
    // askToSave.
    if (buttons == BoxButtons::OkCancel) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    box.setDefaultButton(QMessageBox::Ok);
    // Esc counts as Cancel where there is one and gives false; with a lone OK button it presses
    // that button and gives true.
    return box.exec() == QMessageBox::Ok;
}

SaveChoice QtUiServices::askToSave(const QString& text) {
    QMessageBox box(owner_);
    box.setWindowTitle(msg::kTitle);
    box.setText(text);
    box.setIcon(QMessageBox::Warning);
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Save);
    // Esc and the close button mean Cancel, so leaving the box can not discard the changes.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
        case QMessageBox::Save:
            return SaveChoice::Save;
        case QMessageBox::Discard:
            return SaveChoice::Discard;
        default:
            return SaveChoice::Cancel;
    }
}

int QtUiServices::choose(const QString& text, const QStringList& buttons, int defaultButton) {
    QMessageBox box(owner_);
    box.setWindowTitle(msg::kTitle);
    box.setText(text);
    box.setIcon(QMessageBox::Question);
    // Keeps the buttons in the caller's order. Qt may arrange them on screen by role, so the index
    // returned has to come from this list.
    std::vector<QAbstractButton*> made;
    for (int i = 0; i < buttons.size(); ++i) {
        // The last button is the way out when it is a cancel; Esc takes it, as it takes -1.
        const bool last = i == buttons.size() - 1;
        made.push_back(
            box.addButton(buttons[i], last ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
    }
    // A default outside the list, such as -1, leaves the choice of default button to Qt.
    if (defaultButton >= 0 && defaultButton < static_cast<int>(made.size()))
        box.setDefaultButton(static_cast<QPushButton*>(made[static_cast<size_t>(defaultButton)]));
    box.exec();
    // The buttons are compared by pointer, so two with the same text are still told apart.
    for (size_t i = 0; i < made.size(); ++i)
        if (box.clickedButton() == made[i]) return static_cast<int>(i);
    return -1;
}

QString existingFolder(const QString& directory) {
    // Checked first, because QDir takes an empty path as the current directory.
    if (directory.isEmpty()) return QDir::homePath();
    // The loop below climbs one parent at a time: with "/home/u/Bilder/Neu" and "Bilder" both
    // missing it ends at "/home/u". It stops at "/", whose parent is "/" again.
    QString path = QDir::cleanPath(QDir(directory).absolutePath());
    while (!QFileInfo(path).isDir() && path != "/") path = QFileInfo(path).absolutePath();
    return QFileInfo(path).isDir() ? path : QDir::homePath();
}

std::optional<QString> QtUiServices::fileDialog(const FileDialogRequest& r) {
    const auto filters = shell::fileFilters(r.kinds, r.mode);
    QStringList names;
    for (const auto& f : filters) names << qtNameFilter(f);
    // A folder that does not exist would land in the name field as a file name.
    QFileDialog dlg(owner_, r.title, existingFolder(r.directory));
    dlg.setNameFilters(names);
    if (!names.isEmpty())
        dlg.selectNameFilter(names.at(int(shell::initialFilterIndex(filters, r.lastExtension))));
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);  // we ask ourselves
    dlg.setOption(QFileDialog::ReadOnly, false);
    if (r.mode == shell::DialogMode::Open) {
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::ExistingFile);
    } else {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        // Comes after selectNameFilter above, since it reads the filter selected at that moment
        // for the first default extension.
        followFilterExtension(dlg, filters, shell::defaultExtension(r.kinds));
        if (!r.proposedName.isEmpty()) dlg.selectFile(r.proposedName);
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return dlg.selectedFiles().first();
}

std::optional<uint32_t> QtUiServices::chooseColour(uint32_t initial,
                                                   std::array<uint32_t, 16>& custom) {
    // Red is in the lowest byte: 0x804020 is red 0x20, green 0x40, blue 0x80. The top byte is
    // ignored here and comes back as zero.
    auto toQ = [](uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
    // Qt keeps one set of custom colours for the whole application, so the caller's sixteen are
    // loaded before the dialog opens.
    for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, toQ(custom[i]));
    const QColor c = QColorDialog::getColor(toQ(initial), owner_, msg::kTitle);
    // Read back before the check for a cancel, so the caller's custom colours are updated even
    // when no colour was chosen.
    for (int i = 0; i < 16; ++i) {
        const QColor q = QColorDialog::customColor(i);
        custom[i] = uint32_t(q.red()) | (uint32_t(q.green()) << 8) | (uint32_t(q.blue()) << 16);
    }
    // An invalid colour is Qt's sign that the dialog was cancelled.
    if (!c.isValid()) return std::nullopt;
    return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

std::optional<QFont> QtUiServices::chooseFont(const QFont& initial) {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, initial, owner_);
    // On cancel getFont returns the initial font, so ok alone tells the two cases apart.
    if (!ok) return std::nullopt;
    return f;
}

int QtUiServices::runDialog(QDialog& dialog) { return dialog.exec(); }

void QtUiServices::beep() { QApplication::beep(); }

bool ScriptedUiServices::message(const QString& text, BoxIcon icon, BoxButtons buttons) {
    // The question is recorded before the queue is looked at, and its caption with it, so messages
    // and captions keep the same length.
    messages.push_back({text, icon, buttons});
    captions.push_back(msg::kTitle);
    if (answers.empty()) return true;
    const bool a = answers.front();
    answers.pop_front();
    return a;
}

bool ScriptedUiServices::captionedMessage(const QString& caption, const QString& text, BoxIcon icon,
                                          BoxButtons buttons) {
    const bool ok = message(text, icon, buttons);
    // message() has just added the program's title; it is replaced rather than followed by a
    // second entry, which would put the two lists out of step.
    captions.back() = caption;
    return ok;
}

SaveChoice ScriptedUiServices::askToSave(const QString& text) {
    // With both queues empty, message() returns true and the answer is Discard.
    if (saveAnswers.empty())
        return message(text, BoxIcon::Warning, BoxButtons::SaveDiscardCancel) ? SaveChoice::Discard
                                                                              : SaveChoice::Cancel;
    messages.push_back({text, BoxIcon::Warning, BoxButtons::SaveDiscardCancel});
    captions.push_back(msg::kTitle);
    const SaveChoice a = saveAnswers.front();
    saveAnswers.pop_front();
    return a;
}

int ScriptedUiServices::choose(const QString& text, const QStringList& buttons, int defaultButton) {
    choices.push_back({text, buttons, defaultButton});
    // An empty queue acts like Enter. A queued answer is returned unchecked, so -1 can stand for
    // Esc.
    if (choiceAnswers.empty()) return defaultButton;
    const int a = choiceAnswers.front();
    choiceAnswers.pop_front();
    return a;
}

std::optional<QString> ScriptedUiServices::fileDialog(const FileDialogRequest& request) {
    fileRequests.push_back(request);
    // An empty optional in the queue cancels one dialog between others that are answered.
    if (files.empty()) return std::nullopt;
    auto f = files.front();
    files.pop_front();
    return f;
}

std::optional<uint32_t> ScriptedUiServices::chooseColour(uint32_t, std::array<uint32_t, 16>&) {
    // The answer is not used up: each call gets the same one, and the custom colours stay as they
    // are.
    return colourAnswer;
}

std::optional<QFont> ScriptedUiServices::chooseFont(const QFont&) { return std::nullopt; }

int ScriptedUiServices::runDialog(QDialog& dialog) {
    // The dialog is not executed. It is recorded by object name, and the handler works on the
    // dialog directly and returns its result.
    dialogsRun.push_back(dialog.objectName());
    if (!dialogHandler) return QDialog::Rejected;
    return dialogHandler(dialog);
}

}  // namespace vistarel::gui
