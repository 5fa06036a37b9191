// The generic services: area of interest, rows, columns, lines, QXIFF files, look-up tables and
// the information record.
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "driver_fixture.h"

using drivertest::Board;
using drivertest::TempDir;
using namespace norgrab;

namespace {

// A handle with only the generic defaults, whose pixel and table slots record what they get.
std::vector<std::pair<int, int>> pixelsSeen;
// The recording slots have no place for test data, so they write to these shared vectors. Each new
// GenericHandle empties both, including what an earlier handle in the same test has recorded.
std::vector<uint16_t> lutSeen;

// The result carries the low byte of the column under a high byte of 1, so a test can tell which
// pixel landed where and that only the low byte is stored: column 7 gives 0x107 and leaves 7 in
// the buffer.
uint16_t recordPixel(DEV_T*, uint16_t, int x, int y) {
    pixelsSeen.emplace_back(x, y);
    return static_cast<uint16_t>(0x100 | (x & 0xFF));
}
// Copies the entries, so the tests can look at them after the service has returned. The start is
// checked here because the services under test write their tables from entry 0.
int16_t recordLut(DEV_T*, int16_t, int16_t start, int16_t count, const uint16_t* entries) {
    EXPECT_EQ(start, 0);
    lutSeen.assign(entries, entries + count);
    return count;
}

// Row addresses into a small picture of the test: 4 rows of 16 bytes per handle.
uint8_t rowsA[4][16], rowsB[4][16];
int released = 0;
// A null result stands for a row that does not exist; the read of row 9 below relies on it.
uint8_t* rowOfA(DEV_T*, uint16_t, int y) { return y >= 0 && y < 4 ? rowsA[y] : nullptr; }
uint8_t* rowOfB(DEV_T*, uint16_t, int y) { return y >= 0 && y < 4 ? rowsB[y] : nullptr; }
// The result encodes the row, so a caller that passes it on reveals which row was released last:
// row 2 gives 102.
int releaseRow(DEV_T*, uint16_t, int y, uint8_t*) {
    ++released;
    return 100 + y;
}

// Opens a handle without a board initialisation, so the generic services run against the recording
// slots instead of hardware. The tests may replace further slots and sizes after construction; the
// destructor closes the handle.
class GenericHandle {
public:
    GenericHandle() {
        const std::string path = dir_.write("vcapini.ini", "");
        uint16_t err = 0;
        dev_ = _qxOpenDevice(path.c_str(), 0, 0, &err, nullptr);
        // No board has filled in the sizes, and the services cut rows and lines against them, so
        // they are set by hand to the capture board's values.
        dev_->Glob->XSize = 1024;
        dev_->Glob->YSize = 512;
        dev_->XAOISize = 768;
        dev_->YAOISize = 512;
        dev_->ReadPixel = recordPixel;
        dev_->WriteLUTEntrys = recordLut;
        pixelsSeen.clear();
        lutSeen.clear();
    }
    ~GenericHandle() { _qxCloseDevice(dev_); }
    DEV_T* operator->() const { return dev_; }
    DEV_T* dev() const { return dev_; }

private:
    TempDir dir_;
    DEV_T* dev_;
};

// A file that cannot be opened gives an empty vector, which the size checks of the callers then
// catch.
std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(Memory, AreaOfInterestIsClippedToTheBoard) {
    struct Case {
        int x, y, w, h;
        uint16_t ex, ey, ew, eh;
        bool clipped;
    };
    // The position is clamped first and the size then cut to what is left: from row 500 only 512 -
    // 500 = 12 rows remain, and a start at 2000, 600 moves to the corner 1024, 512 with nothing
    // left. A negative size becomes 0.
    const Case cases[] = {
        {-5, 10, 2000, 100, 0, 10, 1024, 100, true}, {0, 0, 1024, 512, 0, 0, 1024, 512, false},
        {100, 500, 50, 50, 100, 500, 50, 12, true},  {2000, 600, 5, 5, 1024, 512, 0, 0, true},
        {10, 10, -3, 5, 10, 10, 0, 5, true},
    };
    Board b;
    for (const Case& c : cases) {
        // The first error sticks, so without this reset a clipped case would make the next,
        // unclipped one fail.
        b->ErrorCode = 0;
        b->SetAOI(b.dev(), c.x, c.y, c.w, c.h);
        EXPECT_EQ(b->XAOILeft, c.ex);
        EXPECT_EQ(b->YAOIUpper, c.ey);
        EXPECT_EQ(b->XAOISize, c.ew);
        EXPECT_EQ(b->YAOISize, c.eh);
        EXPECT_EQ(b->ErrorCode, c.clipped ? QXERR_AOI_CLIPPED : 0);
    }
}

TEST(Memory, LinePoints) {
    using P = std::vector<std::pair<int, int>>;
    struct Case {
        int x1, y1, x2, y2;
        P points;
    };
    // The first two cases join the same ends but do not visit the same points. Where the line
    // passes exactly between two rows, it stays on the side of its start: at x = 1 the exact
    // height is 0.5, which gives row 0 on the way from 0, 0 and row 1 on the way from 4, 2.
    // Swapping the ends is therefore not neutral.
    const Case cases[] = {
        {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {4, 2, 0, 0, {{4, 2}, {3, 2}, {2, 1}, {1, 1}, {0, 0}}},
        {0, 0, 2, 2, {{0, 0}, {1, 1}, {2, 2}}},
        {1, 0, 1, 3, {{1, 0}, {1, 1}, {1, 2}, {1, 3}}},
        {2, 2, 2, 2, {{2, 2}}},
        {-2, 0, 2, 0, {{0, 0}, {1, 0}, {2, 0}}},  // negative points drop out
        {766, 5, 770, 5, {{766, 5}, {767, 5}}},   // so do points beyond the area
    };
    GenericHandle h;
    for (const Case& c : cases) {
        pixelsSeen.clear();
        uint8_t buf[16] = {};
        // The result counts the points that were kept, not the length of the line: from 766 to 770
        // only two of five lie inside the 768 columns.
        EXPECT_EQ(h->ReadLine(h.dev(), 0, c.x1, c.y1, c.x2, c.y2, 1, buf),
                  static_cast<int>(c.points.size()));
        EXPECT_EQ(pixelsSeen, c.points) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        EXPECT_EQ(buf[0], c.points[0].first & 0xFF);  // the low byte of each pixel
    }
}

TEST(Memory, LongColumnsAndLinesPassTheWorkAreaInPieces) {
    GenericHandle h;
    std::vector<uint8_t> buf(2 * 3000 + 1, 0xEE);
    // With a step of 2 the pixels go to every second byte and the bytes between keep their 0xEE;
    // the last pixel lands at 5998. All 3000 rows are read although the area is only 512 high, so
    // a column, unlike a row, is not cut to the area.
    EXPECT_EQ(h->ReadCol(h.dev(), 0, 7, 0, 3000, 2, buf.data()), 3000);
    ASSERT_EQ(pixelsSeen.size(), 3000u);
    EXPECT_EQ(pixelsSeen[2999], std::make_pair(7, 2999));
    EXPECT_EQ(buf[2 * 2999], 7);
    EXPECT_EQ(buf[2 * 2999 + 1], 0xEE);
    pixelsSeen.clear();
    // The area is widened first, or the line would lose its points from column 768 on. It then has
    // one point for each column from 0 to 2999.
    h->XAOISize = 5000;
    h->YAOISize = 5000;
    EXPECT_EQ(h->ReadLine(h.dev(), 0, 0, 0, 2999, 1000, 1, buf.data()), 3000);
    EXPECT_EQ(pixelsSeen.back(), std::make_pair(2999, 1000));
    // Rows are cut at the area's width.
    pixelsSeen.clear();
    h->XAOISize = 768;
    EXPECT_EQ(h->ReadRow(h.dev(), 0, 700, 3, 768, 1, buf.data()), 68);
    EXPECT_EQ(pixelsSeen.size(), 68u);
    // A row that starts beyond the area returns the plain difference, 768 - 800 = -32. Callers
    // must treat the result as signed.
    EXPECT_EQ(h->ReadRow(h.dev(), 0, 800, 3, 10, 1, buf.data()), -32);
}

TEST(Memory, QxiffFilesRoundTrip) {
    Board b;
    b->SelVideoMode(b.dev(), VCAP_MODE_GREY50);
    b->SingleSnap(b.dev(), 1);
    const std::string path = b.dir().file("frame.qx");
    b->SaveToFile(b.dev(), VCAP_PIX_LUMA, 0, 0, 768, 512, path.c_str(), 1);
    ASSERT_EQ(b->ErrorCode, 0);
    const std::vector<uint8_t> file = fileBytes(path);
    // The header takes 242 bytes and is followed by one byte per pixel, row after row without
    // padding.
    ASSERT_EQ(file.size(), 242u + 768u * 512u);
    EXPECT_EQ(std::memcmp(file.data(), "QXIFF\0", 6), 0);
    // Width and height are stored low byte first: 768 is 0x300, so byte 34 is 0 and byte 35 is 3.
    EXPECT_EQ(file[34] | file[35] << 8, 768);
    EXPECT_EQ(file[36] | file[37] << 8, 512);
    for (int i = 38; i < 242; ++i) ASSERT_EQ(file[i], 0) << i;
    for (int y : {0, 100, 511})
        for (int x = 0; x < 768; ++x) ASSERT_EQ(file[242 + y * 768 + x], b.sim().word(x, y) >> 8);

    // Loading 640 of the 768 bytes of each row skips the remaining 128.
    const std::vector<uint16_t> before = [&] {
        // Row 7 is kept here because the memory is wiped before the file is loaded back.
        std::vector<uint16_t> w;
        for (int x = 0; x < 768; ++x) w.push_back(b.sim().word(x, 7));
        return w;
    }();
    // After the wipe anything found in memory must come from the file, and columns 640 and up must
    // stay 0.
    b.sim().fill(0);
    // Row 7 shows whether the rest of each row is skipped: it begins 7 * 768 = 5376 bytes into the
    // pixels, while a reader that took the 640-byte rows as adjacent would look at 4480.
    b->LoadFromFile(b.dev(), VCAP_PIX_LUMA, 0, 0, 640, 512, path.c_str(), 1);
    EXPECT_EQ(b->ErrorCode, 0);
    for (int x = 0; x < 768; ++x)
        ASSERT_EQ(b.sim().word(x, 7) >> 8, x < 640 ? before[x] >> 8 : 0) << x;

    // Without a header: exactly the rows.
    const std::string raw = b.dir().file("raw.bin");
    b->SaveToFile(b.dev(), VCAP_PIX_LUMA, 10, 7, 4, 2, raw.c_str(), 0);
    EXPECT_EQ(fileBytes(raw).size(), 8u);
    b->LoadFromFile(b.dev(), VCAP_PIX_LUMA, 20, 20, 4, 2, raw.c_str(), 0);
    // The first byte of the raw file came from column 10 of row 7 and now lands at 20, 20, so the
    // position belongs to the call and not to the file.
    EXPECT_EQ(b.sim().word(20, 20) >> 8, before[10] >> 8);
    EXPECT_EQ(b->ErrorCode, 0);
}

TEST(Memory, BadFilesAreRefusedBeforeAnyPixel) {
    Board b;
    TempDir dir;
    std::string notQx(300, 'x');
    std::string shortQx("QXIFF\0", 6);
    // The resize pads the signature with zeros to a full header; bytes 34 and 36 then give the
    // size 4 x 2. Eight pixels are announced but only four follow.
    shortQx.resize(242);
    shortQx[34] = 4, shortQx[36] = 2;
    shortQx += "abcd";  // one row of two
    struct Case {
        std::string name, content;
        bool create;
        int header;
        uint16_t error;
        uint64_t pixelsWritten;
    };
    // The cases fail one stage after another: opening, reading the header, its signature, then the
    // pixels. The 300 bytes of text are long enough for a header, so only the signature can refuse
    // them. A row is read whole before it is written, so cut.qx still delivers its first four
    // pixels while the three bytes of cut.raw deliver none.
    const Case cases[] = {
        {"missing.qx", "", false, 1, QXERR_FILE_OPEN, 0},
        {"short.qx", std::string(100, '\0'), true, 1, QXERR_FILE_READ, 0},
        {"text.qx", notQx, true, 1, QXERR_NOT_QXIFF, 0},
        {"cut.qx", shortQx, true, 1, QXERR_FILE_READ, 4},
        {"cut.raw", "abc", true, 0, QXERR_FILE_READ, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.create) dir.write(c.name, c.content);
        b->ErrorCode = 0;
        // The counters run on from case to case, so only the difference belongs to this load.
        const uint64_t writes = b.sim().writes(1) + b.sim().writes(3);
        b->LoadFromFile(b.dev(), VCAP_PIX_LUMA, 0, 0, 4, 2, dir.file(c.name).c_str(), c.header);
        EXPECT_EQ(b->ErrorCode, c.error);
        EXPECT_EQ(b.sim().writes(1) + b.sim().writes(3) - writes, c.pixelsWritten);
    }
    // Rows longer than any work area: read whole, cut to the area of interest on the board.
    std::string wide("QXIFF\0", 6);
    wide.resize(242);
    // The bytes D0 07 make 0x07D0 = 2000, low byte first.
    wide[34] = char(0xD0), wide[35] = 0x07, wide[36] = 2;  // 2000 x 2
    wide += std::string(4000, char(0x77));
    dir.write("wide.qx", wide);
    b->ErrorCode = 0;
    // The request is far larger than the picture; the missing error shows that the size in the
    // file limits how much is read.
    b->LoadFromFile(b.dev(), VCAP_PIX_LUMA, 0, 0, 5000, 5000, dir.file("wide.qx").c_str(), 1);
    EXPECT_EQ(b->ErrorCode, 0);
    EXPECT_EQ(b.sim().word(767, 1) >> 8, 0x77);
    b->ErrorCode = 0;
    b->SaveToFile(b.dev(), VCAP_PIX_LUMA, 0, 0, 4, 2, dir.file("no/such/dir.qx").c_str(), 1);
    EXPECT_EQ(b->ErrorCode, QXERR_FILE_CREATE);
    b->ErrorCode = 0;
    // On Linux /dev/full can be opened, but writing to it fails for lack of space. So small a file
    // may wait in a buffer until it is flushed or closed, so a failure at that point has to be
    // noticed too.
    b->SaveToFile(b.dev(), VCAP_PIX_LUMA, 0, 0, 4, 2, "/dev/full", 1);
    EXPECT_EQ(b->ErrorCode, QXERR_FILE_WRITE);
}

TEST(Memory, LookUpTables) {
    GenericHandle h;
    // The generic handle has no tables of its own; the services take the number and range of the
    // entries from these records.
    for (int t = 0; t < 16; ++t) h->Glob->LUT[t] = LUT_T{256, 256, nullptr};
    h->WriteLUTLin(h.dev(), 0);
    ASSERT_EQ(lutSeen.size(), 256u);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(lutSeen[i], i);
    h->WriteLUTLinInv(h.dev(), 1);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(lutSeen[i], 255 - i);
    // The threshold itself belongs to the lower part: entry 100 is still 0 and entry 101 is 255.
    h->WriteLUTBin(h.dev(), 2, 100);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(lutSeen[i], i <= 100 ? 0 : 255) << i;
    h->WriteLUTBinInv(h.dev(), 2, 100);
    EXPECT_EQ(lutSeen[99], 255);
    EXPECT_EQ(lutSeen[101], 0);
    h->WriteLUT332(h.dev(), 3);
    // The top three bits of the index are spread over the output range: 0x5F keeps 0x40, which is
    // step 2 and gives 72, and the highest step gives 7 * 36 = 252.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(lutSeen[i], ((i & 0xE0) / 32) * 36);
    h->WriteLUT332(h.dev(), 5);
    EXPECT_EQ(lutSeen[3], 3 * 85);
    h->WriteLUTEGACol(h.dev(), 7);
    // This service writes 16 entries although the table is set up with 256.
    ASSERT_EQ(lutSeen.size(), 16u);
    EXPECT_EQ(lutSeen[10], 252);
    EXPECT_EQ(lutSeen[14], 72);
    // A 16-entry table of resolution 16.
    h->Glob->LUT[9] = LUT_T{16, 16, nullptr};
    h->WriteLUTLin(h.dev(), 9);
    ASSERT_EQ(lutSeen.size(), 16u);
    EXPECT_EQ(lutSeen[15], 15);
    EXPECT_EQ(h->ErrorCode, 0);

    // Refused: table numbers outside 0 ... 15, sizes above 256, and the colour tables elsewhere.
    h->Glob->LUT[4].Size = 300;
    // The unary plus turns each lambda into a plain function pointer; without it they would have
    // different types and could not share one list.
    for (auto call :
         {+[](DEV_T* d) { d->WriteLUTLin(d, 16); },
          +[](DEV_T* d) { d->WriteLUTRamp(d, -1, 0, 0, 255, 255); },
          +[](DEV_T* d) { d->WriteLUTLin(d, 4); }, +[](DEV_T* d) { d->WriteLUT332(d, 2); },
          +[](DEV_T* d) { d->WriteLUTEGACol(d, 9); }}) {
        // Emptied before each call, so an empty vector afterwards proves the refusal came before
        // any entry was written.
        lutSeen.clear();
        h->ErrorCode = 0;
        call(h.dev());
        EXPECT_EQ(h->ErrorCode, QXERR_LUT_NUMBER);
        EXPECT_TRUE(lutSeen.empty());
    }
    h->ErrorCode = 0;
    h->WriteLUTVGACol(h.dev(), 3);
    EXPECT_EQ(h->ErrorCode, QXERR_NOT_AVAILABLE);
}

TEST(Memory, CaptureBoardHasNoTablesEepromOrRowAddresses) {
    Board b;
    b->WriteLUTLin(b.dev(), 0);
    EXPECT_EQ(b->ErrorCode, QXERR_NOT_AVAILABLE);
    b->ErrorCode = 0;
    INFO_T info;
    // The pattern exposes fields that are never filled: the zeros checked below must have been
    // written by GetInfo, which completes these fields even though it reports an error.
    std::memset(&info, 0x5A, sizeof info);
    b->GetInfo(b.dev(), &info);
    EXPECT_EQ(b->ErrorCode, QXERR_NOT_AVAILABLE);
    EXPECT_STREQ(info.DriverName, "VCAP");
    EXPECT_STREQ(info.DriverRevision, "May 07 1993");
    EXPECT_EQ(info.CheckSum, 0);
    EXPECT_EQ(info.SerialNumber[0], 0);
    b->ErrorCode = 0;
    Board other;
    b->CopyDev(b.dev(), other.dev());
    EXPECT_EQ(b->ErrorCode, QXERR_NOT_AVAILABLE);
    // A long board name is cut to the field.
    b->Glob->DevName = "A-BOARD-NAME-FAR-TOO-LONG";
    // Nine characters of the name remain, followed by the terminating null.
    b->GetInfo(b.dev(), &info);
    EXPECT_STREQ(info.DriverName, "A-BOARD-N");
}

TEST(Memory, RowAddressBoards) {
    GenericHandle h;
    // Row mode 1 makes the services ask for row addresses; the capture board uses mode 2.
    h->Glob->RowMode = 1;
    h->XAOISize = 16;
    h->YAOISize = 4;
    h->GetRowAdr = rowOfA;
    h->ReleaseRowAdr = releaseRow;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) rowsA[y][x] = static_cast<uint8_t>(16 * y + x);
    uint8_t buf[32] = {};
    released = 0;
    // Row 2 holds 32 to 47, so column 10 gives 42. Only 16 - 10 = 6 of the 20 bytes asked for fit
    // the area, and the seventh byte of the buffer stays 0.
    EXPECT_EQ(h->ReadRow(h.dev(), 0, 10, 2, 20, 1, buf), 102);  // the release's result
    EXPECT_EQ(buf[0], 42);
    EXPECT_EQ(buf[5], 47);
    EXPECT_EQ(buf[6], 0);  // cut at the area's width
    EXPECT_EQ(released, 1);
    EXPECT_TRUE(pixelsSeen.empty());
    const uint8_t fill = 9, spaced[6] = {1, 0, 2, 0, 3, 0};
    // A step of 0 repeats the single source byte over all three columns; column 3 keeps its old 16
    // + 3 = 19. With the step of 2 used next, every second source byte is taken.
    h->WriteRow(h.dev(), 0, 0, 1, 3, 0, &fill);
    EXPECT_EQ(rowsA[1][2], 9);
    EXPECT_EQ(rowsA[1][3], 19);
    h->WriteRow(h.dev(), 0, 4, 1, 3, 2, spaced);
    EXPECT_EQ(rowsA[1][4], 1);
    EXPECT_EQ(rowsA[1][6], 3);
    EXPECT_EQ(h->ReadRow(h.dev(), 0, 0, 9, 4, 1, buf), 0);  // no such row
    // Reading with a step goes through the pixels instead.
    h->ReadRow(h.dev(), 0, 0, 0, 3, 2, buf);
    EXPECT_EQ(pixelsSeen.size(), 3u);

    // Copying between two such boards, bottom-up when the target's area lies lower.
    GenericHandle other;
    other->GetRowAdr = rowOfB;
    other->ReleaseRowAdr = releaseRow;
    other->XAOISize = 8;
    other->YAOISize = 16;
    // The target's upper edge lies below the source's, which selects the copy from the last row
    // up. The row numbers handed to GetRowAdr are not shifted by it: source row 3 arrives in row
    // 3.
    other->YAOIUpper = 1;
    std::memset(rowsB, 0, sizeof rowsB);
    released = 0;
    // The smaller of the two heights counts, so four rows are copied. The result is that of the
    // last release, 100 + 0, which proves the order, and one release per row on each board makes
    // eight.
    EXPECT_EQ(h->CopyDev(h.dev(), other.dev()), 100);  // last row copied: row 0
    EXPECT_EQ(released, 8);
    EXPECT_EQ(rowsB[3][7], 55);
    EXPECT_EQ(rowsB[3][8], 0);  // the narrower width
    EXPECT_EQ(rowsB[0][1], 1);
    EXPECT_EQ(h->ErrorCode, 0);
}
