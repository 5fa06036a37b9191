// The capture board through the handle's slots: inputs, video modes, grabs, pixels and rows.
#include <cstring>
#include <fstream>
#include <utility>
#include <vector>

#include "driver_fixture.h"

using drivertest::Board;
using drivertest::decoderMatchesShadow;
using namespace norgrab;

namespace {

// Reads the driver's own copy of a decoder register, not the simulated chip. That is why many
// tests also call decoderMatchesShadow, which ties the two together.
uint16_t reg(DEV_T* dev, int r) { return vcapBoard(dev)->dmsd[r] & 0xFF; }
bool bit(DEV_T* dev, int r, int b) { return (reg(dev, r) >> b) & 1; }

// Returns the raw words of one row, by default a full visible row of 768. A short read is reported
// as a failure but still returns a vector of the requested size, with zeros where nothing was
// delivered.
std::vector<uint16_t> readWords(DEV_T* dev, int y, int x = 0, int count = 768) {
    std::vector<uint16_t> row(static_cast<size_t>(count));
    EXPECT_EQ(dev->ReadRow(dev, VCAP_PIX_WORD, x, y, count, 1, row.data()), count);
    return row;
}

}  // namespace

// One expected board state per mode. A field such as r15b6 stands for register 15, bit 6, and
// control60 for the bit worth 2 in the control port.
struct ModeCase {
    uint16_t mode;
    int visiX, visiY;
    int r15b6, r6b7, r14b2, r13b0;  // -1: not touched by the mode
    int control60;
};

TEST(Board, VideoModeTable) {
    const ModeCase cases[] = {
        {VCAP_MODE_GREY50, 768, 512, 0, 1, -1, 0, 0},
        {VCAP_MODE_GREY60, 640, 480, 1, 1, -1, 0, 1},
        {VCAP_MODE_COMPOSITE50, 768, 512, 0, 0, 0, 0, 0},
        {VCAP_MODE_COMPOSITE60, 640, 480, 1, 0, 0, 0, 1},
        {VCAP_MODE_BYPASS, 768, 512, 0, 0, 0, 1, 0},
        {VCAP_MODE_SVIDEO, 768, 512, 0, 0, 1, 0, 0},
    };
    Board b;
    // SelVideoMode returns the mode that was in force before the call, so the loop starts from
    // whatever opening the board left behind and then carries each mode forward.
    uint16_t previous = b->Glob->VideoMode;
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(b->SelVideoMode(b.dev(), c.mode), previous);
        previous = c.mode;
        EXPECT_EQ(b->ErrorCode, 0);
        EXPECT_EQ(b->Glob->VideoMode, c.mode);
        EXPECT_EQ(b->Glob->XVisi, c.visiX);
        EXPECT_EQ(b->Glob->YVisi, c.visiY);
        EXPECT_EQ(bit(b.dev(), 15, 6), c.r15b6);
        EXPECT_EQ(bit(b.dev(), 6, 7), c.r6b7);
        // The grey modes leave this bit as it was, so there is no fixed value to expect.
        if (c.r14b2 >= 0) {
            EXPECT_EQ(bit(b.dev(), 14, 2), c.r14b2);
        }
        EXPECT_EQ(bit(b.dev(), 13, 0), c.r13b0);
        EXPECT_EQ(bit(b.dev(), 13, 7), 1);
        EXPECT_EQ(bit(b.dev(), 15, 7), 0);
        EXPECT_EQ(vcapReadPortBits(b.dev(), kPortControl, 2, 1), c.control60);
        // The same setting is checked twice: the line above asks the driver, this one asks the
        // simulated port, where the bit is worth 2.
        EXPECT_EQ(b.sim().control() & 2, c.control60 * 2);
        EXPECT_TRUE(decoderMatchesShadow(b.dev()));
    }
}

