// "Bild drucken": the dialog, the printer choice and its targets (PostScript file, PDF, lp) and
// the abort window; most tests replace the printer choice by a scripted one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/common/messages.h"
#include "core/print/drawing_print.h"
#include "core/print/gradation.h"
#include "core/print/print_job.h"
#include "core/processing/test_util.h"
#include "gui/gui_app.h"
#include "gui/print/print_service.h"
#include "gui/shell/main_window.h"
#include "gui/shell/ui_services.h"

using namespace vistarel;
using namespace vistarel::gui;
using processing::test::TempDir;
using shell::CommandId;

namespace {

// Reads in binary so that a job can be compared byte for byte. A file that is missing or cannot be
// opened gives an empty string, not an exception, so a comparison with a real job simply fails.
std::string readText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Drives the real main window and print service while the dialogs, messages and file choices come
// from `ui`. `w` is declared after `state` and `ui` and so is destroyed before them; it was built
// on both and must not outlive them. `service` is a plain pointer into the window's object tree
// and owns nothing.
struct PrintFixture : ::testing::Test {
    AppState state;
    ScriptedUiServices ui;
    std::unique_ptr<MainWindow> w;
    PrintService* service = nullptr;
    TempDir dir;
    // Counts the calls of the scripted printer choice, so 0 after a command shows that the command
    // ended before a printer was asked for. It counts nothing unless chooseTarget() has run.
    int choices = 0;

    void SetUp() override {
        // The application object has to exist before the first widget is built. The ASSERT_NE
        // below is fatal, and a fatal failure in SetUp keeps the test body from running, so the
        // tests can use `service` unchecked.
        vistarel::testing::guiApplication();
        w = std::make_unique<MainWindow>(state, ui);
        service = w->findChild<PrintService*>("printService");
        ASSERT_NE(service, nullptr);
    }

    void setPicture(document::PictureType type, uint32_t width, uint32_t height) {
        state.picture = processing::test::randomPicture(type, width, height, 9);
        // The picture was put into the state behind the window's back. Without this refresh the
        // print command would stay disabled, and dispatching a disabled command opens no dialog.
        w->updateMenuState();
    }

    void chooseTarget(PrintTarget target) {
        // The target is captured by value: a test that changes its own PrintTarget afterwards must
        // call chooseTarget() again. Tests that expect a cancelled dialog pass an empty target
        // just to have the calls counted.
        service->choosePrinter = [this, target](QWidget*) {
            ++choices;
            return std::optional<PrintTarget>(target);
        };
    }

    // Runs the command with the dialog filled by `fill`, then OK.
    void print(const std::function<void(QDialog&)>& fill = {}) {
        // Returns the dialog's own result, not a fixed "accepted", because accept() can be refused
        // by the dialog's checks. With an empty `fill` the values from the settings are taken as
        // shown. The handler stays installed after the command until a test sets another one.
        ui.dialogHandler = [fill](QDialog& d) {
            if (fill) fill(d);
            d.accept();
            return d.result();
        };
        w->dispatch(CommandId::PrintPicture);
    }

