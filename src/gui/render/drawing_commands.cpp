/*
 * Connects the drawing's menu commands and palette buttons to the core code that loads, saves,
 * marks and changes vector objects. installDrawing() registers the handlers; each works on the
 * window's one AppState and then brings canvas, menu or status line up to date where needed. Pen
 * and fill values exist both in the state and in the drawing's parameters, so
 * syncDrawingParameters() has to run before code that reads them from the drawing. Wire frame
 * feedback is drawn by exclusive-or straight onto the canvas, while preview mode relies on a full
 * repaint.
 */
#include "gui/render/drawing_commands.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <charconv>
#include <cstdio>

#include "core/common/file_io.h"
#include "core/common/messages.h"
#include "core/shell/commands.h"
#include "core/tools/graph_tool.h"
#include "core/vector/drawing_formats.h"
#include "core/vector/render_overlay.h"
#include "core/vector/vmg.h"
#include "gui/canvas/canvas_widget.h"
#include "gui/render/canvas_renderer.h"
#include "gui/shell/main_window.h"
#include "gui/shell/ui_services.h"
#include "gui/tools/tool_host.h"
#include "gui/tools/tool_palette.h"

namespace vistarel::gui {

using shell::CommandId;

namespace {

// The formats in use pad on the right to five characters, so 0.35 with "%-5.2f" becomes "0.35 ";
// readNumber() trims that blank again.
QString format(const char* fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return QString::fromLatin1(buf);
}

// Gives the overlay code the same zoom floor, scroll position and ruler state that viewOf() gives
// the renderer. The two must agree, or feedback would miss the lines already on the canvas.
tools::CanvasMapping mappingOf(const AppState& st) {
    tools::CanvasMapping m;
    m.zoom = std::max(1, st.view.zoom);
    m.scrollX = st.view.scrollX;
    m.scrollY = st.view.scrollY;
    m.rulerOffset = st.view.rulersShown ? display::kRulerBand : 0;
    return m;
}

// Shows the wait cursor for the length of a scope. Qt keeps override cursors on a stack, so each
// set needs exactly one restore; a copy would restore twice, hence the deleted copy operations.
// The callers close the scope before they show a message box, so the box appears with the normal
// cursor.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Runs the file dialog from st.dialogDirectory, which the caller sets beforehand if it wants
// another starting place. Directory and extension are remembered in the state when a file is
// chosen; a cancelled dialog returns nothing and leaves both as they were.
std::optional<std::string> chooseDrawingFile(MainWindow& w, const QString& title, unsigned kinds,
                                             shell::DialogMode mode) {
    AppState& st = w.state();
    FileDialogRequest r;
    r.title = title;
    r.directory = QString::fromStdString(st.dialogDirectory);
    r.kinds = kinds;
    r.mode = mode;
    r.lastExtension = st.lastExtension;
    const auto chosen = w.ui().fileDialog(r);
    if (!chosen) return std::nullopt;
    const std::string path = chosen->toStdString();
    st.dialogDirectory = common::directoryOf(path);
    st.lastExtension = common::upperExtension(path);
    return path;
}

// The flag is kept in the drawing and in the picture; setting both here keeps them from drifting
// apart.
void setDrawingModified(AppState& st, bool modified) {
    st.drawing.drawingModified = modified;
    st.picture.drawingModified = modified;
}

void cmdOpenDrawing(MainWindow& w) {
    AppState& st = w.state();
    w.setStatusText("Grafik öffnen");
    st.dialogDirectory = st.settings.drawingDirectory;
    const auto path =
        chooseDrawingFile(w, "Grafik öffnen", shell::kinds::Vmg, shell::DialogMode::Open);
    if (path) {
        // The question comes after the file is chosen, and not at all for an empty drawing.
        // Declining it leaves the drawing untouched.
        if (st.drawing.objectCount() == 0 ||
            w.ui().message(msg::kDeleteDrawing, BoxIcon::Question, BoxButtons::OkCancel)) {
            bool ok;
            {
                WaitCursor wait;
                ok = vector::loadVmgFile(*path, st.drawing);
            }
            if (ok) {
                setDrawingModified(st, false);
                // The directory becomes the drawing directory after a successful load, so a failed
                // one does not change where the next dialog starts.
                st.settings.drawingDirectory = st.dialogDirectory;
            } else {
                w.ui().message(msg::kCannotRead, BoxIcon::Error, BoxButtons::Ok);
            }
            w.canvas()->requestFullRepaint();
            w.updateMenuState();
        }
    }
    w.setStatusText("");
}

// Saves the drawing under the chosen name in the format that goes with it. Cancelling the dialog
// or declining to overwrite ends the command before anything is written, and both ways out clear
// the status line first.
void cmdSaveDrawing(MainWindow& w) {
    AppState& st = w.state();
    w.setStatusText("Grafik speichern (ESC zum Abbrechen)");
    st.dialogDirectory = st.settings.drawingDirectory;
    const unsigned kinds =
        shell::kinds::Vmg | shell::kinds::Eps | shell::kinds::Cgm | shell::kinds::Dxf;
    const auto path = chooseDrawingFile(w, "Grafik speichern (ESC zum Abbrechen)", kinds,
                                        shell::DialogMode::Save);
    if (!path) {
        w.setStatusText("");
        return;
    }
    if (common::fileExists(*path) &&
        !w.ui().message(msg::kOverwrite, BoxIcon::Question, BoxButtons::OkCancel)) {
        w.setStatusText("");
        return;
    }
    vector::SaveResult r;
    {
        WaitCursor wait;
        r = vector::saveDrawingAs(*path, st.drawing, st.picture, w.progress());
        w.progress().close();
    }
    // Looks up the format by the file's extension; the result may be null and is tested before
    // use. Only a format with savesDrawing set clears the modified flags. After an export to
    // another format the drawing still counts as unsaved.
    const auto* format = vector::findDrawingFormat(common::upperExtension(*path));
    if (r == vector::SaveResult::Failed) {
        // The old file stays and the drawing still counts as unsaved.
        w.ui().message(msg::kSaveFailed, BoxIcon::Error, BoxButtons::Ok);
    } else if (r == vector::SaveResult::Saved && format && format->savesDrawing) {
        setDrawingModified(st, false);
        st.settings.drawingDirectory = st.dialogDirectory;
    }
    w.setStatusText("");
}

void cmdMergeDrawing(MainWindow& w) {
    AppState& st = w.state();
    w.setStatusText("Grafik zuladen");
    st.dialogDirectory = st.settings.drawingDirectory;
    const auto path =
        chooseDrawingFile(w, "Grafik zuladen", shell::kinds::Vmg, shell::DialogMode::Open);
    if (path) {
        vistarel::common::ByteBlock bytes;
        // Receives a trial decode that tells whether the file is a readable drawing; mergeVmg()
        // below works from the raw bytes, not from these objects.
        std::vector<vector::VectorObject> objects;
        bool readable;
        {
            WaitCursor wait;
            // The decode runs only when the whole file could be read. An unreadable file thus
            // never reaches mergeVmg() and gets the message further down.
            readable = common::readWholeFile(*path, bytes) && vector::decodeVmg(bytes, objects);
            // A file whose objects do not fit is skipped without a message.
            if (readable && vector::mergeVmg(bytes, st.drawing)) st.drawing.recountSelected();
        }
        if (!readable) w.ui().message(msg::kCannotRead, BoxIcon::Error, BoxButtons::Ok);
        st.settings.drawingDirectory = st.dialogDirectory;
        setDrawingModified(st, true);
        w.canvas()->requestFullRepaint();
        w.updateMenuState();
    }
    w.setStatusText("");
}

// Writes the marked objects to a file of their own. The modified flags stay as they are, because
// the drawing as a whole has not been saved. The dialog starts in the directory used last, not in
// the drawing directory.
void cmdSaveSelected(MainWindow& w) {
    AppState& st = w.state();
    w.setStatusText("Markiertes speichern");
    const auto path =
        chooseDrawingFile(w, "Markiertes speichern", shell::kinds::Vmg, shell::DialogMode::Save);
    // The overwrite question is asked only when the file exists; a new name goes straight to
    // saving.
    if (path && (!common::fileExists(*path) ||
                 w.ui().message(msg::kOverwrite, BoxIcon::Warning, BoxButtons::OkCancel))) {
        bool ok;
        {
            WaitCursor wait;
            ok = vector::saveSelectedVmgFile(*path, st.drawing);
        }
        if (!ok) w.ui().message(msg::kSaveFailed, BoxIcon::Warning, BoxButtons::Ok);
    }
    w.setStatusText("");
}

// Mark all and remove marks: the marks are the dotted second drawing of an
// object, so toggling them is one exclusive-or overlay each.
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
        // An object already in the wanted state must be skipped: a second exclusive-or would wipe
        // out its marks. With marks 1, 0, 1 and mark true, just the middle object is drawn, and
        // selectedCount goes from 2 to 3.
        if ((o.selected != 0) == mark) continue;
        o.selected = mark ? 1 : 0;
        d.selectedCount += mark ? 1 : -1;
        // The flag and the count are already changed when the overlay is drawn. In preview mode
        // nothing is drawn here; the full repaint after the loop shows the result.
        if (!st.view.previewMode) vector::showObjectOverlay(fb, m, d, o, vector::kModeSelected, rs);
    }
    d.recountSelected();
    if (st.view.previewMode) w.canvas()->requestFullRepaint();
    w.updateMenuState();
}