TEST(Board, UnknownModeChangesNothing) {
    Board b;
    b->SelVideoMode(b.dev(), VCAP_MODE_COMPOSITE50);
    // Counting bus writes shows that a refused mode never reaches the decoder. Comparing registers
    // alone would miss a write that repeats the old values.
    const uint64_t busWrites = b.sim().writes(kPortI2c);
    uint16_t before[kDecoderRegisters];
    std::memcpy(before, vcapBoard(b.dev())->dmsd, sizeof before);
    for (uint16_t mode : {7, 0x3FFF, 0x4002, 0xFFFF}) {
        // Cleared in every round so that each bad mode has to raise the error itself.
        b->ErrorCode = 0;
        EXPECT_EQ(b->SelVideoMode(b.dev(), mode), VCAP_MODE_COMPOSITE50);
        EXPECT_EQ(b->ErrorCode, QXERR_PARAMETER);
        EXPECT_EQ(b->Glob->VideoMode, VCAP_MODE_COMPOSITE50);
    }
    EXPECT_EQ(b.sim().writes(kPortI2c), busWrites);
    EXPECT_EQ(std::memcmp(before, vcapBoard(b.dev())->dmsd, sizeof before), 0);
}

TEST(Board, PreviousAndCommonModes) {
    Board b;
    b->SelVideoMode(b.dev(), VCAP_MODE_GREY60);
    b->SelVideoMode(b.dev(), VCAP_MODE_COMPOSITE50);
    // Again the previous mode: applies mode 3 again (its predecessor); a second time likewise.
    EXPECT_EQ(b->SelVideoMode(b.dev(), VCAP_MODE_PREVIOUS), VCAP_MODE_COMPOSITE50);
    EXPECT_EQ(b->Glob->VideoMode, VCAP_MODE_COMPOSITE50);
    EXPECT_EQ(b->SelVideoMode(b.dev(), VCAP_MODE_PREVIOUS), VCAP_MODE_COMPOSITE50);
    EXPECT_EQ(b->Glob->VideoMode, VCAP_MODE_COMPOSITE50);
    // The width tells the two 50 and 60 modes apart: 640 here would mean that GREY60 had come
    // back.
    EXPECT_EQ(b->Glob->XVisi, 768);
    // Common part only: visible size unchanged, and "previous" after it stays harmless.
    b->SelVideoMode(b.dev(), VCAP_MODE_GREY60);
    // The common part keeps the 640 of GREY60 but is still recorded as the current mode, as the
    // return value of the next call shows.
    EXPECT_EQ(b->SelVideoMode(b.dev(), VCAP_MODE_COMMON_ONLY), VCAP_MODE_GREY60);
    EXPECT_EQ(b->Glob->XVisi, 640);
    EXPECT_EQ(b->SelVideoMode(b.dev(), VCAP_MODE_PREVIOUS), VCAP_MODE_COMMON_ONLY);
    EXPECT_EQ(b->SelVideoMode(b.dev(), VCAP_MODE_PREVIOUS), VCAP_MODE_COMMON_ONLY);
    EXPECT_EQ(b->ErrorCode, 0);
    EXPECT_TRUE(decoderMatchesShadow(b.dev()));
}

TEST(Board, DetectsTheLineStandard) {
    Board b("SIMSTANDARD 60\n");
    ASSERT_EQ(b.openError(), 0);
    EXPECT_EQ(b->Glob->XVisi, 640);
    EXPECT_EQ(b->Glob->YVisi, 480);
    EXPECT_EQ(bit(b.dev(), 15, 6), 1);
    EXPECT_EQ(b.sim().control() & 2, 2);
    EXPECT_EQ(bit(b.dev(), 6, 7), 0);  // locked: colour stays on
    // Input 3 carries nothing: the decoder never locks, colour is switched off.
    EXPECT_EQ(b->SelInput(b.dev(), 3), 1);
    EXPECT_EQ(b->Glob->Input, 3);
    // Input 3 is held as 2 in the two lowest bits of register 14.
    EXPECT_EQ(reg(b.dev(), 14) & 3, 2);
    // Selecting an input is followed by an explicit detection, whose outcome the next checks look
    // at. A missing signal is not an error: ErrorCode stays 0 and only the colour bit changes.
    b->SelVideoMode(b.dev(), VCAP_MODE_DETECT);
    EXPECT_EQ(b->ErrorCode, 0);
    EXPECT_EQ(bit(b.dev(), 6, 7), 1);
    EXPECT_EQ(bit(b.dev(), 14, 2), 0);
    EXPECT_TRUE(decoderMatchesShadow(b.dev()));
}