    // Builds the options the service is expected to use. Call it after print(): the dialog writes
    // its fields back into the settings, so an earlier call would miss sizes typed in by the test.
    // Screen, gradation and resolution keep their defaults and are set by the tests that need
    // them.
    print::PrintOptions optionsFromSettings() const {
        print::PrintOptions o;
        o.placement = {state.settings.printX0, state.settings.printY0, state.settings.printDX,
                       state.settings.printDY};
        return o;
    }
};

TEST_F(PrintFixture, WithoutAPictureNothingIsPrinted) {
    // The menu greys the command out; run anyway, it only shows the box.
    w->dispatch(CommandId::PrintPicture);
    EXPECT_TRUE(ui.dialogsRun.empty());
    // Forces the command past the menu's guard, so that the check for a picture in the command
    // itself is reached.
    w->action(CommandId::PrintPicture)->setEnabled(true);
    w->dispatch(CommandId::PrintPicture);
    // One message over both dispatches: the disabled command was silent, and the forced one
    // reported instead of opening the dialog.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, QString::fromUtf8(msg::kNoPicture));
    EXPECT_TRUE(ui.dialogsRun.empty());
    EXPECT_EQ(w->operationText(), "");
}

TEST_F(PrintFixture, DialogShowsAndKeepsTheSettings) {
    // The 3:2 shape gives the heights expected below: 50 * 200 / 300 = 33.33, and after the width
    // is changed to 60, 60 * 200 / 300 = 40.00.
    setPicture(document::PictureType::Grey, 300, 200);
    state.settings.printX0 = 12.5;
    // An older settings file names a folder as the gradation file: no file is shown.
    state.settings.gradationPath = std::filesystem::path(dir.file("x")).parent_path().string();
    // The expectations run inside dispatch(), while the dialog is alive; its fields are looked up
    // by their numeric object names. The operation text is tested here too, since it is set only
    // as long as the command runs.
    ui.dialogHandler = [this](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Bild drucken");
        EXPECT_EQ(d.findChild<QLineEdit*>("4012")->text(), "");
        EXPECT_EQ(w->operationText(), "Bild drucken");
        auto* height = d.findChild<QLineEdit*>("4001");
        EXPECT_EQ(d.findChild<QLineEdit*>("4003")->text(), "12.50");
        EXPECT_EQ(d.findChild<QLineEdit*>("4000")->text(), "10.00");
        EXPECT_EQ(d.findChild<QLineEdit*>("4002")->text(), "50.00");
        EXPECT_EQ(height->text(), "33.33");
        // While "4013" is checked the height is derived from the width and locked; unchecking it
        // further down frees the field for a value of its own.
        EXPECT_FALSE(height->isEnabled());
        EXPECT_TRUE(d.findChild<QCheckBox*>("4013")->isChecked());
        EXPECT_TRUE(d.findChild<QRadioButton*>("4006")->isChecked());
        EXPECT_TRUE(d.findChild<QPushButton*>("4011")->isEnabled());
        d.findChild<QLineEdit*>("4002")->setText("60");
        EXPECT_EQ(height->text(), "40.00");
        d.findChild<QCheckBox*>("4013")->setChecked(false);
        EXPECT_TRUE(height->isEnabled());
        height->setText("41,5");  // a comma is taken as the decimal point
        d.reject();
        return d.result();
    };
    chooseTarget({});
    w->dispatch(CommandId::PrintPicture);
    EXPECT_EQ(ui.dialogsRun, std::vector<QString>{"BILDDRUCK"});
    EXPECT_EQ(choices, 0);  // "Abbruch" prints nothing
    // The sizes typed in are kept although the dialog was rejected: leaving it by "Abbruch" stops
    // the printing, not the storing of the fields.
    EXPECT_EQ(state.settings.printDX, 60);
    EXPECT_EQ(state.settings.printDY, 41.5);
    EXPECT_EQ(w->operationText(), "");

    setPicture(document::PictureType::TrueColour, 30, 20);
    ui.dialogHandler = [](QDialog& d) {
        // A true colour picture offers no screen and no gradation. The buttons must also be
        // unchecked, so that no screen looks chosen while it cannot be changed.
        for (const char* id : {"4006", "4007", "4008", "4009", "4010"}) {
            EXPECT_FALSE(d.findChild<QRadioButton*>(id)->isEnabled()) << id;
            EXPECT_FALSE(d.findChild<QRadioButton*>(id)->isChecked()) << id;
        }
        EXPECT_FALSE(d.findChild<QPushButton*>("4011")->isEnabled());
        d.reject();
        return d.result();
    };
    w->dispatch(CommandId::PrintPicture);
}

TEST_F(PrintFixture, BadSizesAreRefusedAndTinyOnesPrintNothing) {
    setPicture(document::PictureType::Grey, 40, 30);
    PrintTarget target;
    target.kind = PrintTarget::Kind::PostScriptFile;
    target.fileName = QString::fromStdString(dir.file("out.ps"));
    chooseTarget(target);
    ui.dialogHandler = [](QDialog& d) {
        d.findChild<QLineEdit*>("4002")->setText("0");
        // result() is still Rejected, its initial value, when accept() is refused, which is how
        // the handler sees that the dialog stayed open. The explicit reject() then ends it without
        // a print.
        d.accept();
        EXPECT_FALSE(d.result() == QDialog::Accepted);  // stays open
        d.reject();
        return d.result();
    };
    w->dispatch(CommandId::PrintPicture);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, QString::fromUtf8(msg::kPrintSizeRefused));
    EXPECT_EQ(choices, 0);

