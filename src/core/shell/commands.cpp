/*
 * Answers the gui's questions about commands and file dialogs from two constant tables. The
 * command table feeds the lookups by id and the first menu state, which updateMenuState then
 * adjusts in place from a snapshot of the program's condition. The kind table turns a bit mask of
 * file kinds into dialog filters and extensions, and its row order fixes the filter indexes.
 * Between the two stand small conversions for the paint colour and the zoom text. Apart from the
 * tables, built once and then only read, no state is kept here: callers own the MenuState and the
 * filter lists.
 */
#include "core/shell/commands.h"

#include <algorithm>
#include <cstdio>

namespace vistarel::shell {

using document::PictureType;

// The table is a function-local static, built on the first call and kept until exit, so pointers
// to its rows stay valid. Its row order is the order in which initialMenuState and findCommand
// walk it.
const std::vector<Command>& commandTable() {
    using enum CommandId;
    using enum Menu;
    // sep and check are both plain true, and only the column gives them their meaning: the first
    // flag is separatorBefore, the second checkable. A flag put in the wrong column still
    // compiles.
    constexpr bool _ = false, sep = true, check = true;
    // Columns: command, menu, popup ("&Filter") or nullptr, menu text, keys, separator before
    // (sep), check mark (check), help context.
    static const std::vector<Command> table = {
        // Datei
        {NewPicture, Datei, nullptr, "Bild Neu\bStrg N", {"Ctrl+N"}, _, _, 100},
        {OpenPicture, Datei, nullptr, "&Bild öffnen...\bStrg O", {"Ctrl+O"}, _, _, 101},
        {SavePicture, Datei, nullptr, "Bild speichern...\bStrg S", {"Ctrl+S"}, _, _, 102},
        {PrintPicture, Datei, nullptr, "Bild drucken...\bStrg D", {"Ctrl+D"}, _, _, 103},
        {NewDrawing, Datei, nullptr, "Grafik Neu\bUmsch N", {"Shift+N"}, sep, _, 104},
        {OpenDrawing, Datei, nullptr, "&Grafik öffnen...\bUmsch O", {"Shift+O"}, _, _, 105},
        {SaveDrawing, Datei, nullptr, "Grafik speichern...\bUmsch S", {"Shift+S"}, _, _, 106},
        {PrintDrawing, Datei, nullptr, "Grafik drucken...\bUmsch D", {"Shift+D"}, _, _, kNoHelp},
        {Quit, Datei, nullptr, "&Ende\bStrg Q", {"Ctrl+Q"}, sep, _, kNoHelp},
        // Bild
        {CutPicture, Bild, nullptr, "&Ausschneiden\bUmsch Entf", {"Shift+Del"}, _, _, 205},
        {CopyPicture, Bild, nullptr, "&Kopieren\bStrg Einfg", {"Ctrl+Ins"}, _, _, 206},
        {PastePicture, Bild, nullptr, "&Einfügen\bUmsch Einfg", {"Shift+Ins"}, _, _, 207},
        {ConvertPicture, Bild, nullptr, "K&onvertieren...", {}, sep, _, 208},
        {BrightnessContrast,
         Bild,
         nullptr,
         "Helligkeit / Kontrast...\bStrg H",
         {"Ctrl+H", "Backspace"},
         _,
         _,
         209},
        {ColouriseUniform, Bild, "Einf&ärben", "&Unifarben", {}, _, _, 229},
        {ColouriseShaded, Bild, "Einf&ärben", "&Schattiert", {}, _, _, 229},
        {Sharpen, Bild, "&Filter", "&Schärfen", {}, _, _, 213},
        {Soften, Bild, "&Filter", "&Weichzeichnen", {}, _, _, 212},
        {MedianFilter, Bild, "&Filter", "&Medianfilter", {}, _, _, 211},
        {EdgeDetect, Bild, "&Filter", "&Kantenerkennung", {}, _, _, 210},
        {Invert, Bild, nullptr, "&Invertieren", {}, _, _, 2131},
        {EqualiseHistogram, Bild, nullptr, "&Histogrammausgleich", {}, _, _, 231},
        {MirrorHorizontal, Bild, "S&piegeln", "&Horizontal", {}, _, _, 226},
        {MirrorVertical, Bild, "S&piegeln", "&Vertikal", {}, _, _, 226},
        {Rotate90, Bild, nullptr, "90 &Grad drehen", {}, _, _, kNoHelp},
        {MakeMask, Bild, nullptr, "&Maskieren", {}, sep, _, 214},
        {InvertMask, Bild, nullptr, "Maske &invertieren", {}, _, _, 227},
        {ClearMask, Bild, nullptr, "Maskierung &löschen\bF5", {"F5"}, _, _, 228},
        {SavePicturePart, Bild, nullptr, "Bildteil &speichern...", {}, sep, _, 215},
        {OpenPicturePart, Bild, nullptr, "Bildteil &öffnen...", {}, _, _, 216},
        {DistortPicturePart, Bild, nullptr, "Bildteil &verzerren", {}, _, _, 230},
        // Grafik
        {CutDrawing, Grafik, nullptr, "&Ausschneiden", {}, _, _, 140},
        {CopyDrawing, Grafik, nullptr, "&Kopieren", {}, _, _, 141},
        {PasteDrawing, Grafik, nullptr, "&Einfügen", {}, _, _, 142},
        {MarkAll, Grafik, nullptr, "Alles &markieren\bF2", {"F2"}, sep, _, 121},
        {RemoveMarks, Grafik, nullptr, "Markierungen &entfernen\bF3", {"F3"}, _, _, 122},
        {Trim, Grafik, nullptr, "&Trimmen\bF4", {"F4"}, _, _, 123},
        {Duplicate, Grafik, nullptr, "&Duplizieren\bEinfg", {"Ins"}, sep, _, 124},
        {MoveSelection, Grafik, nullptr, "&Verschieben", {}, _, _, 125},
        {DeleteSelection, Grafik, nullptr, "&Löschen\bEntf", {"Del"}, _, _, 126},
        {BringToFront, Grafik, nullptr, "V&orne\bStrg V", {"Ctrl+V"}, sep, _, 127},
        {SendToBack, Grafik, nullptr, "&Hinten\b Strg B", {"Ctrl+B"}, _, _, 128},
        {MakeGroup, Grafik, nullptr, "Gruppe &Bilden\bStrg G", {"Ctrl+G"}, sep, _, 130},
        {DissolveGroup, Grafik, nullptr, "Gruppe &Auflösen\bUmsch G", {"Shift+G"}, _, _, 131},
        {MakeContour, Grafik, nullptr, "Kontur B&ilden\bStrg K", {"Ctrl+K"}, _, _, 132},
        {DissolveContour, Grafik, nullptr, "Kontur A&uflösen\bUmsch K", {"Shift+K"}, _, _, 133},
        {AppendDrawing, Grafik, nullptr, "&Zuladen...", {}, sep, _, 134},
        {SaveSelection, Grafik, nullptr, "Markiertes &speichern...", {}, _, _, 135},
        // Einstellungen
        {Preview, Einstellungen, nullptr, "&Preview\bF9", {"F9"}, _, check, 136},
        {Rulers, Einstellungen, nullptr, "&Lineal\bF8", {"F8"}, _, check, 137},
        {PictureBar, Einstellungen, nullptr, "&Bildleiste\bF6", {"F6"}, _, check, 303},
        {ScreenCalibration, Einstellungen, nullptr, "B&ildschirmkalibrierung...", {}, _, _, 304},
        {Redraw, Einstellungen, nullptr, "&Neuzeichnen\bF7", {"F7"}, _, _, 138},
        // Hilfe
        {HelpContents, Hilfe, nullptr, "&Inhalt\bF1", {"F1"}, _, _, kNoHelp},
        {KeyHelp, Hilfe, nullptr, "&Tastenkomb.", {}, _, _, 301},
        {Info, Hilfe, nullptr, "Info...\bStrg I", {"Ctrl+I", "Tab"}, _, _, 302},
        // Sent by the tool palette only
        {SelectObjects, None, nullptr, "", {}, _, _, kNoHelp},
        {ApplyParameters, None, nullptr, "", {}, _, _, kNoHelp},
    };
    return table;
}

// A linear scan that returns the first row with the id. The result points into the static table
// and must not be freed. Ids that have no row, such as VideoInput1, give nullptr, so callers must
// test for it.
const Command* findCommand(CommandId id) {
    for (const auto& c : commandTable())
        if (c.id == id) return &c;
    return nullptr;
}

// The switch has no default label, so a compiler that checks enum switches can report a new Menu
// value without a title. Menu::None leaves the switch and gets an empty string, not a null
// pointer.
const char* menuTitle(Menu m) {
    switch (m) {
        case Menu::Datei:
            return "&Datei";
        case Menu::Bild:
            return "&Bild";
        case Menu::Grafik:
            return "&Grafik";
        case Menu::Einstellungen:
            return "&Einstellungen";
        case Menu::Hilfe:
            return "&Hilfe";
        case Menu::None:
            break;
    }
    return "";
}

// An id without a row and a row that carries kNoHelp give the same answer, so the result cannot
// tell an unknown command from one without a topic.
int helpContextFor(CommandId id) {
    const Command* c = findCommand(id);
    return c ? c->helpContext : kNoHelp;
}

// Rows under Menu::None are passed over, so SelectObjects and ApplyParameters get no entry. The
// map then holds menu items only, a rule that updateMenuState restores at its end.
MenuState initialMenuState() {
    MenuState s;
    for (const auto& c : commandTable())
        if (c.menu != Menu::None) s[c.id] = ItemState{};
    return s;
}

namespace {

// operator[] inserts an entry for an id the map lacks, so naming a command here is enough to add
// it to the state. Only enabled is written; the check mark stays as it was.
void setEnabled(MenuState& s, std::initializer_list<CommandId> ids, bool on) {
    for (CommandId id : ids) s[id].enabled = on;
}

}  // namespace

// Works on the caller's map and writes only the entries named here, so commands without a rule,
// such as OpenPicture or Quit, keep what initialMenuState gave them. The picture rules go from
// grey to enabled, so a new picture command needs a place in one of the greying lists as well as
// in a rule below them; otherwise it stays enabled after the picture is gone.
void updateMenuState(const MenuInputs& in, MenuState& s) {
    using enum CommandId;
    s[PastePicture].enabled = in.clipboardHasBitmap;
    s[PasteDrawing].enabled = in.clipboardHasDrawing;
    if (in.toolActive) return;

    // One selected object is enough for all of these, the group and contour commands included.
    // ApplyParameters is in the list although it is no menu item, so this call inserts it into the
    // map.
    setEnabled(s,
               {Duplicate, MoveSelection, DeleteSelection, BringToFront, SendToBack,
                ApplyParameters, SaveSelection, MakeGroup, DissolveGroup, MakeContour,
                DissolveContour, CopyDrawing, CutDrawing},
               in.selectedCount > 0);

    s[Preview].checked = in.previewMode;
    s[Rulers].checked = in.rulersShown;
    s[PictureBar].checked = in.pictureBarShown;

    // Every picture command starts greyed; the picture and its type enable them below.
    setEnabled(s,
               {BrightnessContrast, Sharpen, EdgeDetect, Soften, MedianFilter, Invert,
                MirrorHorizontal, MirrorVertical, Rotate90, EqualiseHistogram, MakeMask},
               false);
    setEnabled(s,
               {CutPicture, CopyPicture, SavePicture, PrintPicture, ConvertPicture, SavePicturePart,
                OpenPicturePart, ClearMask, InvertMask, ColouriseShaded, ColouriseUniform,
                DistortPicturePart, ScreenCalibration},
               false);
    // Each test below only switches items on. A Palette picture without a mask, for example, gets
    // the common list plus BrightnessContrast, Rotate90 and ConvertPicture, while the filters,
    // ColouriseShaded, OpenPicturePart and the mask commands stay grey.
    if (in.hasPicture) {
        const PictureType t = in.pictureType;
        setEnabled(s,
                   {MakeMask, CutPicture, CopyPicture, SavePicture, Invert, MirrorHorizontal,
                    MirrorVertical, PrintPicture, ColouriseUniform, DistortPicturePart},
                   true);
        // Needs a screen of at least 8 bits as well as a loaded picture.
        if (in.screenBits > 7) s[ScreenCalibration].enabled = true;
        if (in.hasMask) setEnabled(s, {ClearMask, InvertMask, SavePicturePart}, true);
        if (t != PictureType::BlackWhite) setEnabled(s, {BrightnessContrast, Rotate90}, true);
        if (t != PictureType::Palette) s[OpenPicturePart].enabled = true;
        if (t == PictureType::Grey || t == PictureType::TrueColour)
            setEnabled(s, {Sharpen, EdgeDetect, Soften, MedianFilter, EqualiseHistogram}, true);
        if (t == PictureType::TrueColour) s[ColouriseShaded].enabled = true;
        if (t != PictureType::BlackWhite) s[ConvertPicture].enabled = true;
    }
    // Depends on the drawing's objects alone, so it stands outside the picture block and holds
    // with or without a picture.
    setEnabled(s, {SaveDrawing, PrintDrawing, MarkAll, RemoveMarks, Trim}, in.objectCount > 0);
    // The selection rule above inserts this entry again on each full pass, so it has to be erased
    // each time, after that rule.
    s.erase(ApplyParameters);  // sent by the palette; not a menu item
}

// Grey and BlackWhite pictures get a weighted brightness of the colour; Palette and TrueColour
// pictures, or no picture, get it back unchanged.
uint32_t coercePaintColour(uint32_t colour, bool hasPicture, PictureType type) {
    if (!hasPicture) return colour;
    const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    // The weights add up to 100, so the result stays within 0..255. Pure red gives 30 * 255 / 100
    // = 76, which becomes 0x4C4C4C in a grey picture. The default paint colour 0x808080 gives 128
    // and so turns black in a BlackWhite picture, as the limit itself counts as dark.
    const uint32_t c = (30 * r + 59 * g + 11 * b) / 100;
    if (type == PictureType::Grey) return c | (c << 8) | (c << 16);
    if (type == PictureType::BlackWhite) return c <= 128 ? 0x000000u : 0xFFFFFFu;
    return colour;
}

// zoom counts picture pixels per screen pixel in eighths: 8 shows "1:1", 16 "1:2" and 4 "2:1".
// Integer division drops remainders, so 12 also shows "1:1" and 3 shows "2:1". Zero or less shows
// "8:1", which also keeps the division from a zero divisor.
std::string viewText(int zoom, bool maskActive, bool previewMode) {
    char buf[48];
    if (zoom > 7)
        std::snprintf(buf, sizeof buf, "Zoom: 1:%1d", zoom / 8);
    else
        std::snprintf(buf, sizeof buf, "Zoom: %1d:1", zoom > 0 ? 8 / zoom : 8);
    std::string s = buf;
    if (maskActive) s += ", Maske aktiv";
    if (previewMode) s += " Preview";
    return s;
}

namespace {

// One row gives one dialog filter. A bit of 0 marks the row that stands for several kinds and
// needs a rule of its own.
struct KindEntry {
    unsigned bit;
    const char* description;
    const char* pattern;
};

// Filters appear in dialogs in this order. Pnm has two rows, so that one bit yields both a PGM and
// a PPM filter. Rows with a bit must hold a single "*.EXT" pattern, because offeredExtensions cuts
// the extension straight out of it.
const KindEntry kKindEntries[] = {
    {kinds::Vmg, "Vektor Meta Graphics(*.VMG)", "*.VMG"},
    {kinds::Cgm, "CGM-Grafik(*.CGM)", "*.CGM"},
    {kinds::Eps, "EPS-Grafik(*.EPS)", "*.EPS"},
    {kinds::Dxf, "DXF-Grafik(*.DXF)", "*.DXF"},
    {kinds::Svg, "SVG-Grafik(*.SVG)", "*.SVG"},
    {kinds::Pdf, "PDF-Dokument(*.PDF)", "*.PDF"},
    {0, "Alle Formate", "*.TIF;*.JPG;*.PNG;*.BMP;*.VID;*.GIF;*.PCX;*.P?M;*.IMG;*.MAC"},
    {kinds::Tif, "TIFF-Bild(*.TIF)", "*.TIF"},
    {kinds::Jpg, "JPEG-Bild(*.JPG)", "*.JPG"},
    {kinds::Png, "PNG-Bild(*.PNG)", "*.PNG"},
    {kinds::Bmp, "Windows-Bild(*.BMP)", "*.BMP"},
    {kinds::Vid, "Vidolux-Bild(*.VID)", "*.VID"},
    {kinds::Gif, "GIF-Bild(*.GIF)", "*.GIF"},
    {kinds::Pcx, "Paintbrush-Bild(*.PCX)", "*.PCX"},
    {kinds::Pnm, "Bitmap-Bild(*.PGM)", "*.PGM"},
    {kinds::Pnm, "Bitmap-Bild(*.PPM)", "*.PPM"},
    {kinds::Img, "GEM-Bild(*.IMG)", "*.IMG"},
    {kinds::Mac, "MacPaint-Bild(*.MAC)", "*.MAC"},
    {kinds::Gra, "Gradationsdatei(*.GRA)", "*.GRA"},
};

}  // namespace

std::vector<FileFilter> fileFilters(unsigned k, DialogMode mode) {
    std::vector<FileFilter> out;
    for (const auto& e : kKindEntries) {
        // The collective row must be caught first: its bit is 0, so the mask test in the other
        // branch could never select it.
        if (e.bit == 0) {
            // "Alle Formate" only when opening TIFF together with some other kind.
            if (mode == DialogMode::Open && (k & kinds::Tif) && (k & ~kinds::Tif))
                out.push_back({e.description, e.pattern});
        } else if (k & e.bit) {
            out.push_back({e.description, e.pattern});
        }
    }
    return out;
}

// The tests run in order, so TIF wins when both bits are set. Any other mask gives VMG, whether or
// not it contains the Vmg bit.
std::string defaultExtension(unsigned k) {
    if (k & kinds::Tif) return "TIF";
    if (k & kinds::Gra) return "GRA";
    return "VMG";
}

// "*.SVG" gives "SVG"; "*.TIF;*.JPG" is turned down at the semicolon and "*.P?M" at the question
// mark. The length test also refuses a bare "*.", which has no extension to give.
std::string filterExtension(const FileFilter& f) {
    const std::string& p = f.patterns;
    if (p.size() < 3 || p.compare(0, 2, "*.") != 0) return "";
    const std::string ext = p.substr(2);
    for (char c : ext)
        if (c == ';' || c == '*' || c == '?' || c == '.') return "";
    return ext;
}

// lastExt needs its dot and upper case, as in ".JPG". With the filters for kinds::OpenPicture in
// Open mode, "*.JPG" is at index 2, after the collective row and TIFF. The pattern is compared
// whole, so the collective row never matches. An empty filter list also gives 0, so 0 is no proof
// that a filter exists.
size_t initialFilterIndex(const std::vector<FileFilter>& filters, const std::string& lastExt) {
    static const char* const kRemembered[] = {".TIF", ".JPG", ".BMP", ".VID",
                                              ".GIF", ".PCX", ".IMG", ".PNG"};
    // Extensions not listed here, such as ".MAC" or ".PGM", select the first filter even when the
    // dialog offers one of their own.
    if (std::find(std::begin(kRemembered), std::end(kRemembered), lastExt) == std::end(kRemembered))
        return 0;
    const std::string pattern = "*" + lastExt;
    for (size_t i = 0; i < filters.size(); ++i)
        if (filters[i].patterns == pattern) return i;
    return 0;
}

// Adding 1 to the pattern skips the '*', so "*.TIF" becomes ".TIF". The Pnm bit yields both ".PGM"
// and ".PPM".
std::vector<std::string> offeredExtensions(unsigned k) {
    std::vector<std::string> out;
    for (const auto& e : kKindEntries)
        if (e.bit != 0 && (k & e.bit)) out.emplace_back(e.pattern + 1);
    return out;
}

// An exact comparison: ".tif" or "TIF" is not found, so the caller must pass upper case with the
// dot.
bool extensionOffered(unsigned k, const std::string& ext) {
    const auto offered = offeredExtensions(k);
    return std::find(offered.begin(), offered.end(), ext) != offered.end();
}

// In terms of the kinds bits, 0x0301 is TIFF, BMP and JPEG, 0x0303 adds VID, and 0x0101 is TIFF
// and BMP only; PNG joins each. VID therefore needs a grey picture of at least 640 x 576, and the
// default branch, for BlackWhite and Palette, offers no JPEG.
unsigned pictureSaveKinds(PictureType type, int width, int height) {
    switch (type) {
        case PictureType::Grey:
            return ((width >= 640 && height >= 576) ? 0x0303u : 0x0301u) | kinds::Png;
        case PictureType::TrueColour:
            return 0x0301u | kinds::Png;
        default:
            return 0x0101u | kinds::Png;
    }
}

}  // namespace vistarel::shell
