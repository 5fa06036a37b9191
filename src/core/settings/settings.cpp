/*
 * Converts between the lines of an IniFile and the Settings structure, and loads and saves the
 * file itself. readSettings gives a default for what is missing or out of range, so a damaged
 * entry does not stop the rest from loading. writeSettings puts its keys into an IniFile the
 * caller supplies; handing it the one that was loaded preserves comments and foreign keys.
 * saveIniFile looks at the file on disk again before it replaces it.
 */
#include "core/settings/settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/common/file_io.h"

namespace vistarel::settings {

// Reads leading blanks, one sign and digits, and ignores the rest: "12abc" gives 12, while "abc"
// and an empty string give 0.
long parseIntegerPrefix(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    long v = 0;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        // Further digits are dropped once the value reaches 100000000000, so it stays below 10^12
        // and cannot overflow a 64-bit long. Such a number is still far outside the ranges used
        // below and is rejected there.
        if (v < 100000000000L) v = v * 10 + (s[i] - '0');
    }
    return neg ? -v : v;
}

double parseRealPrefix(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t start = i;
    // from_chars accepts a minus sign but no plus, so a plus is skipped by hand. The fixed format
    // has no exponent: "1e3" reads as 1. The decimal sign is a point whatever the locale, so "3,5"
    // reads as 3.
    if (i < s.size() && s[i] == '+') start = ++i;
    double v = 0;
    const auto res =
        std::from_chars(s.data() + start, s.data() + s.size(), v, std::chars_format::fixed);
    if (res.ec != std::errc()) return 0;
    return v;
}

// Two decimals, padded on the left to six characters: 10 becomes " 10.00". IniFile::get trims the
// blank off again when the value is read.
std::string formatPrintMeasure(double v) {
    char digits[64];
    auto res = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, 2);
    std::string s(digits, res.ptr);
    if (s.size() < 6) s.insert(0, 6 - s.size(), ' ');
    return s;
}

namespace {

std::string text(const IniFile& ini, const char* sec, const char* key, const std::string& def) {
    const auto v = ini.get(sec, key);
    // A key that is present but empty counts as set and gives an empty string, not the default.
    return v ? *v : def;
}

long integer(const IniFile& ini, const char* sec, const char* key, long def, long lo, long hi) {
    const auto v = ini.get(sec, key);
    if (!v) return def;
    const long n = parseIntegerPrefix(*v);
    // Out of range means the default, not the nearest limit: a brush SIZE of 31 gives 5. The
    // default is not checked, which lets the window size use 0 outside its own range. Text without
    // digits reads as 0 and so gets the default only where 0 is not allowed.
    return (n < lo || n > hi) ? def : n;
}

double real(const IniFile& ini, const char* sec, const char* key, double def) {
    const auto v = ini.get(sec, key);
    if (!v) return def;
    const double d = parseRealPrefix(*v);
    // "nan" parses, and compares false with both limits.
    return (!std::isfinite(d) || d < 0 || d > 10000) ? def : d;
}

// The flags name the keys a section has and must agree with what writeSettings stores for it.
// Fields that are not read keep the initial values of BrushValues.
BrushValues brushFrom(const IniFile& ini, const char* sec, bool withWeight, bool withIntensity) {
    BrushValues b;
    b.shape = static_cast<int16_t>(integer(ini, sec, "TYPE", 7, 6, 7));
    b.size = static_cast<int16_t>(integer(ini, sec, "SIZE", 5, 1, 30));
    if (withWeight) {
        b.weight = static_cast<int16_t>(integer(ini, sec, "WEIGHT", 30, 1, 100));
        b.soft = static_cast<int16_t>(integer(ini, sec, "SOFT", 1, 0, 1));
    }
    // Compared as a string, since == on two char pointers would compare addresses. BROWSE has no
    // SOLID key, and writeSettings writes none.
    if (std::string(sec) != "BROWSE")
        b.solid = static_cast<int16_t>(integer(ini, sec, "SOLID", 0, 0, 1));
    if (withIntensity)
        b.intensity = static_cast<int16_t>(integer(ini, sec, "INTENSITY", 30, 0, 100));
    return b;
}

// Three numbers separated by blanks, commas or line ends; missing ones read as 0.
uint32_t customColour(const std::string& v) {
    int comp[3] = {0, 0, 0};
    size_t i = 0;
    for (int c = 0; c < 3; ++c) {
        while (i < v.size() &&
               (v[i] == ' ' || v[i] == ',' || v[i] == '\t' || v[i] == '\r' || v[i] == '\n'))
            ++i;
        size_t j = i;
        while (j < v.size() && v[j] != ' ' && v[j] != ',' && v[j] != '\t' && v[j] != '\r' &&
               v[j] != '\n')
            ++j;
        // Only the low byte of each number is kept, so 300 becomes 44.
        comp[c] = static_cast<int>(parseIntegerPrefix(v.substr(i, j - i))) & 0xFF;
        i = j;
    }
    // The first number goes into the lowest byte: "255 128 0" gives 0x0080FF.
    return uint32_t(comp[0]) | (uint32_t(comp[1]) << 8) | (uint32_t(comp[2]) << 16);
}

std::string num(long v) { return std::to_string(v); }

}  // namespace

