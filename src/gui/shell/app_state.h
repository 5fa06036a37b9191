// The one application state: one picture, one drawing, one view, one set of settings.
// Made in main; only the gui layer reaches it.
#pragma once

#include <string>

#include "core/document/picture.h"
#include "core/settings/settings.h"
#include "core/vector/vector_object.h"

namespace vistarel::gui {

struct ViewState {
    int zoom = 8;  // eighths: 8 = 1:1
    int scrollX = 0, scrollY = 0;
    bool rulersShown = false;
    bool previewMode = false;
    bool toolActive = false;
};

struct AppState {
    document::Picture picture;
    vector::Drawing drawing;
    ViewState view;
    settings::Settings settings;
    std::string settingsPath;
    bool pictureBarShown = true;
    uint32_t paintColour = 0x808080;  // raster tools' colour, 0x00BBGGRR
    uint32_t penColourParam = 0;      // line colour; 0xFFFFFFFF = no pen
    uint32_t fillColourParam = 0xFFFFFFFFu;
    int16_t fillShapes = 0;
    bool snapVertices = true;
    bool snapSegments = true;
    float cursorPosX = 0, cursorPosY = 0;
    float penWidthMm = 0.35f;
    bool helpMode = false;
    int screenBits = 24;
    // File dialog state.
    std::string dialogDirectory;
    std::string lastExtension;
    std::string fileTitle;
};

}  // namespace vistarel::gui
