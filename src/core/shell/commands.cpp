#include "core/shell/commands.h"

#include <algorithm>
#include <cstdio>

namespace vistarel::shell {

using document::PictureType;

const std::vector<Command>& commandTable() {
    static const std::vector<Command> table = {
        // Datei
        {1001, Menu::Datei, nullptr, "Bild Neu\bStrg N", {"Ctrl+N"}, false},
        {1003, Menu::Datei, nullptr, "&Bild öffnen...\bStrg O", {"Ctrl+O"}, false},
        {1004, Menu::Datei, nullptr, "Bild speichern...\bStrg S", {"Ctrl+S"}, false},
        {1005, Menu::Datei, nullptr, "Bild drucken...\bStrg D", {"Ctrl+D"}, false},
        {1002, Menu::Datei, nullptr, "Grafik Neu\bUmsch N", {"Shift+N"}, true},
        {1009, Menu::Datei, nullptr, "&Grafik öffnen...\bUmsch O", {"Shift+O"}, false},
        {1010, Menu::Datei, nullptr, "Grafik speichern...\bUmsch S", {"Shift+S"}, false},
        {1006, Menu::Datei, nullptr, "Grafik drucken...\bUmsch D", {"Shift+D"}, false},
        {1008, Menu::Datei, nullptr, "&Ende\bStrg Q", {"Ctrl+Q"}, true},
        // Bild
        {1031, Menu::Bild, nullptr, "&Ausschneiden\bUmsch Entf", {"Shift+Del"}, false},
        {1032, Menu::Bild, nullptr, "&Kopieren\bStrg Einfg", {"Ctrl+Ins"}, false},
        {1033, Menu::Bild, nullptr, "&Einfügen\bUmsch Einfg", {"Shift+Ins"}, false},
        {1042, Menu::Bild, nullptr, "K&onvertieren...", {}, true},
        {1034,
         Menu::Bild,
         nullptr,
         "Helligkeit / Kontrast...\bStrg H",
         {"Ctrl+H", "Backspace"},
         false},
        {1045, Menu::Bild, "Einf&ärben", "&Unifarben", {}, false},
        {1050, Menu::Bild, "Einf&ärben", "&Schattiert", {}, false},
        {1035, Menu::Bild, "&Filter", "&Schärfen", {}, false},
        {1037, Menu::Bild, "&Filter", "&Weichzeichnen", {}, false},
        {1038, Menu::Bild, "&Filter", "&Medianfilter", {}, false},
        {1036, Menu::Bild, "&Filter", "&Kantenerkennung", {}, false},
        {1046, Menu::Bild, nullptr, "&Invertieren", {}, false},
        {1030, Menu::Bild, nullptr, "&Histogrammausgleich", {}, false},
        {1047, Menu::Bild, "S&piegeln", "&Horizontal", {}, false},
        {1048, Menu::Bild, "S&piegeln", "&Vertikal", {}, false},
        {1051, Menu::Bild, nullptr, "90 &Grad drehen", {}, false},
        {1039, Menu::Bild, nullptr, "&Maskieren", {}, true},
        {1044, Menu::Bild, nullptr, "Maske &invertieren", {}, false},
        {1043, Menu::Bild, nullptr, "Maskierung &löschen\bF5", {"F5"}, false},
        {1040, Menu::Bild, nullptr, "Bildteil &speichern...", {}, true},
        {1041, Menu::Bild, nullptr, "Bildteil &öffnen...", {}, false},
        {1049, Menu::Bild, nullptr, "Bildteil &verzerren", {}, false},
        // Grafik
        {1029, Menu::Grafik, nullptr, "&Ausschneiden", {}, false},
        {1027, Menu::Grafik, nullptr, "&Kopieren", {}, false},
        {1028, Menu::Grafik, nullptr, "&Einfügen", {}, false},
        {1011, Menu::Grafik, nullptr, "Alles &markieren\bF2", {"F2"}, true},
        {1013, Menu::Grafik, nullptr, "Markierungen &entfernen\bF3", {"F3"}, false},
        {1019, Menu::Grafik, nullptr, "&Trimmen\bF4", {"F4"}, false},
        {1016, Menu::Grafik, nullptr, "&Duplizieren\bEinfg", {"Ins"}, true},
        {1020, Menu::Grafik, nullptr, "&Verschieben", {}, false},
        {1017, Menu::Grafik, nullptr, "&Löschen\bEntf", {"Del"}, false},
        {1014, Menu::Grafik, nullptr, "V&orne\bStrg V", {"Ctrl+V"}, true},
        {1015, Menu::Grafik, nullptr, "&Hinten\b Strg B", {"Ctrl+B"}, false},
        {1022, Menu::Grafik, nullptr, "Gruppe &Bilden\bStrg G", {"Ctrl+G"}, true},
        {1021, Menu::Grafik, nullptr, "Gruppe &Auflösen\bUmsch G", {"Shift+G"}, false},
        {1026, Menu::Grafik, nullptr, "Kontur B&ilden\bStrg K", {"Ctrl+K"}, false},
        {1025, Menu::Grafik, nullptr, "Kontur A&uflösen\bUmsch K", {"Shift+K"}, false},
        {1023, Menu::Grafik, nullptr, "&Zuladen...", {}, true},
        {1024, Menu::Grafik, nullptr, "Markiertes &speichern...", {}, false},
        // Einstellungen
        {1062, Menu::Einstellungen, nullptr, "&Preview\bF9", {"F9"}, false},
        {1061, Menu::Einstellungen, nullptr, "&Lineal\bF8", {"F8"}, false},
        {1063, Menu::Einstellungen, nullptr, "&Bildleiste\bF6", {"F6"}, false},
        {1064, Menu::Einstellungen, nullptr, "B&ildschirmkalibrierung...", {}, false},
        {1060, Menu::Einstellungen, nullptr, "&Neuzeichnen\bF7", {"F7"}, false},
        // Hilfe
        {1090, Menu::Hilfe, nullptr, "&Inhalt\bF1", {"F1"}, false},
        {1091, Menu::Hilfe, nullptr, "&Tastenkomb.", {}, false},
        {1007, Menu::Hilfe, nullptr, "Info...\bStrg I", {"Ctrl+I", "Tab"}, false},
        // Sent by the tool palette only
        {1018, Menu::None, nullptr, "", {}, false},
        {1012, Menu::None, nullptr, "", {}, false},
    };
    return table;
}

const Command* findCommand(int id) {
    for (const auto& c : commandTable())
        if (c.id == id) return &c;
    return nullptr;
}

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

int helpContextFor(int id) {
    static const std::map<int, int> contexts = {
        {1001, 100}, {1003, 101}, {1004, 102}, {1005, 103}, {1002, 104}, {1009, 105},  {1010, 106},
        {1011, 121}, {1013, 122}, {1019, 123}, {1016, 124}, {1020, 125}, {1017, 126},  {1014, 127},
        {1015, 128}, {1022, 130}, {1021, 131}, {1026, 132}, {1025, 133}, {1023, 134},  {1024, 135},
        {1062, 136}, {1061, 137}, {1060, 138}, {1029, 140}, {1027, 141}, {1028, 142},  {1031, 205},
        {1032, 206}, {1033, 207}, {1042, 208}, {1034, 209}, {1036, 210}, {1038, 211},  {1037, 212},
        {1035, 213}, {1039, 214}, {1040, 215}, {1041, 216}, {1047, 226}, {1048, 226},  {1044, 227},
        {1043, 228}, {1045, 229}, {1050, 229}, {1049, 230}, {1030, 231}, {1046, 2131}, {1091, 301},
        {1007, 302}, {1063, 303}, {1064, 304},
    };
    const auto it = contexts.find(id);
    return it == contexts.end() ? 0 : it->second;
}

MenuState initialMenuState() {
    MenuState s;
    for (const auto& c : commandTable())
        if (c.menu != Menu::None) s[c.id] = ItemState{};
    return s;
}

namespace {

void setEnabled(MenuState& s, std::initializer_list<int> ids, bool on) {
    for (int id : ids) s[id].enabled = on;
}

}  // namespace

void updateMenuState(const MenuInputs& in, MenuState& s) {
    s[1033].enabled = in.clipboardHasBitmap;
    s[1028].enabled = in.clipboardHasDrawing;
    if (in.toolActive) return;

    setEnabled(s, {1016, 1020, 1017, 1014, 1015, 1012, 1024, 1022, 1021, 1026, 1025, 1027, 1029},
               in.selectedCount > 0);

    s[1062].checked = in.previewMode;
    s[1061].checked = in.rulersShown;
    s[1063].checked = in.pictureBarShown;

    setEnabled(s, {1034, 1035, 1036, 1037, 1038, 1046, 1047, 1048, 1051, 1030, 1039, 1031,
                   1032, 1004, 1005, 1042, 1040, 1041, 1043, 1044, 1050, 1045, 1049, 1064},
               false);
    if (in.hasPicture) {
        const PictureType t = in.pictureType;
        setEnabled(s, {1039, 1031, 1032, 1004, 1046, 1047, 1048, 1005, 1045, 1049}, true);
        if (in.screenBits > 7) s[1064].enabled = true;
        if (in.hasMask) setEnabled(s, {1043, 1044, 1040}, true);
        if (t != PictureType::BlackWhite) setEnabled(s, {1034, 1051}, true);
        if (t != PictureType::Palette) s[1041].enabled = true;
        if (t == PictureType::Grey || t == PictureType::TrueColour)
            setEnabled(s, {1035, 1036, 1037, 1038, 1030}, true);
        if (t == PictureType::TrueColour) s[1050].enabled = true;
        if (t != PictureType::BlackWhite) s[1042].enabled = true;
    }
    setEnabled(s, {1010, 1006, 1011, 1013, 1019}, in.objectCount > 0);
    s.erase(1012);  // sent by the palette; not a menu item
}

uint32_t coercePaintColour(uint32_t colour, bool hasPicture, PictureType type) {
    if (!hasPicture) return colour;
    const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    const uint32_t c = (30 * r + 59 * g + 11 * b) / 100;
    if (type == PictureType::Grey) return c | (c << 8) | (c << 16);
    if (type == PictureType::BlackWhite) return c <= 128 ? 0x000000u : 0xFFFFFFu;
    return colour;
}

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

struct KindEntry {
    unsigned bit;
    const char* description;
    const char* pattern;
};

const KindEntry kKindEntries[] = {
    {kinds::Vmg, "Vektor Meta Graphics(*.VMG)", "*.VMG"},
    {kinds::Cgm, "CGM-Grafik(*.CGM)", "*.CGM"},
    {kinds::Eps, "EPS-Grafik(*.EPS)", "*.EPS"},
    {kinds::Dxf, "DXF-Grafik(*.DXF)", "*.DXF"},
    {0, "Alle Formate", "*.TIF;*.JPG;*.BMP;*.VID;*.GIF;*.PCX;*.P?M;*.IMG;*.MAC"},
    {kinds::Tif, "TIFF-Bild(*.TIF)", "*.TIF"},
    {kinds::Jpg, "JPEG-Bild(*.JPG)", "*.JPG"},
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

std::string defaultExtension(unsigned k) {
    if (k & kinds::Tif) return "TIF";
    if (k & kinds::Gra) return "GRA";
    return "VMG";
}

size_t initialFilterIndex(const std::vector<FileFilter>& filters, const std::string& lastExt) {
    static const char* const kRemembered[] = {".TIF", ".JPG", ".BMP", ".VID",
                                              ".GIF", ".PCX", ".IMG"};
    if (std::find(std::begin(kRemembered), std::end(kRemembered), lastExt) == std::end(kRemembered))
        return 0;
    const std::string pattern = "*" + lastExt;
    for (size_t i = 0; i < filters.size(); ++i)
        if (filters[i].patterns == pattern) return i;
    return 0;
}

std::vector<std::string> offeredExtensions(unsigned k) {
    std::vector<std::string> out;
    for (const auto& e : kKindEntries)
        if (e.bit != 0 && (k & e.bit)) out.emplace_back(e.pattern + 1);
    return out;
}

bool extensionOffered(unsigned k, const std::string& ext) {
    const auto offered = offeredExtensions(k);
    return std::find(offered.begin(), offered.end(), ext) != offered.end();
}

unsigned pictureSaveKinds(PictureType type, int width, int height) {
    switch (type) {
        case PictureType::Grey:
            return (width >= 640 && height >= 576) ? 0x0303u : 0x0301u;
        case PictureType::TrueColour:
            return 0x0301u;
        default:
            return 0x0101u;
    }
}

}  // namespace vistarel::shell
