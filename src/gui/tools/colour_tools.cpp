// The colour buttons: the line colour, the fill colour and the raster tools' paint colour, each
// chosen in the colour dialog and shown on the swatch beside its button.
#include "core/common/messages.h"
#include "gui/shell/main_window.h"
#include "gui/shell/ui_services.h"
#include "gui/tools/tool_families.h"
#include "gui/tools/tool_palette.h"

namespace vistarel::gui {

namespace {

void chooseColour(MainWindow& w, int index) {
    AppState& st = w.state();
    ToolPalette& palette = w.palette();
    static const char* const kStatus[] = {msg::kStatusLineColour, msg::kStatusFillColour, ""};
    const int which = index == button::LineColour ? 0 : index == button::FillColour ? 1 : 2;
    w.setStatusText(QString::fromUtf8(kStatus[which]));
    uint32_t& colour = which == 0   ? st.penColourParam
                       : which == 1 ? st.fillColourParam
                                    : st.paintColour;
    const uint32_t initial = colour == 0xFFFFFFFFu ? 0 : colour;
    if (auto c = w.ui().chooseColour(initial, st.settings.customColours)) {
        colour = *c;
        if (which == 1) st.fillShapes = 1;
    }
    const int swatch = which == 0   ? button::LineSwatch
                       : which == 1 ? button::FillSwatch
                                    : button::PaintSwatch;
    palette.releaseButton(index);
    if (which == 2) w.updateMenuState();  // may bring the colour into the picture's range
    palette.releaseButton(swatch);
    w.setStatusText("");
}

}  // namespace

void installColourTools(MainWindow& w) {
    for (int i : {button::LineColour, button::FillColour, button::PaintColour})
        w.palette().setAction(i, [&w, i](bool) { chooseColour(w, i); });
}

}  // namespace vistarel::gui