    // 0.5 is above zero and passes the dialog's check, so the printer choice is reached once. The
    // job then has nothing to print, and no empty file may be left behind.
    print([](QDialog& d) { d.findChild<QLineEdit*>("4002")->setText("0.5"); });
    EXPECT_EQ(choices, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.ps")));
}

TEST_F(PrintFixture, PostScriptFileIsTheCoreJobWithScreenAndGradation) {
    setPicture(document::PictureType::Grey, 64, 48);
    const std::string gra = dir.file("curve.GRA");
    // The temporary stream is closed at the end of this statement, so the curve is completely on
    // disk before the dialog loads it.
    std::ofstream(gra) << "0,5,15,30,45,55,65,75,85,95,100\n";
    // The answer to the file request must be queued before print(), because the click on "4011"
    // asks for the file while the print dialog is still open.
    ui.files.push_back(QString::fromStdString(gra));
    PrintTarget target;
    target.kind = PrintTarget::Kind::PostScriptFile;
    target.fileName = QString::fromStdString(dir.file("out.ps"));
    // Two copies are asked for, yet the file is compared with a single job below: the copy count
    // does not repeat the job in a PostScript file.
    target.copies = 2;
    chooseTarget(target);
    print([](QDialog& d) {
        d.findChild<QRadioButton*>("4010")->setChecked(true);
        d.findChild<QPushButton*>("4011")->click();
        EXPECT_EQ(d.findChild<QLineEdit*>("4012")->text().toStdString().find("curve.GRA") !=
                      std::string::npos,
                  true);
    });
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].title, "Gradation laden");
    EXPECT_EQ(ui.fileRequests[0].kinds, shell::kinds::Gra);
    EXPECT_EQ(state.settings.gradationPath, gra);

    // The expected job is made straight by the core from the same picture, settings, screen and
    // curve. Equality of the whole text therefore covers the transfer of each dialog choice: a
    // lost "4010" or an unread curve file would change the bytes.
    print::PrintOptions o = optionsFromSettings();
    o.screen = processing::ScreenType::Fine;
    o.gradation = print::loadGradation(gra);
    std::string job;
    common::Progress progress;
    ASSERT_EQ(print::makePostScriptJob(state.picture, o, job, progress), common::Outcome::done());
    EXPECT_EQ(readText(dir.file("out.ps")), job);
    EXPECT_TRUE(ui.messages.empty());
}

// A stand-in for lp: records its arguments, keeps a job only when its input ended.
std::string fakeLp(const TempDir& dir) {
    const std::string path = dir.file("lp");
    // `n` is the number of args files already there, so successive runs write args0, args1, args2;
    // this numbering relies on the copies running one after another. printf puts each argument on
    // its own line. The input goes to a part file first and is renamed after cat has seen its end,
    // so a run killed halfway leaves no job file.
    std::ofstream(path) << "#!/bin/sh\n"
                           "d='"
                        << dir.file("")
                        << "'\n"
                           "n=$(ls \"$d\" | grep -c '^args')\n"
                           "printf '%s\\n' \"$@\" > \"$d/args$n\"\n"
                           "cat > \"$d/part$n\" && mv \"$d/part$n\" \"$d/job$n\"\n";
    ::chmod(path.c_str(), 0700);
    return path;
}

TEST_F(PrintFixture, CupsGetsOneLpJobPerCopyWithTheNameAsOneArgument) {
    setPicture(document::PictureType::Palette, 20, 10);
    service->lpProgram = QString::fromStdString(fakeLp(dir));
    PrintTarget target;
    target.kind = PrintTarget::Kind::Cups;
    // The name contains spaces, a semicolon and a command. Were it passed through a shell, it
    // would fall apart into several words and the file "owned" would appear; handed over as one
    // argument it arrives on a single line of the args file.
    target.printerName =
        QString::fromUtf8("Büro 2; touch ") + QString::fromStdString(dir.file("owned"));
    target.resolution = {600, 600};
    target.copies = 3;
    chooseTarget(target);
    print();

    print::PrintOptions o = optionsFromSettings();
    // The resolution belongs to the chosen target, not to the dialog, so the expected options must
    // take it over by hand to give the same job.
    o.resolution = {600, 600};
    std::string job;
    common::Progress progress;
    ASSERT_EQ(print::makePostScriptJob(state.picture, o, job, progress), common::Outcome::done());
    // No copy count is among the arguments: three copies mean three runs with the same arguments
    // and the same input.
    const std::string args = "-d\n" + target.printerName.toStdString() + "\n-t\nVistarel\n";
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(readText(dir.file("args" + std::to_string(n))), args);
        EXPECT_EQ(readText(dir.file("job" + std::to_string(n))), job);
    }
    // Numbering starts at 0, so args3 would be a fourth run.
    EXPECT_FALSE(std::filesystem::exists(dir.file("args3")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("owned")));
    EXPECT_TRUE(ui.messages.empty());

    // Without lp the failure is told, once, not passed over as printed.
    service->lpProgram = QString::fromStdString(dir.file("no-lp-here"));
    // The target still asks for three copies, but one message is expected, not one for each copy.
    print();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, QString::fromUtf8(msg::kPrintFailed));
}

