// The library as a whole: its exported names, and a program that uses nothing but the library.
#include <cstdio>
#include <sstream>
#include <string>

#include "driver_fixture.h"

using drivertest::TempDir;

namespace {

// Runs a shell command and returns its standard output; callers add 2>&1 where they want error
// messages in it too. The status is the raw value from pclose, good for a comparison with 0 but
// not an exit code. If popen fails, it keeps its old value, which is why callers start it at -1.
std::string run(const std::string& command, int* status = nullptr) {
    std::string out;
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // Reading to the end comes first, so the command cannot block on a full pipe while pclose
    // waits for it.
    const int rc = pclose(p);
    if (status) *status = rc;
    return out;
}

const std::string kBuild = VISTAREL_BINARY_DIR;

}  // namespace

TEST(Library, ExportsTheEntryPointsWithCLinkage) {
    int status = -1;
    const std::string symbols = run(
        "/usr/bin/nm -D --defined-only '" + kBuild + "/src/driver/libnorgrab.so' 2>&1", &status);
    ASSERT_EQ(status, 0) << symbols;
    std::istringstream lines(symbols);
    std::string line, names;
    while (std::getline(lines, line)) {
        const auto space = line.rfind(' ');
        // nm prints address, type and name, so the name follows the last space. A line without a
        // space is taken whole, since npos + 1 is 0.
        const std::string name = line.substr(space + 1);
        names += " " + name;
    }
    for (const char* exported : {" _vcapLibInit", " _qxOpenDevice", " _qxCloseDevice",
                                 " _qxDuplicateDeviceHandle", " WEP"})
        EXPECT_NE(names.find(std::string(exported) + " "), std::string::npos)
            << exported << " in" << names;
    // The generic services are reached through the slot table only.
    EXPECT_EQ(names.find("memReadRow"), std::string::npos);
    // Searched without surrounding spaces, so a mangled C++ name containing the word would be
    // found as well.
    EXPECT_EQ(names.find("vcapSelVideoMode"), std::string::npos);
}

TEST(Library, DemoProgramGrabsFramesThroughTheConfiguration) {
    TempDir dir;
    const std::string config = dir.write("vcapini.ini", "IOADDR 2A0\nSIMSTANDARD 50\n");
    int status = -1;
    const std::string out = run("'" + kBuild + "/src/driver/norgrab-demo' '" + config + "' '" +
                                    dir.path().string() + "' 2 2>&1",
                                &status);
    ASSERT_EQ(status, 0) << out;
    // The address appears in the output only if the demo read the configuration it was given.
    EXPECT_NE(out.find("board VCAP at 0x2A0"), std::string::npos) << out;
    for (const char* name : {"grey_0.pgm", "grey_1.pgm", "colour_1.ppm", "colour_2.ppm"}) {
        const std::string info = run("/usr/bin/pamfile '" + dir.file(name) + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << info;
        EXPECT_NE(info.find("768 by 512"), std::string::npos) << info;
    }
    // Two grabs of the moving scene differ.
    run("/usr/bin/cmp -s '" + dir.file("grey_0.pgm") + "' '" + dir.file("grey_1.pgm") + "'",
        &status);
    // cmp also ends with a non-zero status when it cannot read a file, but the loop above has
    // already found both pictures readable.
    EXPECT_NE(status, 0);
    // And a configuration without the board's address is reported.
    const std::string bad = dir.write("bad.ini", "SIMSTANDARD 60\n");
    run("'" + kBuild + "/src/driver/norgrab-demo' '" + bad + "' '" + dir.path().string() +
            "' 1 2>&1",
        &status);
    EXPECT_NE(status, 0);
}