// Faults of the simulated board and what the driver makes of them.
TEST(Board, FaultsAtOpening) {
    for (const char* fault : {"NOBOARD", "NOACK"}) {
        SCOPED_TRACE(fault);
        Board b(std::string("SIMFAULT ") + fault + "\n");
        // A failed opening still hands out a device, so the caller can read ErrorCode from it as
        // well as from the result of opening.
        ASSERT_NE(b.dev(), nullptr);
        EXPECT_EQ(b.openError(), QXERR_I2C);
        EXPECT_EQ(b->ErrorCode, QXERR_I2C);
    }
}

TEST(Board, ThirdDecoderLoadRecoversAWakingBus) {
    // The first two loads go unanswered: the second one's error is dropped and a third is made.
    Board b("SIMFAULT FLAKY\n");
    // The early unanswered loads must leave no trace: neither the result of opening nor ErrorCode
    // may keep their error.
    EXPECT_EQ(b.openError(), 0);
    EXPECT_EQ(b->ErrorCode, 0);
    EXPECT_TRUE(decoderMatchesShadow(b.dev()));
}

TEST(Board, DetectionThatNeverEndsTimesOutButTheBoardWorks) {
    Board b("SIMFAULT NODETECT\n");
    EXPECT_EQ(b.openError(), QXERR_TIMEOUT);
    // The error from opening is cleared first, so that the timeout below can only come from the
    // new detection.
    b->ErrorCode = 0;
    const uint32_t reads = b.sim().decoder().statusReads();
    b->SelVideoMode(b.dev(), VCAP_MODE_DETECT);
    EXPECT_EQ(b->ErrorCode, QXERR_TIMEOUT);
    // Detection gives up after exactly 5000 status reads. The count is taken as a difference
    // because opening the board has already used some.
    EXPECT_EQ(b.sim().decoder().statusReads() - reads, 5000u);
    b->ErrorCode = 0;
    // Choosing a fixed mode needs no detection, so grabbing works although the standard was never
    // found.
    b->SelVideoMode(b.dev(), VCAP_MODE_GREY50);
    b->SingleSnap(b.dev(), 1);
    EXPECT_EQ(b->ErrorCode, 0);
    EXPECT_EQ(b.sim().framesGrabbed(), 1u);
    EXPECT_TRUE(decoderMatchesShadow(b.dev()));
}

TEST(Board, GrabThatNeverStartsTimesOut) {
    Board b("SIMFAULT NOSTART\n");
    ASSERT_EQ(b.openError(), 0);
    const uint64_t status = b.sim().reads(kPortStatus), control = b.sim().writes(kPortControl);
    // Bit 4 of the returned status means that no grab is running. It is set here because the grab
    // never began, so only ErrorCode tells this case from a finished frame.
    EXPECT_EQ(b->SingleSnap(b.dev(), 1) & 4, 4);
    EXPECT_EQ(b->ErrorCode, QXERR_TIMEOUT);
    // The wait for the start is limited to 30000 polls. Each poll also writes the control port
    // again, which with the first start command makes 30001 writes.
    EXPECT_EQ(b.sim().reads(kPortStatus) - status, 30000u);
    EXPECT_EQ(b.sim().writes(kPortControl) - control, 30001u);  // the start, then once per poll
    EXPECT_EQ(b.sim().framesGrabbed(), 0u);
}

