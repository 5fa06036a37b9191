/*
 * Checks the picture bar from its geometry to its contents, and the system figures shown in the
 * info texts. layoutPictureBar() turns a window size into a slot count, which setSlotCount()
 * passes to the PictureBarStore. The store keeps packed pictures within a byte budget and maps
 * slots to entries through the first one shown, so callers go from slot to entryInSlot() to
 * takeOut(). The system tests use fixed texts for parsing and formatting, then compare live values
 * with the running machine, which needs /proc/meminfo and df.
 */
#include "core/shell/picture_bar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "core/document/clipboard_dib.h"
#include "core/shell/system_info.h"

using namespace vistarel;
using namespace vistarel::shell;
using document::Picture;
using document::PictureType;

namespace {

// A grey picture whose first pixel tells which one it is.
Picture numbered(int n, uint32_t w = 8, uint32_t h = 6) {
    Picture p;
    // EXPECT is used because an ASSERT macro returns without a value and does not compile in a
    // function that returns a Picture.
    EXPECT_TRUE(document::newPicture(p, PictureType::Grey, w, h));
    p.pictureRow(0)[0] = static_cast<uint8_t>(n);
    p.pictureModified = false;
    return p;
}

// 1 GiB, far above what twenty of these small pictures need, so that tests using it meet the count
// limit and not the budget.
constexpr uint64_t kPlenty = uint64_t{1} << 30;

// A store with `count` numbered pictures stored into a bar of `slots` slots.
PictureBarStore filled(int count, int slots) {
    // The slot count has to be set before storing, because store() scrolls the row to bring the
    // newest picture into the last slot. Numbering starts at 1 while entries count from 0, so "P1"
    // is entry 0.
    PictureBarStore s(kPlenty);
    s.setSlotCount(slots);
    for (int i = 1; i <= count; ++i)
        EXPECT_EQ(s.store(numbered(i), "P" + std::to_string(i), false), BarResult::Done);
    return s;
}

std::vector<std::string> shownNames(const PictureBarStore& s) {
    std::vector<std::string> out;
    for (int k = 0; k < s.slotCount(); ++k) {
        // A negative entry number marks an empty slot, shown here as "-", so a test can compare a
        // whole row at once.
        const int n = s.entryInSlot(k);
        out.push_back(n < 0 ? "-" : s.entry(n).name);
    }
    return out;
}

}  // namespace

// The narrowest bar with a slot is 238 pixels wide. Each further slot takes 59, so the twentieth
// fits at 238 + 19 * 59 = 1359, and wider bars gain none. Rectangles past the slot count must have
// width 0.
TEST(PictureBarLayout, SlotsFitTheWidthAndStopAtTwenty) {
    const struct {
        int width, slots;
    } cases[] = {{600, 7}, {238, 1},   {237, 0},   {100, 0},  {0, 0},
                 {-50, 0}, {1359, 20}, {1440, 20}, {4000, 20}};
    for (const auto& c : cases) {
        const BarLayout l = layoutPictureBar(c.width, 700);
        EXPECT_EQ(l.slotCount, c.slots) << c.width;
        for (int k = l.slotCount; k < kBarCapacity; ++k) EXPECT_EQ(l.slotRects[k].width, 0);
    }
    const BarLayout l = layoutPictureBar(600, 400);
    // Seven slots start at 600 - 29 - 413 = 158 and end at 571, where the right arrow begins. The
    // left arrow sits at 158 - 29 = 129.
    EXPECT_EQ(l.slotRects[0].x, 600 - 29 - 59 * 7);
    EXPECT_EQ(l.slotRects[6].x + 59, 600 - 29);  // ends half a slot before the right edge
    EXPECT_EQ(l.slotRects[3].y, 400 - 59);
    EXPECT_EQ(l.leftArrow.x, l.slotRects[0].x - 29);
    EXPECT_EQ(l.rightArrow.x, 600 - 29);
    // A bar too narrow for any slot puts its arrow at -100, outside the visible area.
    EXPECT_EQ(layoutPictureBar(200, 400).leftArrow.x, -100);
}