Settings readSettings(const IniFile& ini, const std::string& defaultDir) {
    Settings s;
    s.pictureDirectory = text(ini, "PATH", "PICPATH", defaultDir);
    s.drawingDirectory = text(ini, "PATH", "VMGPATH", defaultDir);
    // No gradation file until one is chosen: the identity table, not a folder posing as a file.
    s.gradationPath = text(ini, "PRINT", "LUT", "");
    // The spelling differs from the PRINTX0 of writeSettings, but IniFile ignores case, so both
    // reach the same line.
    s.printX0 = real(ini, "PRINT", "PrintX0", 10);
    s.printY0 = real(ini, "PRINT", "PrintY0", 10);
    s.printDX = real(ini, "PRINT", "PrintDX", 50);
    s.printDY = real(ini, "PRINT", "PrintDY", 50);
    s.screenGamma[0] = static_cast<int>(integer(ini, "GAMMA", "SCREEN-R", 160, 10, 255));
    s.screenGamma[1] = static_cast<int>(integer(ini, "GAMMA", "SCREEN-G", 160, 10, 255));
    s.screenGamma[2] = static_cast<int>(integer(ini, "GAMMA", "SCREEN-B", 160, 10, 255));
    s.brush = brushFrom(ini, "BRUSH", true, true);
    s.maskBrush = brushFrom(ini, "BRUSHMASK", false, false);
    s.sponge = brushFrom(ini, "BROWSE", true, false);
    s.paintColour = static_cast<uint32_t>(integer(ini, "FILL", "COLOR", 8421504, 0, 0xFFFFFF));
    s.fillShapes = static_cast<int16_t>(integer(ini, "FILL", "STATE", 0, 0, 1));
    s.wandError = static_cast<int>(integer(ini, "WAND", "ERROR", 20, 0, 255));
    s.wandType = static_cast<int>(integer(ini, "WAND", "TYPE", 0, 0, 1));
    // Stored as the visibility at exit; start-up toggles once, so keep the negation.
    const long bar = integer(ini, "BAR", "STATE", -1, -2147483647L, 2147483647L);
    // Only a value that reads as 0 hides the bar; a missing entry gives -1 and shows it.
    s.pictureBarShown = !(bar == 0);
    for (int i = 0; i < 16; ++i) {
        const auto v = ini.get("COLORS", "COL" + std::to_string(i));
        if (v) s.customColours[i] = customColour(*v);
    }
    // Colours: -1 (no colour) or a 24-bit value.
    const long fill = integer(ini, "COLOR", "FILL", -1, -1, 0xFFFFFF);
    // No colour is held as all bits set, outside the 24-bit colours; writeSettings turns it back
    // into -1.
    s.fillColourParam = fill < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(fill);
    const long line = integer(ini, "COLOR", "LINE", 0, -1, 0xFFFFFF);
    s.penColourParam = line < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(line);
    s.drawColour = static_cast<int>(integer(ini, "COLOR", "DRAW", 0, -32768, 32767));
    s.videoInput = static_cast<int>(integer(ini, "VIDEO", "INPUT", 1, 1, 3));
    s.videoType = static_cast<int>(integer(ini, "VIDEO", "TYP", 0, -32768, 32767));
    s.videoMode = static_cast<int>(integer(ini, "VIDEO", "MODE", 0, 0, 32767));
    // Slots that writeSettings left empty are skipped, so the list closes up and keeps its order.
    // It cannot grow past kRecentFileCount.
    for (size_t i = 1; i <= kRecentFileCount; ++i) {
        const auto v = ini.get("RECENT", "FILE" + std::to_string(i));
        // Only absolute paths, each once: anything else is not ours.
        if (v && !v->empty() && (*v)[0] == '/' &&
            std::find(s.recentFiles.begin(), s.recentFiles.end(), *v) == s.recentFiles.end())
            s.recentFiles.push_back(*v);
    }
    // A size outside what a screen can show means no stored place: the window fits the screen.
    s.window.width = static_cast<int>(integer(ini, "WINDOW", "WIDTH", 0, 200, 16384));
    s.window.height = static_cast<int>(integer(ini, "WINDOW", "HEIGHT", 0, 150, 16384));
    // Width and height count only as a pair: with WIDTH=100 the width falls back to 0 and a valid
    // height is dropped too.
    if (s.window.width == 0 || s.window.height == 0) s.window.width = s.window.height = 0;
    s.window.x = static_cast<int>(integer(ini, "WINDOW", "X", 0, -16384, 16384));
    s.window.y = static_cast<int>(integer(ini, "WINDOW", "Y", 0, -16384, 16384));
    s.window.maximized = integer(ini, "WINDOW", "MAXIMIZED", 0, 0, 1) == 1;
    s.maxPaddedPixels = static_cast<uint64_t>(
        integer(ini, "OPEN", "MAXPIXELS", static_cast<long>(common::kDefaultMaxPaddedPixels),
                static_cast<long>(common::kMinMaxPaddedPixels),
                static_cast<long>(common::kMaxMaxPaddedPixels)));
    return s;
}