TEST(Board, GrabThatNeverEndsTimesOut) {
    Board b("SIMFAULT NOEND\n");
    ASSERT_EQ(b.openError(), 0);
    const uint64_t status = b.sim().reads(kPortStatus);
    // Here the bit is clear: the grab did begin and is still running when the driver gives up.
    EXPECT_EQ(b->SingleSnap(b.dev(), 1) & 4, 0);
    EXPECT_EQ(b->ErrorCode, QXERR_TIMEOUT);
    // Some polls until the grab began, then exactly the limit while it runs.
    const uint64_t polls = b.sim().reads(kPortStatus) - status;
    // The two waits are counted separately. Polls spent until the grab starts come on top of the
    // 30000 allowed while it runs, and they can't exceed the simulator's kStartAccesses.
    EXPECT_GT(polls, 30000u);
    EXPECT_LE(polls, 30000u + SimBoard::kStartAccesses);
}

TEST(Board, GrabWithoutWaitingOnlyStarts) {
    Board b;
    const uint64_t status = b.sim().reads(kPortStatus);
    // Without waiting the call returns 0 and doesn't read the status port at all, so the caller
    // learns nothing about the end of the grab.
    EXPECT_EQ(b->SingleSnap(b.dev(), 0), 0);
    EXPECT_EQ(b.sim().reads(kPortStatus), status);
    EXPECT_TRUE(b.sim().grabbing());
    // The second call ends with one frame in total, not two.
    EXPECT_EQ(b->SingleSnap(b.dev(), 1) & 4, 4);  // the running grab is waited for
    EXPECT_EQ(b.sim().framesGrabbed(), 1u);
    EXPECT_EQ(b->ErrorCode, 0);
}

TEST(Board, GreyGrabDeliversLuminanceRows) {
    Board b;
    b->SelVideoMode(b.dev(), VCAP_MODE_GREY50);
    b->SingleSnap(b.dev(), 1);
    ASSERT_EQ(b->ErrorCode, 0);
    ASSERT_EQ(b.sim().framesGrabbed(), 1u);
    std::vector<uint8_t> row(768);
    // First, last and middle rows, with even and odd numbers, since the two kinds go through
    // different row ports.
    for (int y : {0, 1, 255, 510, 511}) {
        ASSERT_EQ(b->ReadRow(b.dev(), VCAP_PIX_HIGH, 0, y, 768, 1, row.data()), 768);
        // In a stored word the high byte is luminance and the low byte chroma, so VCAP_PIX_HIGH
        // and VCAP_PIX_LUMA must deliver the same bytes.
        for (int x = 0; x < 768; ++x) ASSERT_EQ(row[x], b.sim().word(x, y) >> 8) << x << "," << y;
        ASSERT_EQ(b->ReadRow(b.dev(), VCAP_PIX_LUMA, 0, y, 768, 1, row.data()), 768);
        for (int x = 0; x < 768; ++x) ASSERT_EQ(row[x], b.sim().word(x, y) >> 8);
        ASSERT_EQ(b->ReadRow(b.dev(), VCAP_PIX_CHROMA, 0, y, 768, 1, row.data()), 768);
        for (int x = 0; x < 768; ++x) ASSERT_EQ(row[x], 128);  // no colour in a grey mode
    }
    // The scene: white bar on the left, black bar on the right of the upper part.
    EXPECT_GT(b.sim().word(10, 20) >> 8, 150);
    EXPECT_LT(b.sim().word(760, 20) >> 8, 10);
    EXPECT_TRUE(decoderMatchesShadow(b.dev()));
}

