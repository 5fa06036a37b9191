// The command table: every menu item, accelerator and tool-button command by number, with its
// menu place, text, keys and help context; the menu enabling rules; the status texts; and the
// file-kind filter table of the file dialogs. Pure data and rules: the gui renders them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/document/picture.h"

namespace vistarel::shell {

enum class Menu { None, Datei, Bild, Grafik, Einstellungen, Hilfe };

struct Command {
    int id;
    Menu menu;
    const char* submenu;            // popup inside the menu ("&Filter"), or nullptr
    const char* text;               // menu text; the key hint follows a '\b'
    std::vector<const char*> keys;  // Qt key sequences ("Ctrl+N", "Backspace")
    bool separatorBefore;
};

const std::vector<Command>& commandTable();
const Command* findCommand(int id);
// Menu titles in menu-bar order.
const char* menuTitle(Menu m);

// Help context of a command in help mode; 0 = no help.
int helpContextFor(int id);

struct MenuInputs {
    bool clipboardHasBitmap = false;
    bool clipboardHasDrawing = false;  // metafile or the private "VMG" format
    bool toolActive = false;
    int selectedCount = 0;
    int objectCount = 0;
    bool previewMode = false;
    bool rulersShown = true;
    bool pictureBarShown = true;
    bool hasPicture = false;
    document::PictureType pictureType = document::PictureType::TrueColour;
    bool hasMask = false;
    int screenBits = 24;
};

struct ItemState {
    bool enabled = true;
    bool checked = false;
};
using MenuState = std::map<int, ItemState>;

// Initial state: every item enabled and unchecked.
MenuState initialMenuState();
// Applies the enabling and checking rules in their order; the last rule for an item wins.
// While a tool is active only the clipboard rule runs, the rest keep their state.
void updateMenuState(const MenuInputs& in, MenuState& state);

// The raster tools' paint colour brought into the picture's range (0x00BBGGRR).
uint32_t coercePaintColour(uint32_t colour, bool hasPicture, document::PictureType type);

// "Zoom: 1:%1d" / "Zoom: %1d:1" with ", Maske aktiv" and " Preview".
std::string viewText(int zoom, bool maskActive, bool previewMode);

// File kinds of the file dialogs.
namespace kinds {
inline constexpr unsigned Tif = 0x0001, Vid = 0x0002, Vmg = 0x0004, Eps = 0x0008, Cgm = 0x0010,
                          Img = 0x0020, Mac = 0x0040, Gra = 0x0080, Bmp = 0x0100, Jpg = 0x0200,
                          Pnm = 0x0400, Dxf = 0x0800, Gif = 0x1000, Pcx = 0x2000;
inline constexpr unsigned OpenPicture = 0x3763;
}  // namespace kinds

struct FileFilter {
    std::string description;  // "TIFF-Bild(*.TIF)"
    std::string patterns;     // "*.TIF" or "*.TIF;*.JPG;..."
};
enum class DialogMode { Open = 1, Save = 2 };
std::vector<FileFilter> fileFilters(unsigned kinds, DialogMode mode);
// Default extension without dot: "TIF", "GRA" or "VMG".
std::string defaultExtension(unsigned kinds);
// Index of the filter selected at first for the extension of the last file chosen.
size_t initialFilterIndex(const std::vector<FileFilter>& filters, const std::string& lastExtension);
// Upper-case extensions (".TIF") a set of kinds offers.
std::vector<std::string> offeredExtensions(unsigned kinds);
bool extensionOffered(unsigned kinds, const std::string& upperExtension);
// Kinds of the picture save dialog for this picture.
unsigned pictureSaveKinds(document::PictureType type, int width, int height);

}  // namespace vistarel::shell