// Every key here must match its reader in readSettings in section, name and form; otherwise the
// setting returns to its default at the next start.
void writeSettings(const Settings& s, IniFile& ini) {
    ini.set("PATH", "PICPATH", s.pictureDirectory);
    ini.set("PATH", "VMGPATH", s.drawingDirectory);
    ini.set("PRINT", "LUT", s.gradationPath);
    // Print measures are rounded to the two decimals stored, so 12.3456 comes back as 12.35.
    ini.set("PRINT", "PRINTX0", formatPrintMeasure(s.printX0));
    ini.set("PRINT", "PRINTY0", formatPrintMeasure(s.printY0));
    ini.set("PRINT", "PRINTDX", formatPrintMeasure(s.printDX));
    ini.set("PRINT", "PRINTDY", formatPrintMeasure(s.printDY));
    ini.set("GAMMA", "SCREEN-R", num(s.screenGamma[0]));
    ini.set("GAMMA", "SCREEN-G", num(s.screenGamma[1]));
    ini.set("GAMMA", "SCREEN-B", num(s.screenGamma[2]));
    ini.set("BRUSH", "TYPE", num(s.brush.shape));
    ini.set("BRUSH", "SIZE", num(s.brush.size));
    ini.set("BRUSH", "WEIGHT", num(s.brush.weight));
    ini.set("BRUSH", "SOFT", num(s.brush.soft));
    ini.set("BRUSH", "SOLID", num(s.brush.solid));
    ini.set("BRUSH", "INTENSITY", num(s.brush.intensity));
    ini.set("BRUSHMASK", "TYPE", num(s.maskBrush.shape));
    ini.set("BRUSHMASK", "SIZE", num(s.maskBrush.size));
    ini.set("BRUSHMASK", "SOLID", num(s.maskBrush.solid));
    ini.set("BROWSE", "TYPE", num(s.sponge.shape));
    ini.set("BROWSE", "SIZE", num(s.sponge.size));
    ini.set("BROWSE", "WEIGHT", num(s.sponge.weight));
    ini.set("BROWSE", "SOFT", num(s.sponge.soft));
    ini.set("FILL", "COLOR", num(static_cast<long>(s.paintColour)));
    ini.set("FILL", "STATE", num(s.fillShapes));
    ini.set("WAND", "ERROR", num(s.wandError));
    ini.set("WAND", "TYPE", num(s.wandType));
    ini.set("BAR", "STATE", num(s.pictureBarShown ? 1 : 0));
    for (int i = 0; i < 16; ++i) {
        const uint32_t c = s.customColours[i];
        // The reverse of customColour, lowest byte first: 0x0080FF is written as "255 128 0".
        ini.set("COLORS", "COL" + std::to_string(i),
                num(c & 0xFF) + " " + num((c >> 8) & 0xFF) + " " + num((c >> 16) & 0xFF));
    }
    // The cast through int32_t makes 0xFFFFFFFF a -1. Written unsigned it would be 4294967295,
    // which readSettings rejects; LINE would then change from no colour to colour 0.
    ini.set("COLOR", "FILL", num(static_cast<long>(static_cast<int32_t>(s.fillColourParam))));
    ini.set("COLOR", "LINE", num(static_cast<long>(static_cast<int32_t>(s.penColourParam))));
    ini.set("COLOR", "DRAW", num(s.drawColour));
    ini.set("VIDEO", "INPUT", num(s.videoInput));
    ini.set("VIDEO", "TYP", num(s.videoType));
    ini.set("VIDEO", "MODE", num(s.videoMode));
    // All slots are written, the unused ones empty, so that a list that became shorter leaves no
    // old paths in the file.
    for (size_t i = 0; i < kRecentFileCount; ++i)
        ini.set("RECENT", "FILE" + std::to_string(i + 1),
                i < s.recentFiles.size() ? s.recentFiles[i] : std::string());
    // Without a known size the WINDOW lines are left as they are.
    if (s.window.width > 0 && s.window.height > 0) {
        ini.set("WINDOW", "X", num(s.window.x));
        ini.set("WINDOW", "Y", num(s.window.y));
        ini.set("WINDOW", "WIDTH", num(s.window.width));
        ini.set("WINDOW", "HEIGHT", num(s.window.height));
        ini.set("WINDOW", "MAXIMIZED", num(s.window.maximized ? 1 : 0));
    }
    ini.set("OPEN", "MAXPIXELS", num(static_cast<long>(s.maxPaddedPixels)));
}

