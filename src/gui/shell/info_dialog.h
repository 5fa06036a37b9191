// "Info" (Strg+I, Tab, and at every start): the picture's size, memory, type and resolution,
// the drawing's object count, the free disk space of the picture folder and the free memory.
// A window of its own that stays until closed, so it never holds up a command.
//
// "Tastenkomb." (the key table of the raster tools) is the modal dialog beside it.
#pragma once

#include <QDialog>

namespace vistarel::gui {

class MainWindow;

class InfoDialog : public QDialog {
    Q_OBJECT
public:
    explicit InfoDialog(MainWindow& window);
    // Measures again and fills the fields (after every command while the window is open).
    void refresh();

    void done(int result) override;

private:
    MainWindow& window_;
    uint64_t freeMemory_ = 0;
};

// The table of mouse and key combinations of the raster tools.
class KeyTableDialog : public QDialog {
    Q_OBJECT
public:
    explicit KeyTableDialog(QWidget* parent);
};

}  // namespace vistarel::gui