TEST_F(PrintFixture, AbortWindowStopsTheCopyUnderWayAndEveryLaterOne) {
    setPicture(document::PictureType::Grey, 20, 10);
    service->lpProgram = QString::fromStdString(fakeLp(dir));
    PrintTarget target;
    target.kind = PrintTarget::Kind::Cups;
    target.printerName = "office";
    target.copies = 3;
    chooseTarget(target);
    int polls = 0;
    // Called by the service from within print(), so the window can be examined and its button
    // pressed while a job is running. The counter is captured by reference and outlives the call.
    // The ASSERT inside leaves just this lambda, not the test.
    service->onAbortPoll = [&polls] {
        QWidget* abort = nullptr;
        // The abort window is not reachable through the service, so it is searched among all
        // widgets of the application. The visibility test skips a hidden window of the same name.
        for (QWidget* top : QApplication::allWidgets())
            if (top->objectName() == "PRINTDLG" && top->isVisible()) abort = top;
        ASSERT_NE(abort, nullptr);
        EXPECT_EQ(abort->windowTitle(), "Vistarel");
        EXPECT_EQ(abort->findChild<QLabel*>()->text(), "Ausdruck Abbrechen");
        // The first look comes before lp starts; press during the first copy's output.
        if (++polls == 2) abort->findChild<QPushButton*>("2")->click();
    };
    print();
    EXPECT_TRUE(service->cancelled());
    // Poll 1 comes before lp starts, poll 2 presses the button, and polls 3 and 4 belong to copies
    // 2 and 3, which look at the flag and do not start.
    EXPECT_EQ(polls, 4);  // before copy 1, during it, and once for each later copy
    // job0 is missing because the first lp never saw the end of its input. args1 and args2 are
    // missing because lp was not started again. args0 is not tested, as the first run had already
    // begun.
    for (const char* name : {"job0", "args1", "job1", "args2", "job2"})
        EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << name;
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(PrintFixture, PdfHoldsOurHalftoneBitForBit) {
    // A width of 97 is not a multiple of 8, so the last byte of each bitmap row holds a single
    // used bit and the row padding is tested as well.
    setPicture(document::PictureType::Grey, 97, 61);
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(dir.file("out.pdf")));
    printer->setPageSize(QPageSize(QPageSize::A4));
    // With the full page the coordinates start at the sheet's corner, not at the margin. The
    // resolution of 300 is the same as Ghostscript's -r300 below, so one device pixel becomes one
    // pixel of the rendered page and the bits can be compared directly.
    printer->setFullPage(true);
    printer->setResolution(300);
    PrintTarget target;
    target.kind = PrintTarget::Kind::Device;
    target.printer = printer;
    chooseTarget(target);
    print([](QDialog& d) { d.findChild<QRadioButton*>("4008")->setChecked(true); });

    print::PrintOptions o = optionsFromSettings();
    o.screen = processing::ScreenType::Bayer;
    print::HalftoneBitmap b;
    common::Progress progress;
    ASSERT_EQ(print::halftoneForPrint(state.picture, o, b, progress), common::Outcome::done());

    const std::string pbm = dir.file("page.pbm");
    processing::test::runReferee("/usr/bin/gs",
                                 "-q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pbmraw "
                                 "-r300 -sOutputFile=" +
                                     pbm + " " + dir.file("out.pdf"));
    std::ifstream f(pbm, std::ios::binary);
    std::string magic;
    uint32_t pw = 0, ph = 0;
    f >> magic;
    while (f >> std::ws && f.peek() == '#') f.ignore(1 << 20, '\n');
    f >> pw >> ph;
    // Exactly one whitespace byte separates the header from the pixels. Skipping whitespace with
    // std::ws instead could swallow pixel bytes that happen to look like blanks.
    f.get();
    // Rows are padded to whole bytes: a width of 2481 would take 311 bytes.
    const size_t rowBytes = (pw + 7) / 8;
    std::vector<uint8_t> page(rowBytes * ph);
    f.read(reinterpret_cast<char*>(page.data()), std::streamsize(page.size()));
    ASSERT_TRUE(f);
    // The box must lie wholly on the page; otherwise the loop would not visit its outer pixels and
    // their loss would go unnoticed.
    ASSERT_GE(pw, b.box.x0 + b.box.width);
    ASSERT_GE(ph, b.box.y0 + b.box.height);
    size_t mismatches = 0;
    for (uint32_t y = 0; y < ph; ++y)
        for (uint32_t x = 0; x < pw; ++x) {
            // In a PBM file a set bit is black and the leftmost pixel is the highest bit: x = 10
            // is in byte 1, shifted right by 5.
            const bool pageWhite = !((page[y * rowBytes + x / 8] >> (7 - x % 8)) & 1);
            // Outside the box the paper must stay white, so stray marks count as mismatches too.
            bool expected = true;
            if (x >= b.box.x0 && x < b.box.x0 + b.box.width && y >= b.box.y0 &&
                y < b.box.y0 + b.box.height) {
                const uint32_t bx = x - uint32_t(b.box.x0), by = y - uint32_t(b.box.y0);
                // The bitmap is stored bottom row first, so the top printed row, by = 0, is
                // storage row height - 1. Here a set bit means white, the opposite of the PBM,
                // which is why the page's bit is inverted above and this one is not.
                expected = (b.storageRow(b.box.height - 1 - by)[bx / 8] >> (7 - bx % 8)) & 1;
            }
            mismatches += pageWhite != expected;
        }
    EXPECT_EQ(mismatches, 0u);
}

