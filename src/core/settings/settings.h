// The user settings kept in VISTAREL.INI: read once at start, written back at exit.
// Values from the file are untrusted: numbers outside the ranges the dialogs allow fall back to
// their defaults, so no setting can divide by zero, size an allocation or index a register.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/common/read_limits.h"
#include "core/settings/ini_file.h"

namespace vistarel::settings {

struct BrushValues {
    int16_t shape = 7;    // 6 rectangle, 7 ellipse
    int16_t size = 5;     // 1..30
    int16_t weight = 30;  // coverage 1..100
    int16_t soft = 1;
    int16_t solid = 0;       // continuous
    int16_t intensity = 30;  // spray strength 0..100
};

// The main window's place and size as it was at exit; width 0 means none (the first start).
struct WindowPlacement {
    int x = 0, y = 0;
    int width = 0, height = 0;
    bool maximized = false;
};

inline constexpr size_t kRecentFileCount = 8;

struct Settings {
    std::string pictureDirectory;
    std::string drawingDirectory;
    std::string gradationPath;
    double printX0 = 10, printY0 = 10, printDX = 50, printDY = 50;
    std::array<int, 3> screenGamma{160, 160, 160};  // red, green, blue; 10..255
    BrushValues brush;
    BrushValues maskBrush;
    BrushValues sponge;
    uint32_t paintColour = 8421504;  // 0x00BBGGRR
    int16_t fillShapes = 0;
    int wandError = 20;                        // 0..255
    int wandType = 0;                          // 0/1
    bool pictureBarShown = true;               // visibility to restore (BAR STATE 0 = hidden)
    std::array<uint32_t, 16> customColours{};  // 0x00BBGGRR
    uint32_t fillColourParam = 0xFFFFFFFFu;
    uint32_t penColourParam = 0;
    int drawColour = 0;  // overlay colour: 0 red, otherwise white
    int videoInput = 1;  // 1..3
    int videoType = 0;
    int videoMode = 0;
    // Pictures and drawings opened or saved last, the newest first (at most kRecentFileCount).
    std::vector<std::string> recentFiles;
    WindowPlacement window;
    // Opening pictures: above this many pixels a file short of data is refused, not padded.
    uint64_t maxPaddedPixels = common::kDefaultMaxPaddedPixels;

    Settings() { customColours.fill(0x00FFFFFFu); }
};

// Decimal prefix as the classic profile reader takes it: blanks, sign, digits; 0 without.
long parseIntegerPrefix(const std::string& s);
// Longest decimal real at the start (C locale whatever the process locale), 0 without.
double parseRealPrefix(const std::string& s);
// "%6.2f" in the C locale.
std::string formatPrintMeasure(double v);

// Puts path at the front of the recent files, once, and keeps the newest kRecentFileCount.
void rememberRecentFile(std::vector<std::string>& recent, const std::string& path);

// Reads every key; missing keys take their defaults; the directories default to defaultDir.
Settings readSettings(const IniFile& ini, const std::string& defaultDir);
// Writes every key into ini (keeping whatever else it holds).
void writeSettings(const Settings& s, IniFile& ini);

// The file's place: $VISTAREL_CONFIG_DIR, else $XDG_CONFIG_HOME/vistarel, else ~/.config/vistarel.
std::string settingsDirectory();
std::string settingsFilePath();
// A settings file larger than this is not read (it cannot be one of ours).
inline constexpr uint64_t kMaxSettingsFileBytes = uint64_t{1} << 20;

// What reading the file found: Missing when there is none (the defaults, and the file is
// created at exit); Unreadable when there is one that could not be read whole (too large, not
// a regular file, no permission, a read error).
enum class IniLoad { Read, Missing, Unreadable };

// Whole-file helpers: a missing or unreadable file gives an empty IniFile. A file that could
// not be read whole is never replaced, since it would be replaced by defaults: saveIniFile
// refuses it, and the program runs with the defaults and keeps the file as it is. Failed
// writes are reported by the return value only.
IniFile loadIniFile(const std::string& path, IniLoad* how = nullptr);
bool saveIniFile(const std::string& path, const IniFile& ini);

}  // namespace vistarel::settings
