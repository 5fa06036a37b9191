// The pipette and the text tool of the palette. The text tool's button opens "Texteingabe"
// and then places the text; with Ctrl it opens the font dialog.
#include <QCursor>
#include <memory>

#include "core/common/messages.h"
#include "core/tools/pipette.h"
#include "core/tools/text_tool.h"
#include "gui/canvas/canvas_widget.h"
#include "gui/render/canvas_renderer.h"
#include "gui/shell/main_window.h"
#include "gui/shell/ui_services.h"
#include "gui/tools/glyph_rasteriser.h"
#include "gui/tools/text_dialog.h"
#include "gui/tools/tool_families.h"
#include "gui/tools/tool_host.h"
#include "gui/tools/tool_palette.h"

namespace vistarel::gui {

namespace {

void startPipette(MainWindow& w) {
    AppState& st = w.state();
    if (!st.picture.hasPicture) return;  // stays pressed until released
    // The callback runs later, when the tool reports a colour, so it fetches the state again
    // through w. Setting fillShapes takes the cross off the fill swatch, which is why that button
    // is repainted along with the paint swatch.
    auto tool = std::make_unique<tools::PipetteTool>([&w](uint32_t colour) {
        AppState& s = w.state();
        s.paintColour = colour;
        s.fillShapes = 1;
        w.palette().repaintButton(button::PaintSwatch);
        w.palette().repaintButton(button::FillSwatch);
        w.updateMenuState();
    });
    // ToolHost passes this index to onEnded when the tool ends, so it is set before the tool is
    // handed over.
    tool->button = button::Pipette;
    w.toolHost().start(std::move(tool));
    CanvasWidget* canvas = w.canvas();
    // The pointer jumps to the middle of the canvas only after start(), when the host's event
    // filter can already pass the resulting move to the tool.
    QCursor::setPos(canvas->mapToGlobal(canvas->rect().center()));
}

// A cancelled dialog keeps the font chosen before.
void chooseTextFont(MainWindow& w) {
    AppState& st = w.state();
    // A height of 0 or less means that no font has been chosen yet; the dialog then opens on the
    // default font.
    const tools::TextFont initial = st.textFont.height > 0 ? st.textFont : tools::defaultTextFont();
    if (auto f = w.ui().chooseFont(qtFontFrom(initial))) {
        const tools::TextFont chosen = textFontFrom(*f);
        if (chosen.height > 0) st.textFont = chosen;
    }
}

void startText(MainWindow& w) {
    AppState& st = w.state();
    if (!st.picture.hasPicture) return;  // stays pressed until released
    std::string text;
    // The dialog works on local copies, so cancelling it leaves the remembered rotation alone.
    float angle = st.textRotation;
    TextDialog dialog(&w, text, angle);
    if (w.ui().runDialog(dialog) != QDialog::Accepted || text.empty()) {
        // No tool has started whose end could release the button, so it is released here.
        w.palette().releaseButton(button::Text);
        return;
    }
    st.textRotation = angle;
    if (st.textFont.height <= 0) chooseTextFont(w);
    // Still none (the dialog was cancelled): the text is not lost for want of a font.
    if (st.textFont.height <= 0) st.textFont = tools::defaultTextFont();

    // The tool keeps a pointer to the rasteriser and runs on after this function returns; static
    // storage keeps the object alive for it.
    static QtGlyphRasteriser rasteriser;
    tools::TextToolSetup setup;
    setup.text = text;
    setup.font = st.textFont;
    setup.rotation = angle;
    setup.paintColour = st.paintColour;
    setup.rasteriser = &rasteriser;
    setup.render = renderSettingsOf(st);
    // Font and colour are copied for the preview callback, so a later change in the state does not
    // alter the preview of a running tool.
    const tools::TextFont font = st.textFont;
    const uint32_t colour = st.paintColour;
    setup.showPreview = [&w, font, text, colour](const tools::TextPreview& pv) {
        CanvasWidget* canvas = w.canvas();
        drawTextPreview(canvas->framebufferForFeedback(), w.state().view.rulersShown ? 20 : 0, font,
                        text, pv, colour);
        canvas->update();
    };
    // The preview is removed by repainting the whole canvas at once, not by drawing it a second
    // time.
    setup.hidePreview = [&w] { w.canvas()->fullRepaintNow(); };
    setup.stamped = [&w](tools::StampOutcome r) {
        if (r == tools::StampOutcome::OutOfMemory)
            w.ui().message(msg::kOutOfMemory, BoxIcon::None, BoxButtons::Ok);
        if (r == tools::StampOutcome::Stamped) {
            // The undo button picks its picture from canUndo() while painting, so it must be
            // repainted after a stamp.
            w.palette().repaintButton(button::Undo);
            w.updateMenuState();
        }
    };
    auto tool = std::make_unique<tools::TextTool>(std::move(setup));
    tool->button = button::Text;
    w.toolHost().start(std::move(tool));
}

}  // namespace

void installTextTools(MainWindow& w) {
    w.palette().setAction(button::Pipette, [&w](bool) { startPipette(w); });
    w.palette().setAction(button::Text, [&w](bool ctrl) {
        if (!ctrl) {
            startText(w);
            return;
        }
        chooseTextFont(w);
        // Choosing a font starts no tool, so the button comes up again at once.
        w.palette().releaseButton(button::Text);
    });
}

}  // namespace vistarel::gui