TEST(PictureBarStore, StoresTwentyAndRefusesTheTwentyFirst) {
    PictureBarStore s = filled(20, 7);
    EXPECT_EQ(s.firstShown(), 13);  // the newest shows in the last slot
    const uint64_t used = s.usedBytes();
    // The budget still has room, so this refusal comes from the limit of twenty, though it is
    // reported as OutOfMemory as well. The used bytes must not move.
    EXPECT_EQ(s.store(numbered(21), "P21", false), BarResult::OutOfMemory);
    EXPECT_EQ(s.storedCount(), 20);
    EXPECT_EQ(s.usedBytes(), used);
    // The store is full here, yet the answer is NoPicture: the empty picture is recognised before
    // the limit is looked at.
    EXPECT_EQ(s.store(Picture{}, "none", false), BarResult::NoPicture);
}

TEST(PictureBarStore, TakingThreeOutOfFiveMovesTheRestDown) {
    PictureBarStore s = filled(5, 7);
    Picture current = numbered(99);
    std::string name;
    // Entry 2 is the third picture. takeOut() overwrites the current picture and does not put it
    // into the store: number 99 is gone afterwards, so a caller who wants to keep it must store it
    // first.
    ASSERT_EQ(s.takeOut(2, current, name), BarResult::Done);
    EXPECT_EQ(name, "P3");
    EXPECT_EQ(current.pictureRow(0)[0], 3);
    EXPECT_EQ(current.pictureType, PictureType::Grey);
    EXPECT_EQ(shownNames(s), (std::vector<std::string>{"P1", "P2", "P4", "P5", "-", "-", "-"}));
    // Four pictures remain as entries 0 to 3, so 4 is past the end and the current picture stays
    // untouched.
    EXPECT_EQ(s.takeOut(4, current, name), BarResult::NotStored);
    EXPECT_EQ(current.pictureRow(0)[0], 3);
}

TEST(PictureBarStore, ArrowsScrollWithinTheStore) {
    PictureBarStore s = filled(10, 7);
    // Storing ten left the row at entry 3. Setting the slot count moves it back to 0 even when the
    // number is unchanged. From there 10 - 7 = 3 steps to the right are possible.
    s.setSlotCount(7);  // a new layout starts the row at picture 1
    EXPECT_FALSE(s.scrollLeft());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(s.scrollRight());
    EXPECT_FALSE(s.scrollRight());
    EXPECT_EQ(shownNames(s).front(), "P4");
    EXPECT_EQ(shownNames(s).back(), "P10");
    EXPECT_TRUE(s.scrollLeft());
    EXPECT_EQ(s.firstShown(), 2);
}

TEST(PictureBarStore, EverySlotFollowsTheFirstShownAfterAResize) {
    // Stored into a narrow bar, then the window is widened and narrowed again: the slot a
    // click lands on always holds the picture it shows.
    PictureBarStore s = filled(12, 3);
    EXPECT_EQ(shownNames(s), (std::vector<std::string>{"P10", "P11", "P12"}));
    // Twenty slots for twelve pictures: the row restarts at P1, slot 7 shows P8 and slot 12 is the
    // first empty one.
    s.setSlotCount(layoutPictureBar(1440, 700).slotCount);
    EXPECT_EQ(s.slotCount(), 20);
    EXPECT_EQ(shownNames(s)[7], "P8");
    EXPECT_EQ(shownNames(s)[12], "-");
    Picture current;
    std::string name;
    ASSERT_EQ(s.takeOut(s.entryInSlot(7), current, name), BarResult::Done);
    EXPECT_EQ(name, "P8");
    EXPECT_EQ(current.pictureRow(0)[0], 8);
    s.setSlotCount(4);
    // Eleven pictures in four slots allow 11 - 4 = 7 steps; the remaining three calls must leave
    // the row where it is.
    for (int i = 0; i < 10; ++i) s.scrollRight();
    EXPECT_EQ(shownNames(s), (std::vector<std::string>{"P9", "P10", "P11", "P12"}));
    // Taking the last one out keeps the row full instead of showing an empty slot.
    ASSERT_EQ(s.takeOut(s.entryInSlot(3), current, name), BarResult::Done);
    // Ten pictures are left, so the first shown drops from entry 7 to 10 - 4 = 6, which is P7
    // because P8 was taken out earlier.
    EXPECT_EQ(shownNames(s), (std::vector<std::string>{"P7", "P9", "P10", "P11"}));
}