TEST_F(PrintFixture, OtherPicturesGoIntoThePdfScaled) {
    state.picture = processing::test::randomPicture(document::PictureType::TrueColour, 2, 1, 1);
    // Two plain colours show a swap of the channels or of the pixels: the left pixel is red, the
    // right one blue.
    const uint8_t redBlue[] = {0, 0, 255, 255, 0, 0};  // B, G, R
    std::copy(std::begin(redBlue), std::end(redBlue), state.picture.pictureRow(0));
    w->updateMenuState();
    state.settings.printDY = 10;
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(dir.file("out.pdf")));
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setFullPage(true);
    printer->setResolution(300);
    PrintTarget target;
    target.kind = PrintTarget::Kind::Device;
    target.printer = printer;
    chooseTarget(target);
    print([](QDialog& d) {
        d.findChild<QLineEdit*>("4002")->setText("20");
        // The lock comes off before the height is entered, since the height follows the width as
        // long as "4013" is checked.
        d.findChild<QCheckBox*>("4013")->setChecked(false);
        d.findChild<QLineEdit*>("4001")->setText("10");
    });
    EXPECT_EQ(choices, 1);
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_TRUE(std::filesystem::exists(dir.file("out.pdf")));
    const std::string ppm = dir.file("page.ppm");
    processing::test::runReferee("/usr/bin/gs",
                                 "-q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw "
                                 "-r300 -sOutputFile=" +
                                     ppm + " " + dir.file("out.pdf"));
    std::ifstream f(ppm, std::ios::binary);
    std::string magic;
    uint32_t pw = 0, ph = 0;
    int maxval = 0;
    f >> magic;
    while (f >> std::ws && f.peek() == '#') f.ignore(1 << 20, '\n');
    // A colour page has one header field more than the PBM: the maximum value. It must be read as
    // well, or its digits would be taken for pixels.
    f >> pw >> ph >> maxval;
    f.get();
    std::vector<uint8_t> page(size_t{pw} * ph * 3);
    f.read(reinterpret_cast<char*>(page.data()), std::streamsize(page.size()));
    ASSERT_TRUE(f);
    auto rgb = [&](uint32_t x, uint32_t y) {
        // The product is formed in size_t, and the three bytes are packed as 0xRRGGBB to match the
        // constants below.
        const uint8_t* p = &page[(size_t{y} * pw + x) * 3];
        return (p[0] << 16) | (p[1] << 8) | p[2];
    };
    // Box (118, 118), 224 x 118 device pixels: each picture pixel 112 wide.
    EXPECT_EQ(rgb(150, 170), 0xFF0000);
    // The red pixel covers columns 118 to 229 and the blue one 230 to 341, so 150 and 300 lie well
    // away from the seam.
    EXPECT_EQ(rgb(300, 170), 0x0000FF);
    // Column 100 is left of the box, and row 250 in the next check is below its last row, 235:
    // both must be bare paper.
    EXPECT_EQ(rgb(100, 170), 0xFFFFFF);
    EXPECT_EQ(rgb(150, 250), 0xFFFFFF);
}

}  // namespace

// --- "Grafik drucken" ---------------------------------------------------------------------

