/*
 * Builds the two dialogs entirely in code. The Info dialog lays out its labels once and names each
 * value label after the field's number. refresh() later collects figures about picture, drawing,
 * disk and memory, has infoTexts() turn them into strings and finds the labels again by those
 * names. The free memory read there is kept, and done() compares it with a limit when the dialog
 * closes. The key table dialog has nothing to refresh: it fills a table from constant texts and
 * fixes its size to fit them.
 */
#include "gui/shell/info_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <iterator>

#include "core/common/messages.h"
#include "core/shell/system_info.h"
#include "gui/shell/main_window.h"
#include "gui/shell/ui_services.h"

namespace vistarel::gui {

namespace {

// Field ids: 8000 size, 8001 memory, 8002 type, 8003 disk, 8004 free memory, 8005 objects,
// 8007 resolution, 8008 empty; 8006 is OK.
const struct {
    // Rows appear in the order of this array, not of the ids: 8007 stands fourth, between 8002 and
    // 8005.
    const char* label;
    // Becomes the object name of the value label. refresh() looks the label up by the same number,
    // so an id changed only here would give it a null pointer.
    int id;
} kInfoFields[] = {
    {"Bildgröße:", 8000},       {"Speicherbedarf:", 8001}, {"Bildformat:", 8002},
    {"Auflösung:", 8007},       {"Anzahl Objekte:", 8005}, {"Festplattenplatz:", 8003},
    {"Rechnerspeicher:", 8004},
};

}  // namespace

// Builds the form with empty values; they stay blank until the first refresh(), which
// MainWindow::showInfo() calls before it shows the dialog. The window is also the Qt parent and so
// deletes the dialog with itself.
InfoDialog::InfoDialog(MainWindow& window) : QDialog(&window), window_(window) {
    setObjectName("INFO");
    setWindowTitle(QString(msg::kTitle) + " – Info");
    setModal(false);
    auto* box = new QVBoxLayout(this);
    auto* art = new QLabel(this);
    art->setPixmap(QPixmap(":/dialogs/info.png"));
    art->setAlignment(Qt::AlignHCenter);
    box->addWidget(art);
    auto* version = new QLabel(QString::fromUtf8(msg::kInfoVersion), this);
    version->setAlignment(Qt::AlignHCenter);
    box->addWidget(version);
    auto* grid = new QGridLayout;
    int row = 0;
    for (const auto& f : kInfoFields) {
        auto* label = new QLabel(QString::fromUtf8(f.label), this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* value = new QLabel(this);
        value->setObjectName(QString::number(f.id));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(label, row, 0);
        // The row advances only here, after label and value both stand in it. After the seven
        // fields it is 7, the row the spanning label below takes.
        grid->addWidget(value, row++, 1);
    }
    auto* empty = new QLabel(this);
    empty->setObjectName("8008");
    grid->addWidget(empty, row, 0, 1, 2);
    box->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // MainWindow::showInfo() finds the button by this name to give it the focus.
    buttons->button(QDialogButtonBox::Ok)->setObjectName("8006");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    box->addWidget(buttons);
    // Ties the dialog to its size hint: it grows and shrinks with the texts refresh() sets, and
    // the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// Needs the labels from the constructor. Inputs that cannot be filled keep the defaults of
// InfoInputs, and infoTexts() makes the strings from whatever is there.
void InfoDialog::refresh() {
    const AppState& st = window_.state();
    const auto& pic = st.picture;
    shell::InfoInputs in;
    in.hasPicture = pic.hasPicture;
    // Without a picture there is no bitmap header to read, so size, resolution and type are left
    // at their defaults.
    if (pic.hasPicture) {
        const auto h = document::readBitmapHeader(pic.bitmapInfo);
        in.width = pic.width();
        in.height = pic.height();
        in.imageBytes = pic.imageBytes();
        in.xPixelsPerMetre = h.xPixelsPerMetre;
        in.yPixelsPerMetre = h.yPixelsPerMetre;
        in.typeName = document::typeText(pic.pictureType);
    }
    // Taken outside the picture block, because a drawing can hold objects while no picture is
    // loaded.
    in.objectCount = static_cast<unsigned>(st.drawing.objectCount());
    // A folder that cannot be measured keeps the last value shown.
    const QLabel* diskField = findChild<QLabel*>("8003");
    // An empty result leaves mountPoint empty, and that is how the disk field further down
    // recognises a failed measurement.
    if (const auto space = shell::diskSpaceOf(st.settings.pictureDirectory)) {
        in.freeDiskBytes = space->freeBytes;
        in.mountPoint = space->mountPoint;
    }
    // A figure that cannot be read counts as 0. The member keeps it for done(), which does not
    // measure again.
    freeMemory_ = shell::readMeminfo("MemAvailable").value_or(0);
    in.freeMemoryBytes = freeMemory_;
    const shell::InfoTexts t = shell::infoTexts(in);
    const auto set = [this](const char* id, const std::string& text) {
        findChild<QLabel*>(id)->setText(QString::fromStdString(text));
    };
    set("8000", t.size);
    set("8001", t.memory);
    set("8002", t.type);
    set("8007", t.resolution);
    set("8005", t.objects);
    set("8004", t.freeMemory);
    // Written after a successful measurement, or when the field is still blank. So a failure on
    // the first refresh() shows the text for the default inputs, while a later failure leaves the
    // old text alone.
    if (!in.mountPoint.empty() || diskField->text().isEmpty()) set("8003", t.disk);
    set("8008", "");
}

// OK, Escape and the close button all end here through QDialog, so the low memory message covers
// each way of closing. It judges by the value of the last refresh().
void InfoDialog::done(int result) {
    if (freeMemory_ < shell::kLowMemoryBytes && isVisible())
        window_.ui().message(QString::fromUtf8(msg::kLowMemory), BoxIcon::None, BoxButtons::Ok);
    // Has to come last: it hides the dialog, and the isVisible() test above would then fail.
    QDialog::done(result);
}

KeyTableDialog::KeyTableDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TASTINFO");
    setWindowTitle(QString::fromUtf8("Tastatur- und Mauskombinationen für Werkzeugbox 'Bild'"));
    // Two texts in one cell stand on two lines.
    static const char* const kTable[][6] = {
        {"Werkzeug/Befehl", "\"Strg\"+ LM", "LM", "LM halten", "\"Umsch\"+LM", "RM"},
        {"Farbe", "", "Dialogbox\n\"Farbe\"", "", "", ""},
        {"Pipette", "", "Werkzeug\naktivieren", "Farbauswahl", "Bearbeitung\nkorrigieren",
         "Funktion\nbeenden"},
        {"Pinsel", "Einstellungen\nWerkzeug", "Werkzeug\naktivieren", "Bearbeiten",
         "Bearbeitung\nkorrigieren", "Funktion\nbeenden"},
        {"Sprühdose", "Einstellungen\nWerkzeug", "Werkzeug\naktivieren", "Bearbeiten",
         "Bearbeitung\nkorrigieren", "Funktion\nbeenden"},
        {"Schwamm", "Einstellungen\nWerkzeug", "Werkzeug\naktivieren", "Bearbeiten",
         "Bearbeitung\nkorrigieren", "Funktion\nbeenden"},
        {"Zauberstab", "Einstellungen\nWerkzeug", "Werkzeug\naktivieren",
         "Maskieren +\nDemaskieren", "", "Funktion\nbeenden"},
        {"Maskenpinsel", "Einstellungen\nWerkzeug", "Werkzeug\naktivieren", "Bearbeiten",
         "Bearbeitung\nkorrigieren", "Funktion\nbeenden"},
        {"Text", "Einstellungen\nWerkzeug", "Werkzeug\naktivieren", "Positionieren", "",
         "Ablegen und\nbeenden"},
        {"Undo", "", "Ausführen", "", "", ""},
        {"Ablage", "", "Übernahme in\nBildleiste", "", "", ""},
    };
    // Taken from the array, heading row included, so a row added there also enters the loops and
    // the size below.
    constexpr int rows = static_cast<int>(std::size(kTable));
    auto* table = new QTableWidget(rows, 6, this);
    table->setObjectName("keyTable");
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setShowGrid(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // Keeps the keyboard focus on the OK button, where Enter closes the dialog.
    table->setFocusPolicy(Qt::NoFocus);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 6; ++c) {
            auto* item = new QTableWidgetItem(QString::fromUtf8(kTable[r][c]));
            item->setTextAlignment(Qt::AlignCenter);
            // The real headers are hidden, so the first row and the first column serve as headings
            // in bold.
            if (r == 0 || c == 0) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
            // The table takes ownership of the item.
            table->setItem(r, c, item);
        }
    // Has to follow the filling, since the sizes come from the cell texts, and precede the sums
    // below, which add up these sizes.
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The frame counts on both sides. With a frame of 1 and six columns of 100, the width is 2 +
    // 600 = 602. The scroll bars are off, so a smaller size would cut cells away.
    int w = 2 * table->frameWidth(), h = 2 * table->frameWidth();
    for (int c = 0; c < 6; ++c) w += table->columnWidth(c);
    for (int r = 0; r < rows; ++r) h += table->rowHeight(r);
    table->setFixedSize(w, h);
    auto* box = new QVBoxLayout(this);
    box->addWidget(table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName("1092");
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    box->addWidget(buttons);
    ok->setFocus();
}

}  // namespace vistarel::gui