TEST(PictureBarStore, OverBudgetChangesNothing) {
    // 40 bytes of header, 256 palette entries of 4 bytes and 6 rows of 8 bytes make 1112. Rows of
    // 8 bytes need no padding to a multiple of four.
    const uint64_t one = 40 + 1024 + 8 * 6;  // packed 8x6 grey picture
    // Room for two packed pictures and 10 spare bytes, too few for even the 48 pixel bytes of an
    // unpacked one.
    PictureBarStore s(2 * one + 10);
    s.setSlotCount(7);
    ASSERT_EQ(s.store(numbered(1), "P1", false), BarResult::Done);
    EXPECT_EQ(s.usedBytes(), one);
    // Storing over the budget.
    EXPECT_EQ(s.store(numbered(2, 64, 64), "big", false), BarResult::OutOfMemory);
    EXPECT_EQ(s.storedCount(), 1);
    // This fits only if the refused picture above left nothing counted against the budget.
    ASSERT_EQ(s.store(numbered(2), "P2", false), BarResult::Done);
    // Taking out needs room for the unpacked picture beside the store: refused, both kept.
    Picture current = numbered(77);
    std::string name = "current";
    EXPECT_EQ(s.takeOut(0, current, name), BarResult::OutOfMemory);
    EXPECT_EQ(current.pictureRow(0)[0], 77);
    EXPECT_EQ(name, "current");
    EXPECT_EQ(s.storedCount(), 2);
    EXPECT_EQ(s.entry(0).name, "P1");
}

TEST(PictureBarStore, KeepsTypeModifiedFlagAndPath) {
    PictureBarStore s(kPlenty);
    s.setSlotCount(7);
    // A palette picture with a grey-ramp palette would unpack as grey.
    Picture pal;
    ASSERT_TRUE(document::newPicture(pal, PictureType::Palette, 4, 4));
    // Entry i gets the grey value i, so the palette alone cannot tell this picture from a grey
    // one. The type has to be stored beside the packed data.
    for (int i = 0; i < 256; ++i) pal.setPaletteEntry(i, i, i, i);
    pal.currentPath = "/pictures/ramp.tif";
    ASSERT_EQ(s.store(pal, "RAMP.TIF", true), BarResult::Done);
    Picture current;
    std::string name;
    ASSERT_EQ(s.takeOut(0, current, name), BarResult::Done);
    EXPECT_EQ(current.pictureType, PictureType::Palette);
    // Photometric 3 is the TIFF value for palette colour, so the descriptor has to agree with the
    // restored type.
    EXPECT_EQ(current.descriptor.photometric, 3);
    EXPECT_TRUE(current.pictureModified);
    EXPECT_EQ(current.currentPath, "/pictures/ramp.tif");
    EXPECT_FALSE(current.undoValid);
}

TEST(PictureBarThumbnail, ScalesNearestAndKeepsTheAspect) {
    Picture p;
    ASSERT_TRUE(document::newPicture(p, PictureType::TrueColour, 112, 20));
    p.pictureRow(0)[0] = 10;              // blue of the top-left pixel
    // Pixels are stored as blue, green, red. The scale is 112 / 56 = 2, so thumbnail column 55 and
    // row 9 sample column 110 and row 18.
    p.pictureRow(18)[3 * 110 + 2] = 200;  // red of the pixel the last sampled one shows
    const Thumbnail t = makeThumbnail(p, kThumbWidth, kThumbHeight);
    ASSERT_EQ(t.width, 56);
    ASSERT_EQ(t.height, 41);
    EXPECT_EQ(t.pixels[0] & 0xFF, 10u);
    // The width fills 56 pixels at half scale: 10 rows of picture, transparent below.
    EXPECT_EQ((t.pixels[9 * 56 + 55] >> 16) & 0xFF, 200u);
    // 20 rows at half scale fill thumbnail rows 0 to 9, so row 10 is the first transparent one.
    EXPECT_EQ(t.pixels[10 * 56], 0u);
    EXPECT_TRUE(makeThumbnail(p, 0, 41).pixels.empty());
    EXPECT_TRUE(makeThumbnail(Picture{}, 56, 41).pixels.empty());
}