TEST(Board, ColourGrabAndTheMovingScene) {
    Board b;
    b->SelVideoMode(b.dev(), VCAP_MODE_COMPOSITE50);
    b->SingleSnap(b.dev(), 1);
    // Keeps the whole first frame, both as the source for the 3-3-2 check and for the comparison
    // with the next frame.
    std::vector<std::vector<uint16_t>> first;
    for (int y = 0; y < 512; ++y) {
        first.push_back(readWords(b.dev(), y));
        for (int x = 0; x < 768; ++x) ASSERT_EQ(first[y][x], b.sim().word(x, y));
    }
    // The yellow bar carries colour: U below, V above the neutral 128.
    EXPECT_LT(first[20][150] & 0xFF, 100);
    EXPECT_GT(first[20][151] & 0xFF, 128);
    // 3-3-2 rows agree with the conversion of the words.
    std::vector<uint8_t> rgb(768);
    ASSERT_EQ(b->ReadRow(b.dev(), VCAP_PIX_RGB332, 0, 20, 768, 1, rgb.data()), 768);
    // Steps by pairs: both pixels use U from the even word and V from the odd word, each with its
    // own luminance.
    for (int x = 0; x < 768; x += 2) {
        const uint16_t w0 = first[20][x], w1 = first[20][x + 1];
        ASSERT_EQ(rgb[x], vcapRgb332(w0 >> 8, w0 & 0xFF, w1 & 0xFF));
        ASSERT_EQ(rgb[x + 1], vcapRgb332(w1 >> 8, w0 & 0xFF, w1 & 0xFF));
    }
    // The next frame differs: the disc moved.
    b->SingleSnap(b.dev(), 1);
    int changed = 0;
    // Each row that differs anywhere adds 1, so this counts changed rows, not pixels.
    for (int y = 0; y < 512; ++y) changed += readWords(b.dev(), y) != first[y];
    EXPECT_GT(changed, 20);
    EXPECT_EQ(b->ErrorCode, 0);
}

TEST(Board, Rgb332Conversion) {
    // Grey 128 keeps its top bits per channel: 128 >> 5 is 4 for red and green, 128 >> 6 is 2 for
    // blue, which packs as 100 100 10, or 0x92.
    EXPECT_EQ(vcapRgb332(128, 128, 128), 0x92);
    EXPECT_EQ(vcapRgb332(0, 128, 128), 0x00);
    EXPECT_EQ(vcapRgb332(255, 128, 128), 0xFF);
    EXPECT_EQ(vcapRgb332(128, 255, 128) & 0x03, 0x03);  // much blue
    EXPECT_EQ(vcapRgb332(128, 128, 255) & 0xE0, 0xE0);  // much red
    Board b;
    for (int x = 0; x < 8; ++x) b.sim().setWord(x, 7, 0x8080);
    uint8_t out[9] = {};
    EXPECT_EQ(b->ReadRow(b.dev(), VCAP_PIX_RGB332, 0, 7, 8, 1, out), 8);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(out[x], 0x92);
    EXPECT_EQ(out[8], 0);
    // At an odd x the pair's even pixel is read for its colour but not delivered.
    b.sim().setWord(2, 7, 0x80FF);
    std::memset(out, 0, sizeof out);
    // Pixels 3, 4 and 5 are requested. Pixel 3 needs U from pixel 2, which is 0xFF, while 4 and 5
    // form a neutral pair. The fourth byte must stay untouched.
    EXPECT_EQ(b->ReadRow(b.dev(), VCAP_PIX_RGB332, 3, 7, 3, 1, out), 3);
    EXPECT_EQ(out[0], vcapRgb332(0x80, 0xFF, 0x80));
    EXPECT_EQ(out[1], 0x92);
    EXPECT_EQ(out[3], 0);
}

// Row lengths against the area of interest: (x, y, count, delivered).
TEST(Board, RowClipping) {
    struct Case {
        int x, y, count, delivered;
    };
    // A row is cut at the right edge, so from x = 700 only 768 - 700 = 68 pixels are left. A start
    // outside the area or a negative count delivers 0 instead of being moved inside.
    const Case cases[] = {{700, 0, 768, 68}, {0, 511, 768, 768}, {767, 3, 5, 1}, {768, 3, 5, 0},
                          {-1, 3, 5, 0},     {0, 512, 5, 0},     {5, 3, -4, 0},  {0, -1, 5, 0}};
    Board b;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // Longer than the widest row, so that even after 768 delivered bytes there is a guard byte
        // to look at.
        std::vector<uint8_t> row(800, 0xEE);
        EXPECT_EQ(b->ReadRow(b.dev(), VCAP_PIX_HIGH, c.x, c.y, c.count, 1, row.data()),
                  c.delivered);
        EXPECT_EQ(row[static_cast<size_t>(c.delivered)], 0xEE);  // nothing past the end
    }
}

