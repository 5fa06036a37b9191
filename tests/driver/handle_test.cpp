// Opening, duplicating and closing handles; the configuration file; the sticky first error.
#include <string>
#include <vector>

#include "driver_fixture.h"

using drivertest::Board;
using drivertest::TempDir;

namespace {

// A slot is a plain function pointer with no room for test data, so the counter and the saved
// function live at file level; the test that uses them sets both before any close.
int closeCalls = 0;
QxBoardFn realClose = nullptr;
// Takes the place of the CloseBoard slot: it counts the call and passes it on, so the board is
// still really released. realClose must hold the previous slot before this one is installed, or
// the forwarding would call a null pointer.
int16_t countingClose(DEV_T* dev) {
    ++closeCalls;
    return realClose(dev);
}

}  // namespace

TEST(Open, RefusesMissingPathAndFile) {
    // Starts at a value that no check here expects, so a match proves the open wrote the error
    // itself, even when it returns no handle.
    uint16_t err = 0xFFFF;
    EXPECT_EQ(_qxOpenDevice(nullptr, 0, 0, &err, _vcapLibInit), nullptr);
    EXPECT_EQ(err, QXERR_PARAMETER);
    TempDir dir;
    err = 0xFFFF;
    EXPECT_EQ(_qxOpenDevice(dir.file("missing.ini").c_str(), 0, 0, &err, _vcapLibInit), nullptr);
    EXPECT_EQ(err, QXERR_CONFIG_OPEN);
    EXPECT_EQ(_qxCloseDevice(nullptr), QXERR_PARAMETER);
}

// Configuration files and what the open reports: (text, error, IOAddress).
struct ConfigCase {
    const char* text;
    uint16_t error;
    uint16_t ioAddress;
};

// Values are read as hexadecimal with or without 0x, and the table probes both ends of the
// accepted range: 1FF and 400 are refused, 200 and 3FF taken. The value with sixteen F digits
// before 300 needs 76 bits; it must be refused as out of range, not wrapped to a valid 0x300.
TEST(Open, ConfigurationTable) {
    const std::string longToken(10000, 'A');
    const std::vector<ConfigCase> cases = {
        {"IOADDR 280\n", 0, 0x280},
        {"ioaddr 3ff\n", 0, 0x3FF},
        {"IOADDR 0x200", 0, 0x200},
        {"  IOADDR\n\n   2A0  \n", 0, 0x2A0},  // pairs are read across line breaks
        {"BLAH 5\nIOADDR 300\nOTHER x\n", 0, 0x300},
        {"IOADDR 1FF\n", QXERR_IOADDR_RANGE, 0},
        {"IOADDR 400\n", QXERR_IOADDR_RANGE, 0},
        {"IOADDR 2G0\n", QXERR_IOADDR_RANGE, 0},
        {"IOADDR -300\n", QXERR_IOADDR_RANGE, 0},
        {"IOADDR FFFFFFFFFFFFFFFF300\n", QXERR_IOADDR_RANGE, 0},
        {"IOADDR 1FF\nIOADDR 300\n", QXERR_IOADDR_RANGE, 0x300},  // the first error stays
        {"", QXERR_NO_IOADDR, 0},
        {"IOADDR", QXERR_NO_IOADDR, 0},  // a key without value
        {"PORT 300\n", QXERR_NO_IOADDR, 0},
    };
    // Each case gets its own folder and handle, so an address or error from one row cannot leak
    // into the next.
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.text);
        TempDir dir;
        const std::string path = dir.write("vcapini.ini", c.text);
        uint16_t err = 0xFFFF;
        DEV_T* dev = _qxOpenDevice(path.c_str(), 0, 0, &err, _vcapLibInit);
        ASSERT_NE(dev, nullptr);  // a failed board set-up still returns the handle
        EXPECT_EQ(err, c.error);
        EXPECT_EQ(dev->ErrorCode, c.error);
        EXPECT_EQ(dev->IOAddress, c.ioAddress);
        EXPECT_EQ(_qxCloseDevice(dev), 0);  // and closing it releases everything
    }
    // The same 10000 characters serve once as value and once as key. 'A' is a hexadecimal digit,
    // so the first text is a number far too large rather than a malformed one. Which error results
    // is left open; err starts at 0, so the check shows that some error was reported.
    for (const std::string& text : {"IOADDR " + longToken + "\n", longToken + " 300\n"}) {
        TempDir dir;
        const std::string path = dir.write("vcapini.ini", text);
        uint16_t err = 0;
        DEV_T* dev = _qxOpenDevice(path.c_str(), 0, 0, &err, _vcapLibInit);
        ASSERT_NE(dev, nullptr);
        EXPECT_NE(err, 0);
        _qxCloseDevice(dev);
    }
}

TEST(Open, BoardSettingsAfterSuccess) {
    Board b;
    ASSERT_EQ(b.openError(), 0);
    const GLOB_T* g = b->Glob;
    EXPECT_EQ(g->StructVersion, 16);
    EXPECT_EQ(g->DevType, 16);
    EXPECT_STREQ(g->DevName, "VCAP");
    EXPECT_EQ(g->XSize, 1024);
    EXPECT_EQ(g->YSize, 512);
    EXPECT_EQ(g->LockPage, 0xFFFF);
    EXPECT_EQ(g->LineOffset, 1024);
    EXPECT_EQ(g->RowMode, 2);
    EXPECT_EQ(g->InstCount, 1);
    EXPECT_EQ(g->Input, 1);
    EXPECT_EQ(g->VideoMode, VCAP_MODE_DETECT);
    // The board memory is 1024 words wide, but only 768 of them are visible; the default area of
    // interest follows the visible size, not the memory size.
    EXPECT_EQ(g->XVisi, 768);
    EXPECT_EQ(g->YVisi, 512);
    EXPECT_EQ(b->XAOISize, 768);
    EXPECT_EQ(b->YAOISize, 512);
    EXPECT_EQ(b->Last, nullptr);  // the end marker is never filled
    EXPECT_TRUE(drivertest::decoderMatchesShadow(b.dev()));
    // Initialisation cleared the memory outside the picture.
    EXPECT_EQ(b.sim().word(0, 100), 0);
    EXPECT_EQ(b.sim().word(1, 100), 0);
    EXPECT_EQ(b.sim().word(500, 509), 0);
}