// Gives the current parameters to the drawing's objects through tools::applyParameters(). In
// preview mode the objects stay unchanged and the drawing does not become modified, but the
// parameters are still copied and the button is released.
void cmdApplyParameters(MainWindow& w) {
    AppState& st = w.state();
    // applyParameters() is handed the drawing and not the state, so the state's pen and fill
    // values have to be copied first.
    syncDrawingParameters(st);
    if (!st.view.previewMode) {
        CanvasFeedback fb(w.canvas());
        // As in setMarks(), the canvas is brought up to date before objects change, so the
        // exclusive-or feedback meets the pixels it expects.
        w.canvas()->framebufferForFeedback();
        tools::applyParameters(st.drawing, fb, mappingOf(st), renderSettingsOf(st), false);
        setDrawingModified(st, true);
    }
    w.palette().releaseButton(button::Apply);
    w.canvas()->requestFullRepaint();
    w.updateMenuState();
}

// Starts the tool that draws one kind of object. Preview mode shows no wire frames, so there the
// palette button is released again and no tool starts.
void startGraphTool(MainWindow& w, int index, vector::ObjectKind kind) {
    AppState& st = w.state();
    if (st.view.previewMode) {
        w.palette().releaseButton(index);
        return;
    }
    syncDrawingParameters(st);
    tools::GraphToolSetup s;
    s.kind = kind;
    const int ruler = st.view.rulersShown ? display::kRulerBand : 0;
    // The drawing area is the canvas less the ruler band. A canvas smaller than the band would
    // give zero or less, so at least 1 is passed on.
    s.view.clientWidth = std::max(1, w.canvas()->width() - ruler);
    s.view.clientHeight = std::max(1, w.canvas()->height() - ruler);
    s.view.zoom = std::max(1, st.view.zoom);
    s.view.scrollX = float(st.view.scrollX);
    s.view.scrollY = float(st.view.scrollY);
    s.render = renderSettingsOf(st);
    s.snap = {st.snapVertices, st.snapSegments};
    // The callback lives on inside the tool after this function returns, so it holds a pointer to
    // the window's UiServices, which has to outlive the tool.
    UiServices* ui = &w.ui();
    s.message = [ui](const std::string& text) {
        ui->message(QString::fromStdString(text), BoxIcon::Warning, BoxButtons::Ok);
    };
    auto tool = std::make_unique<tools::GraphTool>(std::move(s));
    // Set before the tool is handed over, because the std::move below leaves this pointer empty.
    tool->button = index;
    w.toolHost().start(std::move(tool));
    w.updateMenuState();
}

}  // namespace

