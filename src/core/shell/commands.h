// The command table: every menu item, accelerator and tool-button command by name, with its
// menu place, text, keys, check mark and help context; the menu enabling rules; the status
// texts; and the file-kind filter table of the file dialogs. Pure data and rules: the gui
// renders them and registers one handler per command.
//
// A new command: a name and number in CommandId, a row in commandTable(), its rule in
// updateMenuState() when it has one, and its handler registered next to the handler itself in
// the file of its menu under gui/commands (or of its tool family under gui/tools).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/document/picture.h"

namespace vistarel::shell {

// Every command by name. The numbers are the commands' own and stay as they are: the help
// pages, the menu items' object names and the video window's menu ids carry them.
enum class CommandId : int {
    NewPicture = 1001,
    NewDrawing = 1002,
    OpenPicture = 1003,
    SavePicture = 1004,
    PrintPicture = 1005,
    PrintDrawing = 1006,
    Info = 1007,
    Quit = 1008,
    OpenDrawing = 1009,
    SaveDrawing = 1010,
    MarkAll = 1011,
    ApplyParameters = 1012,
    RemoveMarks = 1013,
    BringToFront = 1014,
    SendToBack = 1015,
    Duplicate = 1016,
    DeleteSelection = 1017,
    SelectObjects = 1018,
    Trim = 1019,
    MoveSelection = 1020,
    DissolveGroup = 1021,
    MakeGroup = 1022,
    AppendDrawing = 1023,
    SaveSelection = 1024,
    DissolveContour = 1025,
    MakeContour = 1026,
    CopyDrawing = 1027,
    PasteDrawing = 1028,
    CutDrawing = 1029,
    EqualiseHistogram = 1030,
    CutPicture = 1031,
    CopyPicture = 1032,
    PastePicture = 1033,
    BrightnessContrast = 1034,
    Sharpen = 1035,
    EdgeDetect = 1036,
    Soften = 1037,
    MedianFilter = 1038,
    MakeMask = 1039,
    SavePicturePart = 1040,
    OpenPicturePart = 1041,
    ConvertPicture = 1042,
    ClearMask = 1043,
    InvertMask = 1044,
    ColouriseUniform = 1045,
    Invert = 1046,
    MirrorHorizontal = 1047,
    MirrorVertical = 1048,
    DistortPicturePart = 1049,
    ColouriseShaded = 1050,
    Rotate90 = 1051,
    Redraw = 1060,
    Rulers = 1061,
    Preview = 1062,
    PictureBar = 1063,
    ScreenCalibration = 1064,
    // The video window's own menu; not in the main window's table.
    VideoInput1 = 1070,
    VideoInput2 = 1071,
    VideoInput3 = 1072,
    VideoGrey = 1073,
    VideoComposite = 1074,
    VideoZoom2 = 1076,
    VideoZoom4 = 1078,
    VideoZoom6 = 1080,
    VideoSVideo = 1083,
    HelpContents = 1090,
    KeyHelp = 1091,
};

enum class Menu { None, Datei, Bild, Grafik, Einstellungen, Hilfe };

// Help context of a command without a help topic.
inline constexpr int kNoHelp = 0;

struct Command {
    CommandId id;
    Menu menu;
    const char* submenu;            // popup inside the menu ("&Filter"), or nullptr
    const char* text;               // menu text; the key hint follows a '\b'
    std::vector<const char*> keys;  // Qt key sequences ("Ctrl+N", "Backspace")
    bool separatorBefore;
    bool checkable;   // shows a check mark while its setting is on
    int helpContext;  // topic shown in help mode; kNoHelp for none
};

const std::vector<Command>& commandTable();
const Command* findCommand(CommandId id);
// Menu titles in menu-bar order.
const char* menuTitle(Menu m);

// Help context of a command in help mode; kNoHelp when it has none.
int helpContextFor(CommandId id);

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
using MenuState = std::map<CommandId, ItemState>;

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
                          Pnm = 0x0400, Dxf = 0x0800, Gif = 0x1000, Pcx = 0x2000, Png = 0x4000;
// SVG, and PDF, which only the program writes (it paints through Qt).
inline constexpr unsigned Svg = 0x10000, Pdf = 0x20000;
inline constexpr unsigned OpenPicture = 0x7763;
}  // namespace kinds

struct FileFilter {
    std::string description;  // "TIFF-Bild(*.TIF)"
    std::string patterns;     // "*.TIF" or "*.TIF;*.JPG;..."
};
enum class DialogMode { Open = 1, Save = 2 };
std::vector<FileFilter> fileFilters(unsigned kinds, DialogMode mode);
// Default extension without dot: "TIF", "GRA" or "VMG".
std::string defaultExtension(unsigned kinds);
// The extension without dot a filter of a single kind stands for ("SVG" for "*.SVG"); "" for a
// filter of several kinds. A name typed without extension in a save dialog gets it.
std::string filterExtension(const FileFilter& filter);
// Index of the filter selected at first for the extension of the last file chosen.
size_t initialFilterIndex(const std::vector<FileFilter>& filters, const std::string& lastExtension);
// Upper-case extensions (".TIF") a set of kinds offers.
std::vector<std::string> offeredExtensions(unsigned kinds);
bool extensionOffered(unsigned kinds, const std::string& upperExtension);
// Kinds of the picture save dialog for this picture.
unsigned pictureSaveKinds(document::PictureType type, int width, int height);

}  // namespace vistarel::shell
