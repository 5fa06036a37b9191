// Every dialog that a menu command or a Ctrl+click on a palette button opens, laid out by Qt
// at the platform's font: no label, button or check box narrower than its text, no word of a
// wrapped label broken over lines, every group box wide enough for its title, and each window
// wide enough for a title bar to show its title whole.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "core/common/messages.h"
#include "gui/gui_app.h"
#include "gui/picture/convert_dialogs.h"
#include "gui/print/drawing_print_dialog.h"
#include "gui/print/print_service.h"
#include "gui/print/printer_choice.h"
#include "gui/shell/info_dialog.h"
#include "gui/shell/progress_window.h"
#include "gui/shell/save_dialogs.h"
#include "gui/shell/title_fit.h"
#include "gui/tools/text_dialog.h"
#include "gui/tools/tool_host.h"

using namespace vistarel;
using namespace vistarel::gui;
using shell::CommandId;

namespace {

QString plain(QString text) {
    text.remove(QRegularExpression("<[^>]*>"));
    text.replace("&&", "\x01");
    text.remove('&');
    text.replace("\x01", "&");
    return text;
}

// What does not fit in one shown dialog, one line each.
QStringList misfits(QWidget& d) {
    QStringList out;
    const QString where = d.objectName() + " (" + d.windowTitle() + "): ";
    for (QLabel* l : d.findChildren<QLabel*>()) {
        if (!l->isVisible() || l->text().isEmpty() || !l->pixmap().isNull()) continue;
        const QFontMetrics fm(l->font());
        const int room = l->contentsRect().width() - 2 * l->margin() - 2 * l->indent();
        const QStringList lines = plain(l->text()).split('\n');
        // A word written downwards, a letter a line, is read by nobody.
        if (lines.size() > 2 &&
            std::all_of(lines.begin(), lines.end(), [](const QString& x) { return x.size() <= 1; }))
            out << where + "label \"" + lines.join("") + "\" written downwards";
        for (const QString& line : lines) {
            if (l->wordWrap()) {
                for (const QString& word : line.split(' ', Qt::SkipEmptyParts))
                    if (fm.horizontalAdvance(word) > room)
                        out << where + "word \"" + word + "\" broken in label \"" + line + "\"";
            } else if (fm.horizontalAdvance(line) > room) {
                out << where + "label \"" + line + "\" cut";
            }
        }
    }
    for (QAbstractButton* b : d.findChildren<QAbstractButton*>()) {
        if (!b->isVisible() || b->text().isEmpty()) continue;
        if (b->width() < b->sizeHint().width())
            out << where + "button \"" + plain(b->text()) + "\" cut";
    }
    for (QGroupBox* g : d.findChildren<QGroupBox*>()) {
        if (!g->isVisible() || g->title().isEmpty()) continue;
        if (g->width() < QFontMetrics(g->font()).horizontalAdvance(plain(g->title())) + 16)
            out << where + "group title \"" + plain(g->title()) + "\" cut";
    }
    if (d.width() < titleBarWidth(d, d.windowTitle()))
        out << where + "window title elided at width " + QString::number(d.width());
    return out;
}

struct DialogFit : vistarel::testing::WindowFixture {
    QStringList problems;
    std::set<QString> seen;

    void SetUp() override {
        WindowFixture::SetUp();
        ui.dialogHandler = [this](QDialog& d) {
            d.show();
            QApplication::processEvents();
            seen.insert(d.objectName());
            problems << misfits(d);
            // Pictures of the dialogs as shown, for a look by eye.
            if (const char* shots = std::getenv("VISTAREL_DIALOG_SHOTS"))
                d.grab().save(QString("%1/%2.png").arg(shots, d.objectName()));
            d.reject();
            return int(QDialog::Rejected);
        };
    }
    void newPicture(const char* radio) {
        ui.dialogHandler.swap(checker_);
        ui.dialogHandler = [radio](QDialog& d) {
            d.findChild<QLineEdit*>("14004")->setText("40");
            d.findChild<QLineEdit*>("14002")->setText("30");
            d.findChild<QRadioButton*>(radio)->setChecked(true);
            d.accept();
            return d.result();
        };
        w->dispatch(CommandId::NewPicture);
        ui.dialogHandler.swap(checker_);
    }

private:
    std::function<int(QDialog&)> checker_;
};

}  // namespace

TEST_F(DialogFit, EveryDialogShowsItsTextsWhole) {
    // Commands that end the program or hand the window to another stay out.
    const std::set<CommandId> skip = {CommandId::Quit};
    for (const char* type : {"14005", "14006", "14007", "14008"}) {
        newPicture(type);
        for (const auto& c : shell::commandTable()) {
            if (skip.count(c.id) || c.id == CommandId::NewPicture) continue;
            w->updateMenuState();
            if (QAction* a = w->action(c.id); !a || !a->isEnabled()) continue;
            w->dispatch(c.id);
            w->toolHost().endTool();
            QApplication::processEvents();
        }
        for (int b = 0; b <= button::Film; ++b) {
            if (!w->palette().hasAction(b)) continue;
            clickButton(b, Qt::ControlModifier);
            w->toolHost().endTool();
            QApplication::processEvents();
        }
    }
    // The dialog of "Bild Neu" itself, and the printer choice (behind the print dialogs).
    w->dispatch(CommandId::NewPicture);
    // Dialogs that only a chosen file, a picture conversion or a drawing reaches.
    PrinterChoiceDialog printers(w.get(), ui, {"Laserdrucker im Flur"}, "bild");
    ui.runDialog(printers);
    TiffCompressionDialog tiff(w.get(), document::PictureType::Grey);
    ui.runDialog(tiff);
    JpegQualityDialog jpeg(w.get());
    ui.runDialog(jpeg);
    DitherDialog dither(w.get(), ui, 40, 30);
    ui.runDialog(dither);
    PrintDrawingDialog drawing(w.get(), state, *w->findChild<PrintService*>("printService"));
    ui.runDialog(drawing);
    bool abortCancel = false;
    AbortWindow abort(w.get(), abortCancel);
    ui.runDialog(abort);
    std::string text = "Hafen";
    float angle = 0;
    TextDialog textDialog(w.get(), text, angle);
    ui.runDialog(textDialog);
    // INFO is modeless: shown as the program shows it at start.
    InfoDialog info(*w);
    info.show();
    QApplication::processEvents();
    problems << misfits(info);
    info.close();
    QStringList names;
    for (const QString& n : seen) names << n;
    EXPECT_GE(seen.size(), 17u) << "the commands reached fewer dialogs than the program has: "
                                << names.join(' ').toStdString();
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

// The progress window's title carries the Esc hint, the part a user most needs.
TEST_F(DialogFit, ProgressWindowShowsItsTitleWhole) {
    for (const char* title : {msg::kJpegDecompressing, msg::kJpegColourConversion,
                              msg::kEqualiseProgress, msg::kFilterProgress}) {
        QtProgressBackend backend(w.get());
        backend.show(title);
        ProgressWindow* p = backend.window();
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(misfits(*p).isEmpty()) << misfits(*p).join('\n').toStdString();
        // The bar follows the wider window.
        EXPECT_EQ(p->bar()->geometry().right(), p->width() - 1 - p->fontMetrics().height());
        backend.hide();
        QApplication::processEvents();
    }
}