void rememberRecentFile(std::vector<std::string>& recent, const std::string& path) {
    // A name with a line end cannot be kept in a settings line.
    if (path.empty() || path.find_first_of("\r\n") != std::string::npos) return;
    // Removing the path first means it moves to the front instead of appearing twice: a, b, c with
    // b remembered becomes b, a, c. Paths are compared exactly, including case. The path must not
    // refer to an element of the list, because erasing shifts the elements.
    recent.erase(std::remove(recent.begin(), recent.end(), path), recent.end());
    recent.insert(recent.begin(), path);
    // The list is cut at its end, so the path remembered longest ago goes first.
    if (recent.size() > kRecentFileCount) recent.resize(kRecentFileCount);
}

// The first variable that is set and not empty decides. VISTAREL_CONFIG_DIR is taken as the folder
// itself, while the other two get a subfolder added; without any of them the current directory is
// used.
std::string settingsDirectory() {
    if (const char* d = std::getenv("VISTAREL_CONFIG_DIR"); d && *d) return d;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
        return std::string(x) + "/vistarel";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.config/vistarel";
    return ".";
}

std::string settingsFilePath() { return settingsDirectory() + "/VISTAREL.INI"; }

// On failure the result is an empty IniFile, from which readSettings makes plain defaults. The
// reason goes to how, which may be null.
IniFile loadIniFile(const std::string& path, IniLoad* how) {
    common::ByteBlock bytes;
    IniLoad state = IniLoad::Read;
    IniFile ini;
    if (common::readWholeFile(path, bytes, kMaxSettingsFileBytes)) {
        ini = IniFile::parse(std::string(bytes.begin(), bytes.end()));
    } else {
        struct stat st {};
        // Missing requires stat to fail with ENOENT. A file that exists but was not read, or a
        // stat that fails for another reason, counts as Unreadable, and saveIniFile refuses to
        // write over it.
        state = ::stat(path.c_str(), &st) != 0 && errno == ENOENT ? IniLoad::Missing
                                                                  : IniLoad::Unreadable;
    }
    if (how) *how = state;
    return ini;
}

bool saveIniFile(const std::string& path, const IniFile& ini) {
    IniLoad onDisk = IniLoad::Read;
    // Only the state matters here; the contents are discarded. Settings that could not be read
    // were never loaded, so writing now would replace them with defaults.
    loadIniFile(path, &onDisk);
    if (onDisk == IniLoad::Unreadable) return false;
    // The loop creates each leading part in turn, since mkdir makes one level only: for
    // "/home/u/.config" it tries "/home", "/home/u" and the whole path. Starting at 1 skips the
    // root slash. Results are ignored because most levels already exist; if a folder is really
    // absent, the write shows it.
    const std::string dir = common::directoryOf(path);
    // Create the folder (and ~/.config) when needed.
    for (size_t i = 1; i <= dir.size(); ++i)
        if (i == dir.size() || dir[i] == '/') ::mkdir(dir.substr(0, i).c_str(), 0700);
    // The span below only points into this string, so it has to live until the write returns.
    const std::string text = ini.serialize();
    return common::writeFileAtomically(
        path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace vistarel::settings