TEST(Open, NullSlotsRecordTheFirstError) {
    Board b;
    ASSERT_EQ(b->ErrorCode, 0);
    b->SelOverlay(b.dev(), 1);
    EXPECT_EQ(b->ErrorCode, QXERR_NOT_AVAILABLE);
    // This call fails with QXERR_PARAMETER, but that stays hidden behind the earlier error. The
    // same call shows its own code below, once the caller has set ErrorCode back to 0; a
    // successful call is no substitute for that reset.
    b->SelVideoMode(b.dev(), 7);  // a second failure does not replace the first
    EXPECT_EQ(b->ErrorCode, QXERR_NOT_AVAILABLE);
    b->ErrorCode = 0;
    b->SelVideoMode(b.dev(), 7);
    EXPECT_EQ(b->ErrorCode, QXERR_PARAMETER);
    // Every kind of null slot answers 0 and records 50.
    b->ErrorCode = 0;
    // The slots tried here differ in their parameters, so each needs a default of its own
    // signature. ErrorCode is cleared before each one, otherwise the first failure would satisfy
    // all the later checks.
    EXPECT_EQ(b->WriteLUTEntrys(b.dev(), 0, 0, 0, nullptr), 0);
    EXPECT_EQ(b->ErrorCode, QXERR_NOT_AVAILABLE);
    b->ErrorCode = 0;
    EXPECT_EQ(b->ReadEEPROM(b.dev(), 0, 4, nullptr), 0);
    EXPECT_EQ(b->ErrorCode, QXERR_NOT_AVAILABLE);
    b->ErrorCode = 0;
    EXPECT_EQ(b->Func39(b.dev()), 0);
    EXPECT_EQ(b->ErrorCode, QXERR_NOT_AVAILABLE);
}

TEST(Open, DuplicateSharesTheBoardAndClosesItOnce) {
    TempDir dir;
    const std::string path = dir.write("vcapini.ini", "IOADDR 300\n");
    uint16_t err = 0;
    DEV_T* first = _qxOpenDevice(path.c_str(), 0, 0, &err, _vcapLibInit);
    ASSERT_NE(first, nullptr);
    realClose = first->CloseBoard;
    // Installed before the handle is duplicated: the one counted call comes from closing the copy,
    // so the copy's slot must hold the counter too.
    first->CloseBoard = countingClose;
    closeCalls = 0;
    DEV_T* copy = _qxDuplicateDeviceHandle(first);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Glob, first->Glob);
    EXPECT_EQ(first->Glob->InstCount, 2);
    EXPECT_EQ(copy->IOAddress, first->IOAddress);
    // The instance count falls from 2 to 1 here, so the board must stay open and the shared Glob
    // must outlive the first handle. Only the close of the last handle reaches CloseBoard.
    EXPECT_EQ(_qxCloseDevice(first), 0);
    EXPECT_EQ(closeCalls, 0);
    // The copy still works the board.
    EXPECT_EQ(copy->SelInput(copy, 2), 1);
    EXPECT_EQ(copy->ErrorCode, 0);
    EXPECT_EQ(_qxCloseDevice(copy), 0);
    EXPECT_EQ(closeCalls, 1);
    EXPECT_EQ(_qxDuplicateDeviceHandle(nullptr), nullptr);
}

TEST(Open, WithoutBoardInitialisationTheDefaultsAnswer) {
    TempDir dir;
    const std::string path = dir.write("vcapini.ini", "IOADDR 300\n");
    uint16_t err = 0xFFFF;
    // With no initialisation function the open itself succeeds, and the slots keep the generic
    // defaults.
    DEV_T* dev = _qxOpenDevice(path.c_str(), 7, 9, &err, nullptr);
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(err, 0);
    dev->SingleSnap(dev, 1);
    EXPECT_EQ(dev->ErrorCode, QXERR_NOT_AVAILABLE);
    EXPECT_EQ(_qxCloseDevice(dev), 0);  // the null CloseBoard is harmless
    EXPECT_EQ(WEP(0), 1);
}

TEST(Open, BinaryGarbageInTheConfiguration) {
    std::string garbage;
    // 7919 is odd, so its multiples run through all 256 byte values in every 256 steps. The text
    // thus holds null bytes, blanks, line breaks and bytes above 127, and is the same in each run.
    for (int i = 0; i < 20000; ++i) garbage.push_back(static_cast<char>((i * 7919) & 0xFF));
    TempDir dir;
    // The explicit length 11 keeps the null byte inside the string; built from the bare literal it
    // would end after IOADDR.
    for (const std::string& text : {garbage, garbage + " IOADDR 300",
                                    std::string("IOADDR\0 300", 11), std::string(100000, ' ')}) {
        const std::string path = dir.write("vcapini.ini", text);
        uint16_t err = 0xFFFF;
        DEV_T* dev = _qxOpenDevice(path.c_str(), 0, 0, &err, _vcapLibInit);
        ASSERT_NE(dev, nullptr);
        // No particular code is demanded, only that the open writes one and returns a handle that
        // can be closed.
        EXPECT_NE(err, 0xFFFF);
        _qxCloseDevice(dev);
    }
}