TEST(SystemInfo, MeminfoAndMountPoints) {
    const std::string meminfo = "MemTotal:       16318480 kB\nMemAvailable:    9000 kB\nBad: x\n";
    EXPECT_EQ(meminfoField(meminfo, "MemAvailable"), 9000u * 1024);
    EXPECT_EQ(meminfoField(meminfo, "MemTotal"), 16318480ull * 1024);
    EXPECT_FALSE(meminfoField(meminfo, "Bad"));
    // A field name must match whole: "Mem" is merely the start of two names.
    EXPECT_FALSE(meminfoField(meminfo, "Mem"));
    const std::string mounts =
        "/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 /home ext4 rw 0 0\n"
        "/dev/sdc1 /home/ann/My\\040Pictures vfat rw 0 0\n";
    EXPECT_EQ(mountPointOf("/home/ann/x", mounts), "/home");
    // A mount point counts only at a path boundary, so "/home" does not hold "/homework". Among
    // those that fit, the longest wins.
    EXPECT_EQ(mountPointOf("/homework", mounts), "/");
    // The mount table writes a space as the octal escape \040, which must be decoded before
    // comparing with a real path.
    EXPECT_EQ(mountPointOf("/home/ann/My Pictures/a", mounts), "/home/ann/My Pictures");
    const auto space = diskSpaceOf(".");
    ASSERT_TRUE(space);
    EXPECT_FALSE(space->mountPoint.empty());
    EXPECT_TRUE(readMeminfo("MemAvailable"));
}

TEST(SystemInfo, InfoTexts) {
    InfoInputs in;
    in.objectCount = 3;
    // The extra 1023 bytes show that sizes are rounded down to whole kilobytes.
    in.freeDiskBytes = 2048 * 1024 + 1023;
    in.mountPoint = "/home";
    in.freeMemoryBytes = 4096;
    InfoTexts t = infoTexts(in);
    EXPECT_EQ(t.size, "-");
    EXPECT_EQ(t.memory, "-");
    EXPECT_EQ(t.type, "-");
    EXPECT_EQ(t.resolution, "-");
    EXPECT_EQ(t.objects, "3");
    EXPECT_EQ(t.disk, "2048 kByte -> /home");
    EXPECT_EQ(t.freeMemory, "4 kByte");
    in.hasPicture = true;
    in.width = 640;
    in.height = 480;
    in.imageBytes = 640 * 480;
    // 11811 pixels per metre times 0.0254 is 299.9994 dpi, so the text needs rounding; cutting off
    // would show 299.
    in.xPixelsPerMetre = in.yPixelsPerMetre = 11811;
    in.typeName = "8-Bit Graustufenbild";
    t = infoTexts(in);
    EXPECT_EQ(t.size, "640 x 480 Pixel");
    EXPECT_EQ(t.memory, "300 kByte");
    EXPECT_EQ(t.resolution, "300 x 300 dpi");
    EXPECT_EQ(t.type, "8-Bit Graustufenbild");
}

TEST(SystemInfo, DiskSpaceAgreesWithDf) {
    // df -kP: "Filesystem 1024-blocks Used Available Capacity Mounted-on", one line for ".".
    FILE* df = popen("df -kP . 2>/dev/null", "r");
    ASSERT_TRUE(df);
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, df)) out += buf;
    // The output is read to its end before closing, and a status of 0 confirms that df ran and
    // succeeded.
    ASSERT_EQ(pclose(df), 0);
    std::istringstream lines(out);
    std::string header, line;
    std::getline(lines, header);
    std::getline(lines, line);
    std::istringstream fields(line);
    std::string device, blocks, used, capacity, mount;
    uint64_t availableKb = 0;
    fields >> device >> blocks >> used >> availableKb >> capacity;
    // The mount point is the last field and may contain spaces, so the rest of the line is taken
    // instead of one word.
    std::getline(fields >> std::ws, mount);
    const auto space = diskSpaceOf(".");
    ASSERT_TRUE(space);
    EXPECT_EQ(space->mountPoint, mount);
    // Other programs write meanwhile: within 64 MB.
    const int64_t diff =
        static_cast<int64_t>(space->freeBytes / 1024) - static_cast<int64_t>(availableKb);
    // Either figure may be the larger, so both are made signed before subtracting; an unsigned
    // difference would wrap to a huge number. The limit is 65536 kB.
    EXPECT_LT(std::llabs(diff), 65536) << space->freeBytes / 1024 << " vs " << availableKb;
    const auto mem = readMeminfo("MemAvailable");
    ASSERT_TRUE(mem);
    EXPECT_GT(*mem, 0u);
}
