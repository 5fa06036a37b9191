#include "core/settings/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../../../fuzz/settings_fuzz_check.h"

using namespace vistarel::settings;

TEST(IniFile, CaseInsensitiveLookupAndTrimmedValues) {
    const auto ini = IniFile::parse("[Gamma]\r\n  screen-r =  99 \r\n; note\n");
    EXPECT_EQ(ini.get("GAMMA", "SCREEN-R").value(), "99");
    EXPECT_FALSE(ini.get("GAMMA", "SCREEN-G").has_value());
    EXPECT_FALSE(ini.get("PATH", "SCREEN-R").has_value());
}

// What we write must read back to the same file: found by the settings fuzz target, where a
// line with several carriage returns lost one at every save.
TEST(IniFile, WritingWhatWasWrittenChangesNothing) {
    for (const char* text :
         {"[BRUSH]\r\r\r\nSIZE=3\r\n", "; note\r\r\n[PATH]\r\r\r", "[GAMMA]\nSCREEN-R=99\r\r\n"}) {
        const std::string once = IniFile::parse(text).serialize();
        EXPECT_EQ(IniFile::parse(once).serialize(), once) << text;
    }
}

TEST(IniFile, SetKeepsForeignLinesAndAppendsToItsSection) {
    auto ini = IniFile::parse("; top comment\n[PATH]\nPICPATH=/a\nFOREIGN=1\n\n[OTHER]\nx=y\n");
    ini.set("path", "PICPATH", "/b");
    ini.set("PATH", "VMGPATH", "/c");
    ini.set("NEW", "K", "v");
    EXPECT_EQ(
        ini.serialize(),
        "; top comment\n[PATH]\nPICPATH=/b\nFOREIGN=1\nVMGPATH=/c\n\n[OTHER]\nx=y\n\n[NEW]\nK=v\n");
}

TEST(Settings, DefaultsWithoutFile) {
    const Settings s = readSettings(IniFile{}, "/opt/dir");
    EXPECT_TRUE(s.pictureBarShown);
    EXPECT_EQ(s.screenGamma, (std::array<int, 3>{160, 160, 160}));
    EXPECT_EQ(s.paintColour, 0x808080u);
    EXPECT_EQ(s.fillColourParam, 0xFFFFFFFFu);
    EXPECT_EQ(s.penColourParam, 0u);
    for (auto c : s.customColours) EXPECT_EQ(c, 0xFFFFFFu);
    EXPECT_EQ(s.pictureDirectory, "/opt/dir");
    EXPECT_EQ(s.drawingDirectory, "/opt/dir");
}

TEST(Settings, ReadRules) {
    const auto ini = IniFile::parse(
        "[VIDEO]\nTYP=GRAY\nINPUT=9\n[BAR]\nSTATE=0\n[COLORS]\nCOL3=12, 34 ,56\nCOL4=7\n"
        "[GAMMA]\nSCREEN-R=0\nSCREEN-G=300\nSCREEN-B=200x\n[BRUSH]\nSIZE=100000\nWEIGHT=-5\n"
        "[PRINT]\nPrintX0= 12.5mm\n[PATH]\nPICPATH=/a/very/long/path/" +
        std::string(100, 'x') + "\n");
    const Settings s = readSettings(ini, "/d");
    EXPECT_EQ(s.videoType, 0);
    EXPECT_EQ(s.videoInput, 1);  // out of range -> default
    EXPECT_FALSE(s.pictureBarShown);
    EXPECT_EQ(s.customColours[3], 12u | (34u << 8) | (56u << 16));
    EXPECT_EQ(s.customColours[4], 7u);  // missing components read as 0
    EXPECT_EQ(s.screenGamma, (std::array<int, 3>{160, 160, 200}));
    EXPECT_EQ(s.brush.size, 5);
    EXPECT_EQ(s.brush.weight, 30);
    EXPECT_DOUBLE_EQ(s.printX0, 12.5);
    EXPECT_EQ(s.pictureDirectory.size(), std::string("/a/very/long/path/").size() + 100);
}