TEST(Board, PixelsRelativeToTheAreaOfInterest) {
    Board b;
    DEV_T* d = b.dev();
    d->WritePixel(d, VCAP_PIX_LOW, 5, 6, 0x1234);  // modes above 1: the whole word
    EXPECT_EQ(b.sim().word(5, 6), 0x1234);
    // Chroma and luma writes replace one byte only. 0x1234 therefore becomes 0x12AB, with the high
    // byte kept.
    d->WritePixel(d, VCAP_PIX_CHROMA, 5, 6, 0xAB);
    d->WritePixel(d, VCAP_PIX_LUMA, 4, 6, 0xCD);
    EXPECT_EQ(b.sim().word(5, 6), 0x12AB);
    EXPECT_EQ(b.sim().word(4, 6) >> 8, 0xCD);
    // The driver remembers the last byte sent to each data port. Pixel 5 goes through the odd
    // port's low byte, pixel 4 through the even port's high byte.
    EXPECT_EQ(vcapBoard(d)->shadow[kPortOddData], 0xAB);
    EXPECT_EQ(vcapBoard(d)->shadow[kPortEvenData + 1], 0xCD);
    EXPECT_EQ(d->ReadPixel(d, VCAP_PIX_CHROMA, 5, 6), 0xAB);
    EXPECT_EQ(d->ReadPixel(d, VCAP_PIX_LUMA, 5, 6), 0x12);
    EXPECT_EQ(d->ReadPixel(d, VCAP_PIX_LOW, 5, 6), 0xAB);
    EXPECT_EQ(d->ReadPixel(d, VCAP_PIX_HIGH, 5, 6), 0x12);
    EXPECT_EQ(d->ReadPixel(d, VCAP_PIX_WORD, 5, 6), 0x12AB);
    EXPECT_EQ(d->ReadPixel(d, 6, 5, 6), 0);  // unknown mode
    // Pixels beyond 512 and in odd rows use the high column and odd row ports.
    b.sim().setWord(900, 301, 0xBEEF);
    // From here on coordinates count from the area's corner: (300, 1) is board pixel (900, 301).
    d->SetAOI(d, 600, 300, 400, 200);
    EXPECT_EQ(d->ErrorCode, 0);
    EXPECT_EQ(d->ReadPixel(d, VCAP_PIX_WORD, 300, 1), 0xBEEF);
    // The area is 400 wide, so 399 is its last column.
    EXPECT_EQ(d->ReadPixel(d, VCAP_PIX_WORD, 400, 1), 0);  // outside the area: ignored
    const uint16_t outside = b.sim().word(600, 500);
    // Row 200 of the area would be board row 500, just below it. The write is dropped without
    // raising an error.
    d->WritePixel(d, VCAP_PIX_LOW, 0, 200, 0x5555);
    EXPECT_EQ(b.sim().word(600, 500), outside);
    EXPECT_EQ(d->ErrorCode, 0);
}

TEST(Board, LiveViewStreamsTheOddLuminancePort) {
    Board b;
    b->SingleSnap(b.dev(), 1);
    uint8_t first[2];
    // Reading pixels 0 and 1 of row 40 selects the row and moves the board's column on, so the
    // port stream that follows begins at pixel 3. Without this read its starting position would be
    // undefined for the test.
    ASSERT_EQ(b->ReadRow(b.dev(), VCAP_PIX_HIGH, 0, 40, 2, 1, first), 2);
    std::vector<uint8_t> luma(384);
    vcapReadPortString(b.dev(), static_cast<uint16_t>(b->IOAddress + 3), luma.data(), 384);
    // Byte 382 is pixel 767, the last of the visible row. Byte 383 would already lie beyond it and
    // is not compared.
    for (int j = 0; j < 383; ++j) ASSERT_EQ(luma[j], b.sim().word(2 * j + 3, 40) >> 8) << j;
    EXPECT_EQ(vcapReadPortByte(b.dev(), static_cast<uint16_t>(b->IOAddress + kPortStatus)) & 4, 4);
    // Without a device a port read yields 0xFF.
    EXPECT_EQ(vcapReadPortByte(nullptr, 0x300), 0xFF);
}

