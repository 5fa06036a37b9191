// The one application state: one picture, one drawing, one view, one set of settings.
// Made in main; only the gui layer reaches it.
#pragma once

#include <string>

#include "core/display/display_tables.h"
#include "core/display/view.h"
#include "core/document/picture.h"
#include "core/history/undo_history.h"
#include "core/settings/settings.h"
#include "core/tools/brush.h"
#include "core/tools/text_tool.h"
#include "core/vector/vector_object.h"

namespace vistarel::gui {

// Brush records <-> their settings-file values.
inline tools::BrushSettings brushFromValues(const settings::BrushValues& v, tools::BrushKind kind) {
    tools::BrushSettings b;
    b.shape = v.shape;
    b.size = v.size;
    b.coverage = v.weight;
    b.soft = v.soft;
    b.continuous = v.solid;
    b.sprayStrength = v.intensity;
    b.toolKind = kind;
    return b;
}
inline settings::BrushValues valuesFromBrush(const tools::BrushSettings& b) {
    settings::BrushValues v;
    v.shape = b.shape;
    v.size = b.size;
    v.weight = b.coverage;
    v.soft = b.soft;
    v.solid = b.continuous;
    v.intensity = b.sprayStrength;
    return v;
}

struct AppState {
    document::Picture picture;
    vector::Drawing drawing;
    history::UndoHistory undoHistory;  // steps of undo and redo over both
    display::View view;
    display::DisplayTables displayTables;
    settings::Settings settings;
    std::string settingsPath;
    bool pictureBarShown = true;
    uint32_t paintColour = 0x808080;  // raster tools' colour, 0x00BBGGRR
    uint32_t penColourParam = 0;      // line colour; 0xFFFFFFFF = no pen
    uint32_t fillColourParam = 0xFFFFFFFFu;
    int16_t fillShapes = 0;
    bool snapVertices = true;
    tools::BrushSettings brushSettings;
    tools::BrushSettings spongeSettings;
    tools::BrushSettings maskBrushSettings;
    tools::SprayRandom sprayRandom;
    tools::TextFont textFont;  // height 0 until a font is chosen
    float textRotation = 0;    // the text tool's last angle
    bool snapSegments = true;
    float cursorPosX = 0, cursorPosY = 0;
    float penWidthMm = 0.35f;
    bool helpMode = false;
    int screenBits = 24;
    // Takes the values read from the settings file.
    void applySettings() {
        pictureBarShown = settings.pictureBarShown;
        paintColour = settings.paintColour;
        penColourParam = settings.penColourParam;
        fillColourParam = settings.fillColourParam;
        fillShapes = settings.fillShapes;
        brushSettings = brushFromValues(settings.brush, tools::BrushKind::Brush);
        spongeSettings = brushFromValues(settings.sponge, tools::BrushKind::Sponge);
        maskBrushSettings = brushFromValues(settings.maskBrush, tools::BrushKind::MaskBrush);
    }
    // Puts the current values back for writing.
    void collectSettings() {
        settings.pictureBarShown = pictureBarShown;
        settings.paintColour = paintColour;
        settings.penColourParam = penColourParam;
        settings.fillColourParam = fillColourParam;
        settings.fillShapes = fillShapes;
        settings.brush = valuesFromBrush(brushSettings);
        settings.sponge = valuesFromBrush(spongeSettings);
        settings.maskBrush = valuesFromBrush(maskBrushSettings);
    }
    // File dialog state.
    std::string dialogDirectory;
    std::string lastExtension;
    std::string fileTitle;
};

}  // namespace vistarel::gui