TEST(Settings, WriteFormatsAndRoundTrip) {
    Settings s;
    s.printX0 = 12.5;
    s.pictureBarShown = false;
    s.customColours[2] = 1 | (2 << 8) | (3 << 16);
    s.fillColourParam = 0xFFFFFFFFu;
    IniFile ini;
    writeSettings(s, ini);
    EXPECT_EQ(ini.get("PRINT", "PRINTX0").value(), "12.50");  // trimmed on reading
    EXPECT_NE(ini.serialize().find("PRINTX0= 12.50\n"), std::string::npos);
    EXPECT_EQ(ini.get("COLOR", "FILL").value(), "-1");
    EXPECT_EQ(ini.get("COLORS", "COL2").value(), "1 2 3");
    EXPECT_EQ(formatPrintMeasure(1234.567), "1234.57");
    const Settings back = readSettings(ini, "/d");
    // BAR STATE stores the visibility at exit.
    EXPECT_FALSE(back.pictureBarShown);
    EXPECT_EQ(back.customColours[2], s.customColours[2]);
    EXPECT_DOUBLE_EQ(back.printX0, 12.5);
}

TEST(Settings, FileWeWriteIsReadByPythonConfigparser) {
    const auto dir = std::filesystem::temp_directory_path() / "vistarel-settings-test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "VISTAREL.INI").string();
    Settings s;
    s.pictureDirectory = "/home/u/Bilder";
    IniFile ini = IniFile::parse("; kept\n[FOREIGN]\na=b\n");
    writeSettings(s, ini);
    ASSERT_TRUE(saveIniFile(path, ini));
    const std::string cmd =
        "python3 -c \"import configparser,sys; c=configparser.ConfigParser(); "
        "c.read(sys.argv[1]); assert c['PATH']['PICPATH']=='/home/u/Bilder'; "
        "assert c['GAMMA']['SCREEN-R']=='160'; assert c['FOREIGN']['a']=='b'\" " +
        path;
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(loadIniFile(path).serialize(), ini.serialize());
    std::filesystem::remove_all(dir);
}

// "nan" and "inf" parse as reals; every real-valued key must take its default for them, and
// the default is what gets written back.
TEST(Settings, NonFiniteRealsFallBackToTheirDefaults) {
    const char* keys[] = {"PrintX0", "PrintY0", "PrintDX", "PrintDY"};
    for (const char* value : {"nan", "NaN", "-nan", "nan(0x1)", "inf", "-inf", "infinity"}) {
        std::string text = "[PRINT]\n";
        for (const char* k : keys) text += std::string(k) + "=" + value + "\n";
        IniFile ini = IniFile::parse(text);
        const Settings s = readSettings(ini, "/d");
        EXPECT_EQ(s.printX0, 10) << value;
        EXPECT_EQ(s.printY0, 10) << value;
        EXPECT_EQ(s.printDX, 50) << value;
        EXPECT_EQ(s.printDY, 50) << value;
        writeSettings(s, ini);
        EXPECT_EQ(ini.get("PRINT", "PRINTX0").value(), "10.00") << value;
        EXPECT_EQ(ini.get("PRINT", "PRINTDY").value(), "50.00") << value;
    }
}

// The padding limit for opening pictures: a whole number of pixels in its range, anything
// else the default, written back as a plain number.
TEST(Settings, MaxPixelsKeyRangeAndWriteFormat) {
    const struct {
        const char* value;
        uint64_t read;
    } cases[] = {
        {"100000000", 100000000},         {"1048576", 1048576},
        {"8589934592", 8589934592ull},    {"1048575", 67108864},
        {"8589934593", 67108864},         {"-5", 67108864},
        {"999999999999999999", 67108864}, {"lots", 67108864},
    };
    for (const auto& c : cases) {
        IniFile ini = IniFile::parse(std::string("[OPEN]\nMAXPIXELS=") + c.value + "\n");
        const Settings s = readSettings(ini, "/d");
        EXPECT_EQ(s.maxPaddedPixels, c.read) << c.value;
        writeSettings(s, ini);
        EXPECT_EQ(ini.get("OPEN", "MAXPIXELS").value(), std::to_string(c.read)) << c.value;
    }
    EXPECT_EQ(readSettings(IniFile{}, "/d").maxPaddedPixels, 67108864u);
}

namespace {

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// A settings file that cannot be read whole is kept as it is: the defaults hold for the run,
// and writing the settings back refuses to replace it. A missing file is created.
TEST(SettingsFile, OneThatCannotBeReadWholeIsNeverReplaced) {
    const auto dir = std::filesystem::temp_directory_path() / "vistarel-settings-keep";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "VISTAREL.INI").string();