namespace {

// A line from the origin to (x, y), so the drawing's extent is exactly the two arguments. At
// factor 1 a unit prints as a tenth of a millimetre: reaching(640, 480) gives 64.0 by 48.0.
vector::VectorObject reaching(float x, float y) {
    vector::VectorObject o;
    o.kind = int16_t(vector::ObjectKind::Polyline);
    o.lineWidth = 35;
    o.pointCount = 2;
    o.points[0] = {0, 0};
    o.points[1] = {x, y};
    return o;
}

// Runs "Grafik drucken" with the fields set, then "Drucken".
std::string capture(const std::string& command) {
    // Error output is merged in because Ghostscript's bbox device reports there. If the command
    // cannot be started, the marker text is returned; it holds no bounding box, so the caller's
    // search fails and prints it.
    std::string out;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return "<popen failed>";
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

void printDrawing(MainWindow& w, ScriptedUiServices& ui, const char* factor, const char* x,
                  const char* y) {
    // The fields are passed as text so that a test can enter what a user could type. The handler
    // presses "7004" instead of calling accept(), which also tests that the button is connected.
    ui.dialogHandler = [=](QDialog& d) {
        d.findChild<QLineEdit*>("7005")->setText(factor);
        d.findChild<QLineEdit*>("7006")->setText(x);
        d.findChild<QLineEdit*>("7007")->setText(y);
        d.findChild<QPushButton*>("7004")->click();
        return d.result();
    };
    w.dispatch(CommandId::PrintDrawing);
}

}  // namespace

TEST_F(PrintFixture, DrawingDialogShowsThePrintedSizeForTheFactor) {
    state.drawing.appendObject(reaching(640, 480));
    w->updateMenuState();
    state.settings.printX0 = 12.5;
    ui.dialogHandler = [this](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Grafik drucken");
        EXPECT_EQ(w->operationText(), "Grafik drucken");
        auto* factor = d.findChild<QLineEdit*>("7005");
        auto* width = d.findChild<QLabel*>("7002");
        auto* height = d.findChild<QLabel*>("7009");
        EXPECT_EQ(factor->text(), "1");
        EXPECT_EQ(width->text(), "64.0");
        EXPECT_EQ(height->text(), "48.0");
        EXPECT_EQ(d.findChild<QLineEdit*>("7006")->text(), "12.5");
        EXPECT_EQ(d.findChild<QLineEdit*>("7007")->text(), "10.0");
        // The size follows the factor at each change: 64.0 * 2 = 128.0, and a comma works as the
        // decimal point. Text that is no number and a value too large for a double both show zero;
        // the leading blank comes from padding to four characters.
        const std::pair<const char*, const char*> shown[] = {
            {"2", "128.0"}, {"0,5", "32.0"}, {"abc", " 0.0"}, {"1e999", " 0.0"}};
        // `w` is the expected text here and hides the fixture's window inside the loop.
        for (const auto& [text, w] : shown) {
            factor->setText(text);
            EXPECT_EQ(width->text(), w) << text;
        }
        d.findChild<QPushButton*>("7001")->click();
        return d.result();
    };
    chooseTarget({});
    w->dispatch(CommandId::PrintDrawing);
    EXPECT_EQ(ui.dialogsRun, std::vector<QString>{"VMGDD"});
    EXPECT_EQ(choices, 0);  // "Abbrechen" prints nothing
    EXPECT_EQ(state.settings.printX0, 12.5);
}

// A PostScript file and CUPS get the core's job for the fields; one lp job per copy; a job
// that cannot be handed over is reported.
TEST_F(PrintFixture, DrawingJobGoesToFileAndToLpOncePerCopy) {
    state.drawing.appendObject(reaching(640, 480));
    w->updateMenuState();
    PrintTarget file;
    file.kind = PrintTarget::Kind::PostScriptFile;
    file.fileName = QString::fromStdString(dir.file("grafik.ps"));
    file.resolution = {300, 300};
    chooseTarget(file);
    // The fraction of the origin is dropped, not rounded: "5.9" has to give the same job as the 5
    // passed to drawingViewport() below. The lp runs further down enter "5" and are compared with
    // this same job.
    printDrawing(*w, ui, "2", "30", "5.9");
    const std::string job = print::postScriptJob(
        print::drawingPostScript(state.drawing,
                                 print::drawingViewport(state.picture, 2.0, 30, 5, {300, 300})),
        {300, 300});
    EXPECT_EQ(readText(dir.file("grafik.ps")), job);

    service->lpProgram = QString::fromStdString(fakeLp(dir));
    PrintTarget cups;
    cups.kind = PrintTarget::Kind::Cups;
    cups.printerName = "office";
    cups.resolution = {300, 300};
    cups.copies = 3;
    chooseTarget(cups);
    printDrawing(*w, ui, "2", "30", "5");
    for (int n = 0; n < 3; ++n) EXPECT_EQ(readText(dir.file("job" + std::to_string(n))), job);
    EXPECT_FALSE(std::filesystem::exists(dir.file("args3")));
    EXPECT_TRUE(ui.messages.empty());

    service->lpProgram = QString::fromStdString(dir.file("no-lp-here"));
    printDrawing(*w, ui, "2", "30", "5");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, QString::fromUtf8(msg::kPrintFailed));
}