// Copies pen width, fill switch and the two colours from the state to the drawing. Rotation and
// rounding are missing on purpose of structure: they exist only in the drawing's parameters, where
// ParameterDialog writes them directly.
void syncDrawingParameters(AppState& st) {
    auto& p = st.drawing.parameters;
    p.penWidthMm = st.penWidthMm;
    p.fillShapes = st.fillShapes;
    p.penColourParam = st.penColourParam;
    p.fillColourParam = st.fillColourParam;
}

// Reads the number at the start of the text and ignores what follows, so " 2.5mm" gives 2.5. Text
// that does not start with a number, a value out of range, and "inf" or "nan" all give 0. The cut
// at 7 characters matches the length limit of the input fields.
double ParameterDialog::readNumber(const QString& text) {
    const std::string s = text.trimmed().left(7).toStdString();
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || !std::isfinite(v)) return 0;
    return v;
}

ParameterDialog::ParameterDialog(QWidget* parent, AppState& state)
    : QDialog(parent), state_(state) {
    setObjectName("PARAMDLG");
    setWindowTitle("Parameter");
    auto* grid = new QGridLayout(this);
    // Adds one row of label, field and unit and returns the field for accept() to read. The grid
    // belongs to the dialog, which thereby becomes the parent of the widgets and deletes them.
    auto edit = [&](int row, const char* label, const char* unit, const char* id,
                    const QString& value) {
        grid->addWidget(new QLabel(QString::fromUtf8(label)), row, 0);
        auto* e = new QLineEdit(value);
        e->setObjectName(id);
        e->setMaxLength(7);
        grid->addWidget(e, row, 1);
        grid->addWidget(new QLabel(QString::fromUtf8(unit)), row, 2);
        return e;
    };
    const auto& p = state.drawing.parameters;
    width_ = edit(0, "Linienbreite:", "mm", "6000", format("%-5.2f", state.penWidthMm));
    rotation_ = edit(1, "Drehwinkel:", "Grad", "6001", format("%-5.1f", p.rotationDeg));
    rounding_ = edit(2, "Abrundung:", "mm", "6002", format("%-5.1f", p.roundingMm));
    fill_ = new QCheckBox(QString::fromUtf8("Flächen füllen:"));
    fill_->setObjectName("6005");
    fill_->setLayoutDirection(Qt::RightToLeft);
    fill_->setChecked(state.fillShapes != 0);
    grid->addWidget(fill_, 3, 0, 1, 2);
    auto* ok = new QPushButton("OK");
    ok->setObjectName("6003");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Abbruch");
    cancel->setObjectName("6004");
    grid->addWidget(ok, 4, 0);
    grid->addWidget(cancel, 4, 1);
    connect(ok, &QPushButton::clicked, this, &ParameterDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The fields reach the state here and nowhere else, so "Abbruch" leaves the old values in place.
// Existing objects do not change yet; that takes the Apply command.
void ParameterDialog::accept() {
    state_.penWidthMm = float(readNumber(width_->text()));
    state_.drawing.parameters.rotationDeg = float(readNumber(rotation_->text()));
    state_.drawing.parameters.roundingMm = float(readNumber(rounding_->text()));
    state_.fillShapes = fill_->isChecked() ? 1 : 0;
    syncDrawingParameters(state_);
    QDialog::accept();
}

void installDrawing(MainWindow& w) {
    AppState& st = w.state();
    // The callbacks keep references to the window and its state, so both must outlive the canvas
    // hook, the commands and the palette actions set here.
    w.canvas()->overlay = [&st](QImage& image) { paintDrawing(image, st); };
    w.registerCommand(CommandId::OpenDrawing, [&w] { cmdOpenDrawing(w); });
    w.registerCommand(CommandId::SaveDrawing, [&w] { cmdSaveDrawing(w); });
    w.registerCommand(CommandId::MarkAll, [&w] { setMarks(w, true); });
    w.registerCommand(CommandId::ApplyParameters, [&w] { cmdApplyParameters(w); });
    w.registerCommand(CommandId::RemoveMarks, [&w] { setMarks(w, false); });
    w.registerCommand(CommandId::AppendDrawing, [&w] { cmdMergeDrawing(w); });
    w.registerCommand(CommandId::SaveSelection, [&w] { cmdSaveSelected(w); });

    auto& palette = w.palette();
    const std::pair<int, vector::ObjectKind> tools[] = {
        {button::Line, vector::ObjectKind::Line},
        {button::Polyline, vector::ObjectKind::Polyline},
        {button::FreeForm, vector::ObjectKind::FreeForm},
        {button::Ellipse, vector::ObjectKind::EllipseTemplate},
        {button::Rectangle, vector::ObjectKind::RectangleTemplate},
    };
    // Index and kind are captured by value, because the table and the loop variables are gone by
    // the time a button is pressed.
    for (const auto& [index, kind] : tools)
        palette.setAction(index, [&w, index, kind](bool) { startGraphTool(w, index, kind); });
    // Goes through dispatch() rather than calling cmdApplyParameters() directly, so button and
    // menu share the one registered command.
    palette.setAction(button::Apply, [&w](bool) {
        w.setStatusText("Parameter übernehmen");
        w.dispatch(CommandId::ApplyParameters);
        w.palette().releaseButton(button::Apply);
    });
    palette.setAction(button::Parameters, [&w](bool) {
        w.setStatusText("Parameter einstellen");
        // The dialog lives on the stack and writes to the state itself when accepted, so the
        // result of runDialog() is not needed. The button is released whether the user accepts or
        // cancels.
        ParameterDialog d(&w, w.state());
        w.ui().runDialog(d);
        w.palette().releaseButton(button::Parameters);
        w.setStatusText("");
    });
}

}  // namespace vistarel::gui