    // 2 MB, the user's keys first: too large to be ours, and too valuable to lose.
    std::string big = "[PATH]\nPICPATH=/home/u/Bilder\n[GAMMA]\nSCREEN-R=99\n";
    big += "; " + std::string(2 << 20, 'x') + "\n";
    std::ofstream(path, std::ios::binary) << big;
    IniLoad how = IniLoad::Read;
    IniFile ini = loadIniFile(path, &how);
    EXPECT_EQ(how, IniLoad::Unreadable);
    EXPECT_EQ(readSettings(ini, "/d").screenGamma[0], 160);
    writeSettings(readSettings(ini, "/d"), ini);
    EXPECT_FALSE(saveIniFile(path, ini));
    EXPECT_EQ(fileText(path), big);

    // Not a regular file: refused at once rather than read.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    loadIniFile(path, &how);
    EXPECT_EQ(how, IniLoad::Unreadable);
    EXPECT_FALSE(saveIniFile(path, ini));
    EXPECT_TRUE(std::filesystem::is_directory(path));

    std::filesystem::remove(path);
    loadIniFile(path, &how);
    EXPECT_EQ(how, IniLoad::Missing);
    EXPECT_TRUE(saveIniFile(path, ini));
    loadIniFile(path, &how);
    EXPECT_EQ(how, IniLoad::Read);
    std::filesystem::remove_all(dir);
}

// The fuzzing seeds run through the fuzz target's checks as ordinary tests.
TEST(SettingsFile, FuzzSeedsReplay) {
    const auto dir =
        std::filesystem::path(VISTAREL_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "settings";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string text = fileText(entry.path().string());
        vistarel::fuzz::checkSettings(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        ++seeds;
    }
    EXPECT_GE(seeds, 3);
}

TEST(Settings, RecentFilesKeepTheNewestEightOnceEach) {
    std::vector<std::string> recent;
    for (int i = 0; i < 10; ++i) rememberRecentFile(recent, "/p/" + std::to_string(i) + ".TIF");
    rememberRecentFile(recent, "/p/5.TIF");          // again: moves to the front
    rememberRecentFile(recent, "/p/bad\nname.TIF");  // cannot stand in a settings line
    rememberRecentFile(recent, "");
    const std::vector<std::string> want = {"/p/5.TIF", "/p/9.TIF", "/p/8.TIF", "/p/7.TIF",
                                           "/p/6.TIF", "/p/4.TIF", "/p/3.TIF", "/p/2.TIF"};
    EXPECT_EQ(recent, want);

    Settings s;
    s.recentFiles = {"/a.TIF", "/b.VMG"};
    IniFile ini = IniFile::parse("[RECENT]\nFILE3=/old.TIF\nFILE8=/older.TIF\n");
    writeSettings(s, ini);
    // Slots past the list are emptied, so no older entry comes back.
    EXPECT_EQ(readSettings(ini, "/d").recentFiles, s.recentFiles);
    // Relative paths and repeats from a hand-edited file are dropped.
    ini = IniFile::parse("[RECENT]\nFILE1=rel.TIF\nFILE2=/x.TIF\nFILE3=/x.TIF\nFILE4=/y.VMG\n");
    EXPECT_EQ(readSettings(ini, "/d").recentFiles, (std::vector<std::string>{"/x.TIF", "/y.VMG"}));
}

TEST(Settings, WindowPlacementRoundTripsAndOddSizesMeanNone) {
    Settings s;
    IniFile empty;
    writeSettings(s, empty);
    // Nothing stored before the window was ever placed.
    EXPECT_FALSE(empty.get("WINDOW", "WIDTH"));
    s.window = {-20, 40, 900, 700, true};
    IniFile ini;
    writeSettings(s, ini);
    const WindowPlacement back = readSettings(ini, "/d").window;
    EXPECT_EQ(back.x, -20);
    EXPECT_EQ(back.y, 40);
    EXPECT_EQ(back.width, 900);
    EXPECT_EQ(back.height, 700);
    EXPECT_TRUE(back.maximized);
    for (const char* text : {"[WINDOW]\nWIDTH=50\nHEIGHT=700\n", "[WINDOW]\nWIDTH=900\n",
                             "[WINDOW]\nWIDTH=99999\nHEIGHT=700\n"}) {
        const WindowPlacement w = readSettings(IniFile::parse(text), "/d").window;
        EXPECT_EQ(w.width, 0) << text;
        EXPECT_EQ(w.height, 0) << text;
    }
}