TEST(Board, DecoderFollowsEveryCall) {
    Board b;
    DEV_T* d = b.dev();
    // A mixed run of input and mode changes, including mode 7, which is refused. The comparison
    // follows each call, so a failure names the very call after which the driver's copy and the
    // decoder parted.
    const std::pair<bool, uint16_t> calls[] = {
        {true, 2},  {false, 6},      {false, 0},      {true, 3},  {false, 0x4001},
        {true, 1},  {false, 0x4000}, {false, 0x4001}, {false, 5}, {true, 2},
        {false, 4}, {false, 7},      {true, 1},       {false, 0}, {false, 3},
    };
    for (const auto& [input, value] : calls) {
        if (input)
            d->SelInput(d, value);
        else
            d->SelVideoMode(d, value);
        ASSERT_TRUE(decoderMatchesShadow(d)) << (input ? "input " : "mode ") << value;
    }
}

TEST(Board, PortBitFields) {
    Board b;
    DEV_T* d = b.dev();
    // Of the 0xFF only the single bit of the field may reach the port, which then holds 2. The
    // same field reads back as 1 because values are shifted down, while a field of three bits from
    // the lowest one reads 2.
    vcapWritePortBits(d, kPortControl, 2, 1, 0xFF);  // only the field's bit
    EXPECT_EQ(vcapBoard(d)->shadow[kPortControl], 2);
    EXPECT_EQ(b.sim().control(), 2);
    EXPECT_EQ(vcapReadPortBits(d, kPortControl, 2, 1), 1);
    EXPECT_EQ(vcapReadPortBits(d, kPortControl, 1, 3), 2);
    EXPECT_EQ(vcapReadPortBitsHard(d, kPortStatus, 4, 1), 1);  // idle
    vcapWritePortBits(d, kPortControl, 2, 1, 0);
    EXPECT_EQ(b.sim().control(), 0);
    // Writing this field must not start a grab as a side effect.
    EXPECT_FALSE(b.sim().grabbing());
}

TEST(Board, RegisterWords) {
    Board b;
    EXPECT_EQ(b->ReadRegisterWord(b.dev(), kPortStatus) & 4, 4);
    EXPECT_EQ(b->WriteRegisterWord(b.dev(), kPortColumnLow, 7), 7);
    // The column port counts pixel pairs, so column 7 on the even data port is pixel 14.
    b.sim().setWord(14, 0, 0x4242);
    b->WriteRegisterWord(b.dev(), kPortRowEven, 0);
    EXPECT_EQ(b->ReadRegisterWord(b.dev(), kPortEvenData), 0x4242);
    EXPECT_EQ(b->ErrorCode, 0);
}