// Through QPrinter into a PDF: Ghostscript finds the marks where the factor and the origin
// put them, and the fill in its own colour.
TEST_F(PrintFixture, DrawingPdfPutsTheMarksWhereTheFieldsSay) {
    state.drawing.appendObject(reaching(640, 480));
    w->updateMenuState();
    vector::VectorObject rect;
    rect.kind = int16_t(vector::ObjectKind::Rectangle);
    rect.pointCount = 2;
    // The corners are given in reverse order; the rectangle spans 100 to 400 by 50 to 300. It
    // stays within the line's 640 x 480, so the bounding box is still decided by the line alone.
    rect.points[0] = {400, 300};
    rect.points[1] = {100, 50};
    rect.filled = 1;
    // Red is in the lowest byte of the colour value.
    rect.fillColour = 0x000000FF;
    state.drawing.appendObject(rect);
    w->updateMenuState();
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(dir.file("grafik.pdf")));
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setFullPage(true);
    printer->setResolution(300);
    PrintTarget target;
    target.kind = PrintTarget::Kind::Device;
    target.printer = printer;
    chooseTarget(target);
    printDrawing(*w, ui, "1", "10", "20");
    const std::string box =
        capture("/usr/bin/gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox " + dir.file("grafik.pdf"));
    ASSERT_NE(box.find("%%HiResBoundingBox:"), std::string::npos) << box;
    // 19 is the length of the search text, so reading starts at the first number behind the colon.
    std::istringstream in(box.substr(box.find("%%HiResBoundingBox:") + 19));
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    in >> x0 >> y0 >> x1 >> y1;
    // `mm` turns millimetres into points, about 2.835 each. The tolerance is half of the 0.35 mm
    // line, which sticks out beyond the end points, plus 0.3 points for rounding: about 0.8
    // points.
    const double mm = 72.0 / 25.4, pen = 0.175 * mm + 0.3;
    EXPECT_NEAR(x0, 10 * mm, pen) << box;
    EXPECT_NEAR(x1, (10 + 64) * mm, pen + 0.5) << box;
    // The box is measured from the bottom edge of the sheet, 842 points high for A4, while the
    // field counts down from the top. The upper edge is thus expected at 842 - 56.7 = 785.3 and
    // the lower one at 842 - 192.8 = 649.2.
    EXPECT_NEAR(y1, 842 - 20 * mm, pen + 0.5) << box;
    EXPECT_NEAR(y0, 842 - (20 + 48) * mm, pen + 0.5) << box;
    // The rectangle's inside, 40 mm right and 30 mm down from the drawing's origin, is red.
    const std::string ppm = dir.file("grafik.ppm");
    processing::test::runReferee("/usr/bin/gs",
                                 "-q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw "
                                 "-r72 -sOutputFile=" +
                                     ppm + " " + dir.file("grafik.pdf"));
    std::ifstream f(ppm, std::ios::binary);
    // Format, width, height and maximum value; comments may stand before any of them, so they are
    // skipped before each field.
    std::array<std::string, 4> head;
    for (auto& field : head) {
        while (f >> std::ws && f.peek() == '#') f.ignore(1 << 20, '\n');
        f >> field;
    }
    f.get();
    ASSERT_EQ(head[0], "P6");
    const size_t pw = std::stoul(head[1]);
    std::vector<unsigned char> rgb(pw * std::stoul(head[2]) * 3);
    f.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    // At 72 dpi a pixel is a point, and PPM rows run from the top down, so millimetres from the
    // sheet's top left corner convert directly: 50 mm is 141.7, cut to row and column 141.
    const size_t at = (size_t(50 * mm) * pw + size_t(50 * mm)) * 3;
    EXPECT_EQ(int(rgb[at]), 255);
    EXPECT_EQ(int(rgb[at + 1]), 0);
    EXPECT_EQ(int(rgb[at + 2]), 0);
}