TEST(Board, FramesFromPictureFiles) {
    Board probe;  // only for its temporary folder
    const auto& dir = probe.dir();
    std::filesystem::create_directory(dir.path() / "frames");
    // Two frames: a grey 16-bit PGM and a colour PPM, shown in name order.
    {
        std::ofstream f(dir.path() / "frames" / "a.pgm", std::ios::binary);
        f << "P5\n# comment\n4 2\n65535\n";
        // Eight samples of two bytes each. With a maximum of 65535, the value 0x8080 scales to
        // 128.
        for (int i = 0; i < 8; ++i) f.put(char(0x80)).put(char(0x80));
    }
    {
        std::ofstream f(dir.path() / "frames" / "b.ppm", std::ios::binary);
        f << "P6 2 1 255 ";
        // The explicit length is needed because the pixel data contains zero bytes, which would
        // otherwise end the string.
        f << std::string("\xFF\x00\x00\x00\x00\xFF", 6);
    }
    std::ofstream(dir.path() / "frames" / "c.ppm")
        << "P6 9999999 1 255 ";  // refused: scene instead
    std::ofstream(dir.path() / "frames" / "notes.txt") << "not a frame";
    Board b("SIMSOURCE " + (dir.path() / "frames").string() + "\n");
    ASSERT_EQ(b.openError(), 0);
    // The text file is left out, but the oversized c.ppm is still counted. It is turned down only
    // when its turn comes.
    ASSERT_EQ(b.sim().sourceFiles().size(), 3u);
    b->SelVideoMode(b.dev(), VCAP_MODE_COMPOSITE50);
    b->SingleSnap(b.dev(), 1);
    EXPECT_EQ(b.sim().word(0, 0), 0x8080);  // grey 128, neutral colour
    EXPECT_EQ(b.sim().word(3, 1), 0x8080);
    // 0x0080 is luminance 0 with neutral chroma 128.
    EXPECT_EQ(b.sim().word(4, 0), 0x0080);  // outside the picture: black
    EXPECT_EQ(b.sim().word(0, 2), 0x0080);
    b->SingleSnap(b.dev(), 1);
    // Red then blue: their own luminance, the pair's U and V.
    EXPECT_EQ(b.sim().word(0, 0), 77 << 8 | 171);
    EXPECT_EQ(b.sim().word(1, 0), 29 << 8 | 182);
    b->SingleSnap(b.dev(), 1);  // the broken file: the test scene
    EXPECT_GT(b.sim().word(10, 20) >> 8, 150);
    // The fourth grab shows the first file again, so the refused file has used up its place in the
    // cycle.
    b->SingleSnap(b.dev(), 1);  // round again
    EXPECT_EQ(b.sim().word(0, 0), 0x8080);
    EXPECT_EQ(b->ErrorCode, 0);
}

// Frame files are untrusted: a broken one is skipped (the scene is shown), never read past its end.
TEST(Board, BrokenFrameFilesFallBackToTheScene) {
    // Each entry fails at a different point: header cut short, too little data, or values out of
    // range. The 4 x 2 colour file needs 24 bytes and has 23. The entries with maximum 0 or 65536
    // carry enough samples, so only the maximum can be the reason to refuse them.
    const std::string broken[] = {
        "",
        "P5",
        "P5 4 2",
        "P5 4 2 255",
        "P5 4 2 255 abc",  // too few samples
        "P6 4 2 255 " + std::string(23, 'x'),
        "P5 0 2 255 ",
        "P5 4 2 0 " + std::string(8, 'x'),
        "P5 99999999999 2 255 ",
        "P5 -4 2 255 ",
        "P5 4 2 65536 " + std::string(16, 'x'),
        "P4 4 2 " + std::string(2, 'x'),  // bitmaps are not frames
        "P5 #no end of comment",
        std::string("P6\0\0\0", 5),
    };
    int i = 0;
    for (const std::string& content : broken) {
        SCOPED_TRACE(i);
        drivertest::TempDir dir;
        const std::string path = dir.write("frame" + std::to_string(i++) + ".pgm", content);
        // SIMSOURCE here names a single file, whereas the test before passed a folder.
        Board b("SIMSOURCE " + path + "\n");
        ASSERT_EQ(b.openError(), 0);
        b->SelVideoMode(b.dev(), VCAP_MODE_GREY50);
        b->SingleSnap(b.dev(), 1);
        // A refused file doesn't fail the grab: a frame is still counted, and its content comes
        // from the built-in scene.
        EXPECT_EQ(b.sim().framesGrabbed(), 1u);
        EXPECT_GT(b.sim().word(10, 20) >> 8, 150);  // the scene's white bar
    }
}