// The program's own printer choice: the print service's printers, a PDF file and a PostScript
// file side by side, the file named after the picture in the pictures folder.
TEST_F(PrintFixture, ThePrinterChoiceOffersPrintersPdfAndPostScriptFiles) {
    setPicture(document::PictureType::Grey, 64, 48);
    state.settings.pictureDirectory = std::filesystem::path(dir.file("x")).parent_path().string();
    state.fileTitle = "Hafen.TIF";
    // Prints once through both dialogs. One handler serves them and tells them apart by the object
    // name; `more` runs after the entry is chosen, because that choice decides the proposed file
    // name.
    const auto printTo = [&](const char* entry, std::function<void(QDialog&)> more = {}) {
        ui.dialogHandler = [=](QDialog& d) {
            if (d.objectName() == "DRUCKZIEL") {
                auto* where = d.findChild<QComboBox*>("target");
                // Counted from the end, since the number of printers listed before these two
                // depends on the machine.
                EXPECT_EQ(where->itemText(where->count() - 2), "PDF-Datei");
                EXPECT_EQ(where->itemText(where->count() - 1), "PostScript-Datei");
                where->setCurrentIndex(where->findText(QString::fromUtf8(entry)));
                if (more) more(d);
            }
            d.accept();
            return d.result();
        };
        w->dispatch(CommandId::PrintPicture);
    };
    printTo("PostScript-Datei", [&](QDialog& d) {
        EXPECT_EQ(d.findChild<QLineEdit*>("file")->text().toStdString(), dir.file("Hafen.ps"));
        EXPECT_FALSE(d.findChild<QSpinBox*>("copies")->isEnabled());  // one file, one job
    });
    print::PrintOptions o = optionsFromSettings();
    // No curve is chosen in this test, so the expected job uses whatever path the settings hold.
    o.gradation = print::loadGradation(state.settings.gradationPath);
    std::string job;
    common::Progress progress;
    ASSERT_EQ(print::makePostScriptJob(state.picture, o, job, progress), common::Outcome::done());
    EXPECT_EQ(readText(dir.file("Hafen.ps")), job);

    printTo("PDF-Datei", [&](QDialog& d) {
        EXPECT_EQ(d.findChild<QLineEdit*>("file")->text().toStdString(), dir.file("Hafen.pdf"));
    });
    EXPECT_EQ(readText(dir.file("Hafen.pdf")).substr(0, 5), "%PDF-");

    // A file in a folder that does not exist is refused in the dialog, which stays open.
    printTo("PostScript-Datei", [&](QDialog& d) {
        d.findChild<QLineEdit*>("file")->setText(QString::fromStdString(dir.file("fehlt/x.ps")));
        // This accept() is the one to be refused. The field is then corrected, because the handler
        // calls accept() again after this lambda and that second call has to succeed.
        d.accept();
        EXPECT_EQ(d.result(), QDialog::Rejected);
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_EQ(ui.messages.back().text, QString::fromUtf8(msg::kPrintFileRefused));
        d.findChild<QLineEdit*>("file")->setText(QString::fromStdString(dir.file("da.ps")));
    });
    EXPECT_TRUE(std::filesystem::exists(dir.file("da.ps")));
}

// Run by print_service.sh against a private cupsd whose queue "Vistarel-Test" writes each job
// to $VISTAREL_PRINT_SERVICE_OUT; skipped elsewhere.
TEST_F(PrintFixture, PrintServiceQueueGetsTheJob) {
    const char* out = std::getenv("VISTAREL_PRINT_SERVICE_OUT");
    if (!out) GTEST_SKIP() << "only with a private print service (print_service.sh)";
    setPicture(document::PictureType::Grey, 64, 48);
    bool listed = false;
    ui.dialogHandler = [&](QDialog& d) {
        if (d.objectName() == "DRUCKZIEL") {
            auto* where = d.findChild<QComboBox*>("target");
            const int i = where->findText("Vistarel-Test");
            // findText() gives -1 for an unknown queue. The result is noted and tested after the
            // command, so a missing queue is reported as such and not as a job that failed to
            // arrive.
            listed = i >= 0;
            where->setCurrentIndex(i);
        }
        d.accept();
        return d.result();
    };
    w->dispatch(CommandId::PrintPicture);
    ASSERT_TRUE(listed) << "the print service's queue is not offered";
    EXPECT_TRUE(ui.messages.empty());
    // The print service works on its own after the job was handed over, so the file is awaited for
    // up to 200 * 50 ms = 10 s. qWait() keeps the event loop running meanwhile.
    for (int i = 0; i < 200 && !std::filesystem::exists(out); ++i) QTest::qWait(50);
    ASSERT_TRUE(std::filesystem::exists(out)) << "no job arrived";
    const std::string job = readText(out);
    EXPECT_EQ(job.substr(0, 4), "%!PS");
    // Ghostscript finds the picture where the dialog placed it (10 mm from the sheet's corner).
    const std::string box =
        capture("/usr/bin/gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox " + std::string(out));
    ASSERT_NE(box.find("%%HiResBoundingBox:"), std::string::npos) << box;
    std::istringstream in(box.substr(box.find("%%HiResBoundingBox:") + 19));
    double x0 = 0;
    in >> x0;
    // The default of 10 mm is about 28.3 points from the left edge; 1.5 points allow roughly half
    // a millimetre.
    EXPECT_NEAR(x0, state.settings.printX0 * 72.0 / 25.4, 1.5) << box;
}
