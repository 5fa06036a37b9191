// Picture-part files: the layout we write, what libtiff's tifftopnm makes of it, reading
// parts back (with the canvas scrolled), and hostile files the part reader must refuse.
#include "core/formats/picture_part.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "../../../fuzz/picture_part_fuzz_check.h"
#include "core/common/bytes.h"
#include "core/common/endian.h"
#include "core/common/file_io.h"
#include "core/common/messages.h"
#include "tiff_fixtures.h"

using namespace vistarel;
using document::Picture;
using document::PictureType;
using formats::PicturePart;

namespace {

// Checks picture parts: the masked area of a picture, stored as a TIFF with a second directory for
// the mask and with drawing objects if there are some. The helpers set a mask, code the part into
// memory, and read it back or pick single fields from its bytes. Writer tests compare those bytes
// with fixed offsets; reader tests look at the resulting PicturePart, whose outline comes from
// stored objects or a rectangle. A mask must be set before writing, and its columns widen to whole
// bytes. The referee test needs tifftopnm at this path.
const char* const kTiffToPnm = "/usr/bin/tifftopnm";

// Leaves a mask that exists but selects nothing: maskState is 1 and the bits are 0. The fill
// covers the bytes maskBits already has and allocates none.
void clearMask(Picture& p) {
    std::fill(p.maskBits.begin(), p.maskBits.end(), 0);
    p.maskState = 1;
}

// Sets the mask over columns x0..x1 and picture rows y0..y1 (from the top).
void maskRect(Picture& p, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
    // Both ends of each range are included, and bits are ORed in, so several rectangles add up to
    // one mask. The leftmost column is the highest bit: column 17 is byte 2, bit 0x80 >> 1 = 0x40.
    // Nothing is clipped, so the coordinates must lie inside the picture.
    for (uint32_t y = y0; y <= y1; ++y)
        for (uint32_t x = x0; x <= x1; ++x)
            p.maskRow(y)[x >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7));
    p.maskState = 1;
}

// A refusal is recorded as a failure but does not stop the caller, which then gets whatever out
// holds.
std::vector<uint8_t> writePart(const Picture& p, const vector::Drawing& d) {
    common::Progress progress;
    vistarel::common::ByteBlock out;
    EXPECT_EQ(formats::writePicturePart(p, d, out, progress), common::Outcome::done());
    return {out.begin(), out.end()};
}

common::Outcome readPart(std::span<const uint8_t> file, PicturePart& out, int sx = 0, int sy = 0) {
    common::Progress progress;
    formats::PartReadOptions o;
    o.scrollX = sx;
    o.scrollY = sy;
    return formats::readPicturePart(file, out, progress, o);
}

// Offsets count from the start of the file, and the whole value must lie inside it.
uint16_t u16(const std::vector<uint8_t>& f, size_t at) { return common::getLE16(&f[at]); }
uint32_t u32(const std::vector<uint8_t>& f, size_t at) { return common::getLE32(&f[at]); }

// The value field of a tag in the directory at dir.
uint32_t field(const std::vector<uint8_t>& f, size_t dir, uint16_t tag) {
    // A directory is a 2-byte count and then 12-byte entries, each with its value at byte 8. For
    // the directory at 8, entry 0 starts at 10 and its value at 18. The result is the raw field:
    // the value itself if it fits in 4 bytes, otherwise its offset.
    for (uint16_t i = 0; i < u16(f, dir); ++i)
        if (u16(f, dir + 2 + 12 * i) == tag) return u32(f, dir + 2 + 12 * i + 8);
    // The test goes on with 0 as the value, so later checks may fail as a consequence.
    ADD_FAILURE() << "tag " << tag << " missing";
    return 0;
}

}  // namespace

// The offsets follow from the sizes: 2 + 12 * 12 + 4 bytes from 8 end at 158, the mask directory
// reaches 248, two 8-byte resolutions 264, and the name with its zero 273. Three 208-byte objects
// then put the pixels at 897. One more tag or a longer name moves everything behind it.
TEST(PicturePartWriter, LaysOutTheFileAsDocumented) {
    // Grey, mask over columns 3..17 and picture rows 10..19, three objects.
    Picture p = tifftest::testPicture(PictureType::Grey, 40, 30);
    clearMask(p);
    maskRect(p, 3, 17, 10, 19);
    formats::PartBox box;
    ASSERT_TRUE(formats::partBoundingBox(p, box));
    // Columns 3..17 widen to 0..23, whole mask bytes; rows stay 10..19.
    EXPECT_EQ(box.xMin, 0u);
    EXPECT_EQ(box.width(), 24u);
    EXPECT_EQ(box.height(), 10u);

    vector::Drawing d;
    for (const auto& o : tifftest::testObjects(3)) d.appendObject(o);
    const auto before = d.objects;
    const auto f = writePart(p, d);
    EXPECT_EQ(u16(f, 8), 12u);  // entries
    // The link to the next directory sits behind the 12 entries, at 10 + 144 = 154.
    EXPECT_EQ(u32(f, 10 + 12 * 12), 158u);
    EXPECT_EQ(field(f, 8, 282), 248u);
    EXPECT_EQ(field(f, 8, 283), 256u);
    EXPECT_EQ(field(f, 8, 305), 264u);
    EXPECT_EQ(field(f, 8, 32700), 273u);
    EXPECT_EQ(field(f, 8, 273), 897u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[264])), "Vistarel");
    EXPECT_EQ(field(f, 158, 273), 897u + 240u);  // the mask rows behind the pixel rows
    EXPECT_EQ(f.size(), 897u + 240u + 30u);
    // Pixel rows top first: part row 0 is picture row 10.
    for (uint32_t y = 0; y < 10; ++y)
        EXPECT_EQ(std::memcmp(&f[897 + 24 * y], p.pictureRow(10 + y), 24), 0) << y;
    // Mask rows: columns 3..17 of 24.
    EXPECT_EQ(f[1137], 0x1F);
    // The three mask bytes hold columns 3..7, 8..15 and 16..17, hence 0x1F, 0xFF and 0xC0.
    EXPECT_EQ(f[1138], 0xFF);
    EXPECT_EQ(f[1139], 0xC0);
    // Objects moved into the part's frame (left 0, top 10), unselected; the drawing stays.
    const auto o = vector::decodeObject(&f[273 + 208]);
    EXPECT_FLOAT_EQ(o.points[1].y, before[1].points[1].y - 10);
    EXPECT_EQ(o.selected, 0);
    EXPECT_EQ(d.objects.size(), 3u);
    // This object is selected in the drawing, so the 0 above shows that the writer clears the mark
    // in the stored copy.
    EXPECT_EQ(d.objects[1].selected, 1);
}

TEST(PicturePartWriter, PaletteAndTrueColourLayouts) {
    Picture pal = tifftest::testPicture(PictureType::Palette, 20, 5);
    clearMask(pal);
    maskRect(pal, 0, 0, 0, 0);
    vector::Drawing empty;
    const auto f = writePart(pal, empty);
    // No objects: tag 32700 is left out, as in picture files.
    EXPECT_EQ(u16(f, 8), 12u);
    const uint32_t map = field(f, 8, 320);
    // Reds come first, then greens, 256 values of 16 bits each, so a channel takes 512 bytes.
    // Times 257 repeats the byte in both halves and maps 255 to 65535.
    EXPECT_EQ(u16(f, map + 2 * 5), pal.paletteEntry(5).red * 257);
    EXPECT_EQ(u16(f, map + 512 + 2 * 5), pal.paletteEntry(5).green * 257);

    // True colour, 13 pixels wide: the part runs to column 15, past the picture.
    Picture tc = tifftest::testPicture(PictureType::TrueColour, 13, 4);
    clearMask(tc);
    maskRect(tc, 12, 12, 3, 3);
    const auto copy = tc.pixels;
    const auto g = writePart(tc, empty);
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), tc.pixels.begin()));  // not left swapped
    const uint32_t rows = field(g, 8, 273);
    // Picture column 12 is part column 4, hence byte 4 * 3. The picture keeps blue first, so its
    // red is at + 2.
    EXPECT_EQ(g[rows + 4 * 3 + 0], tc.pictureRow(3)[12 * 3 + 2]);  // red first
    // Part columns 5..7, bytes 15..23, are picture columns 13..15, which do not exist and are
    // filled with zeros.
    for (int i = 15; i < 24; ++i) EXPECT_EQ(g[rows + i], 0) << i;
    // The part's single row takes 24 bytes, so the mask follows at once; part column 4 is 0x80 >>
    // 4 = 0x08.
    EXPECT_EQ(g[rows + 24], 0x08);  // mask: column 12 only, none past the picture
}

// Two cases: the picture just as testPicture returns it, and a mask that is there but has no bit
// set.
TEST(PicturePartWriter, RefusesWithoutMaskPixels) {
    Picture p = tifftest::testPicture(PictureType::Grey, 16, 16);
    vector::Drawing d;
    common::Progress progress;
    vistarel::common::ByteBlock out;
    const auto noMask = formats::writePicturePart(p, d, out, progress);
    EXPECT_EQ(noMask.message(), msg::kSaveFailed);
    clearMask(p);
    EXPECT_EQ(formats::writePicturePart(p, d, out, progress).reason(),
              common::Reason::NotPossibleForPicture);
}

// A successful save moves the drawing into the part; clearing it any earlier would lose the
// objects when the write fails. The calls share p and d, so the last one stores what the two
// failures had to leave alone.
TEST(PicturePartSave, ClearsTheDrawingOnlyAfterTheFileIsWritten) {
    tifftest::TempDir t;
    Picture p = tifftest::testPicture(PictureType::Grey, 16, 16);
    clearMask(p);
    maskRect(p, 2, 5, 2, 5);
    vector::Drawing d;
    for (const auto& o : tifftest::testObjects(2)) d.appendObject(o);
    d.drawingModified = p.drawingModified = true;
    common::Progress progress;
    // Another extension: nothing created, the drawing kept.
    auto r = formats::savePicturePart(t.path("part.png"), p, d, progress);
    EXPECT_EQ(r.message(), msg::kFormatNotOffered);
    EXPECT_FALSE(common::fileExists(t.path("part.png")));
    // A folder that does not exist: the write fails, the drawing stays.
    r = formats::savePicturePart(t.path("none/part.TIF"), p, d, progress);
    EXPECT_EQ(r.message(), msg::kSaveFailed);
    EXPECT_EQ(d.objects.size(), 2u);
    // Written: the drawing went into the part.
    ASSERT_EQ(formats::savePicturePart(t.path("part.tif"), p, d, progress),
              common::Outcome::done());
    EXPECT_TRUE(d.objects.empty());
    EXPECT_FALSE(d.drawingModified);
    EXPECT_FALSE(p.drawingModified);
    // Columns 2..5 widen to 0..7: four pixel rows of 8 bytes and four mask bytes behind two
    // objects.
    EXPECT_EQ(tifftest::readFile(t.path("part.tif")).size(), 273u + 208 * 2 + 8 * 4 + 4);
}

// With a mask in the file the stored objects become the outline, and none go to drawingObjects.
TEST(PicturePartReader, ReadsBackWhatWasWrittenWithTheCanvasScrolled) {
    for (auto type : {PictureType::BlackWhite, PictureType::Grey, PictureType::TrueColour}) {
        SCOPED_TRACE(static_cast<int>(type));
        Picture p = tifftest::testPicture(type, 50, 40);
        clearMask(p);
        maskRect(p, 9, 30, 5, 20);  // columns 8..31 of the part
        // This lone pixel stretches the part to rows 5..25 with unmasked rows between, so taking
        // the whole box as selected would show up in the bit comparison.
        maskRect(p, 20, 20, 25, 25);
        vector::Drawing d;
        for (const auto& o : tifftest::testObjects(3)) d.appendObject(o);
        const auto f = writePart(p, d);
        PicturePart part;
        ASSERT_EQ(readPart(f, part, 100, 50), common::Outcome::done());
        const Picture& q = part.image;
        ASSERT_EQ(q.pictureType, type);
        ASSERT_EQ(q.width(), 24u);
        ASSERT_EQ(q.height(), 21u);
        ASSERT_TRUE(part.hasMask());
        const size_t bytes =
            type == PictureType::BlackWhite ? 3 : 24 * (type == PictureType::Grey ? 1 : 3);
        // Byte offset of picture column 8: 1 for black and white, 8 * 24 / 24 = 8 for grey, 8 * 72
        // / 24 = 24 for true colour.
        const size_t first = type == PictureType::BlackWhite ? 1 : 8 * bytes / 24;
        for (uint32_t y = 0; y < 21; ++y) {
            EXPECT_EQ(std::memcmp(q.pictureRow(y), p.pictureRow(5 + y) + first, bytes), 0) << y;
            for (uint32_t x = 0; x < 24; ++x)
                EXPECT_EQ(q.maskBit(x, y), p.maskBit(8 + x, 5 + y)) << x << "," << y;
        }
        // The outline: the stored objects, moved by (-8, -5) into the part, then by the scroll.
        ASSERT_EQ(part.outline.size(), 3u);
        EXPECT_FLOAT_EQ(part.outline[1].points[2].x, d.objects[1].points[2].x - 8 + 100);
        EXPECT_FLOAT_EQ(part.outline[1].points[2].y, d.objects[1].points[2].y - 5 + 50);
        EXPECT_TRUE(part.drawingObjects.empty());
    }
}

TEST(PicturePartReader, PlainTiffGetsARectangleAndItsObjectsJoinTheDrawing) {
    tifftest::TiffBuilder b;
    const uint32_t rows = b.blob(std::vector<uint8_t>(6 * 4, 7));
    std::vector<uint8_t> rec(208);
    vector::encodeObject(tifftest::testObjects(1)[0], rec.data());
    const uint32_t objects = b.blob(rec);
    b.addShort(256, 6);
    b.addShort(257, 4);
    b.addShort(258, 8);
    b.addShort(262, 1);
    b.addLong(273, rows);
    // The count of this tag is in records, not bytes: 1 means one 208-byte object.
    b.addRaw(32700, 3, 1, objects);
    // A second page of another size is no mask of this part.
    b.nextDirectory();
    // Without tag 258 a pixel has one bit, so 80 columns take 10 bytes and the 10 rows are
    // complete. The page differs from a usable mask in its size, 80 by 10 against 6 by 4.
    const uint32_t other = b.blob(std::vector<uint8_t>(100, 0xFF));
    b.addShort(256, 80);
    b.addShort(257, 10);
    b.addLong(273, other);
    const auto f = b.finish();
    PicturePart part;
    ASSERT_EQ(readPart(f, part, 10, 20), common::Outcome::done());
    EXPECT_FALSE(part.hasMask());
    ASSERT_EQ(part.outline.size(), 1u);
    const auto& r = part.outline[0];
    EXPECT_EQ(r.kind, static_cast<int16_t>(vector::ObjectKind::Rectangle));
    // The rectangle is held as centre and half extents: 6 by 4 pixels give (3, 2), and adding the
    // scroll (10, 20) gives the centre (13, 22).
    EXPECT_FLOAT_EQ(r.points[0].x, 13.0f);
    EXPECT_FLOAT_EQ(r.points[0].y, 22.0f);
    EXPECT_FLOAT_EQ(r.points[1].x, 3.0f);
    EXPECT_FLOAT_EQ(r.points[1].y, 2.0f);
    EXPECT_EQ(r.prevLink, -1);
    EXPECT_EQ(part.drawingObjects.size(), 1u);
}

// A refused file must leave the part empty, so that a caller cannot pick up a half-read picture.
TEST(PicturePartReader, RefusesHostileFiles) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* message;
    };
    const std::vector<uint8_t> rows(64, 0x5A);
    tifftest::TiffBuilder noStrips;
    noStrips.addShort(256, 4);
    noStrips.addShort(257, 4);
    noStrips.addShort(258, 8);
    tifftest::TiffBuilder planar;
    const uint32_t at = planar.blob(rows);
    // 4 by 4 pixels of three samples need 48 of the 64 bytes, so the strip is long enough and the
    // separate planes of tag 284 are what is refused.
    planar.addShort(256, 4);
    planar.addShort(257, 4);
    planar.add(258, 3, {8, 8, 8});
    planar.addShort(262, 2);
    planar.addLong(273, at);
    planar.addShort(277, 3);
    planar.addShort(284, 2);
    // In the short strip case 64 by 64 grey pixels would need 4096 bytes, and 64 are there.
    const Case cases[] = {
        {"2-bit grey", tifftest::simpleTiff(false, 8, 4, 1, 2, 1, rows), msg::kCannotRead},
        {"4-bit", tifftest::simpleTiff(false, 8, 4, 1, 4, 3, rows), msg::kFourBitPart},
        {"planar", planar.finish(), msg::kPlanarConfig},
        {"no strip offsets", noStrips.finish(), msg::kCannotRead},
        {"compression 7", tifftest::simpleTiff(false, 8, 4, 1, 8, 1, rows, 7), msg::kCannotRead},
        {"zero width", tifftest::simpleTiff(false, 0, 4, 1, 8, 1, rows), msg::kCannotRead},
        {"two samples", tifftest::simpleTiff(false, 4, 4, 2, 8, 1, rows), msg::kCannotRead},
        {"short strip", tifftest::simpleTiff(false, 64, 64, 1, 8, 1, rows), msg::kCannotRead},
        {"not tiff", std::vector<uint8_t>(40, 'x'), msg::kCannotRead},
    };
    for (const auto& c : cases) {
        PicturePart part;
        const auto r = readPart(c.file, part);
        EXPECT_TRUE(r.isRefused()) << c.what;
        EXPECT_EQ(r.message(), c.message) << c.what;
        EXPECT_FALSE(part.image.hasPicture) << c.what;
        EXPECT_TRUE(part.outline.empty()) << c.what;
    }
}

// A bad object count costs the objects, not the picture: the read still ends with done. 2001
// records would take 416208 bytes, far more than the file has.
TEST(PicturePartReader, TooManyStoredObjectsAreLeftOut) {
    Picture p = tifftest::testPicture(PictureType::Grey, 16, 8);
    clearMask(p);
    maskRect(p, 0, 7, 0, 3);
    vector::Drawing d;
    for (const auto& o : tifftest::testObjects(4)) d.appendObject(o);
    auto f = writePart(p, d);
    // The count says 2001 records.
    for (uint16_t i = 0; i < u16(f, 8); ++i)
        if (u16(f, 10 + 12 * i) == 32700) common::putLE32(&f[10 + 12 * i + 4], 2001);
    PicturePart part;
    ASSERT_EQ(readPart(f, part), common::Outcome::done());
    ASSERT_EQ(part.outline.size(), 1u);  // the rectangle stands in
    EXPECT_EQ(part.outline[0].kind, static_cast<int16_t>(vector::ObjectKind::Rectangle));
}

// The refusal leaves the part unfilled, and the same part then takes the file when the expected
// type matches.
TEST(PicturePartReader, OpenRefusesAnotherPictureType) {
    tifftest::TempDir t;
    Picture p = tifftest::testPicture(PictureType::Grey, 16, 8);
    clearMask(p);
    maskRect(p, 0, 7, 0, 3);
    const auto f = writePart(p, vector::Drawing{});
    tifftest::writeFile(t.path("p.TIF"), f);
    PicturePart part;
    common::Progress progress;
    const auto r =
        formats::openPicturePart(t.path("p.TIF"), PictureType::TrueColour, part, progress, {});
    EXPECT_EQ(r.message(), msg::kPartIncompatible);
    EXPECT_FALSE(part.image.hasPicture);
    EXPECT_EQ(formats::openPicturePart(t.path("p.TIF"), PictureType::Grey, part, progress, {}),
              common::Outcome::done());
}

// Our writer and reader could share a mistake and still agree, so another program's reading of the
// same file is compared pixel by pixel.
TEST(PicturePartReferee, TifftopnmReadsOurParts) {
    if (tifftest::run(std::string("test -x ") + kTiffToPnm) != 0) GTEST_SKIP() << "no tifftopnm";
    tifftest::TempDir t;
    for (auto type : {PictureType::BlackWhite, PictureType::Grey, PictureType::Palette,
                      PictureType::TrueColour}) {
        SCOPED_TRACE(static_cast<int>(type));
        Picture p = tifftest::testPicture(type, 37, 23);
        clearMask(p);
        maskRect(p, 5, 36, 2, 20);  // the part runs to column 39, past the picture
        vector::Drawing d;
        for (const auto& o : tifftest::testObjects(2)) d.appendObject(o);
        const auto f = writePart(p, d);
        tifftest::writeFile(t.path("part.tif"), f);
        const std::string out = t.path("part.pnm");
        ASSERT_EQ(tifftest::run(std::string(kTiffToPnm) + " '" + t.path("part.tif") + "' > '" +
                                out + "' 2>/dev/null"),
                  0);
        // Our reader's pixels against tifftopnm's: header, then the samples.
        const auto pnm = tifftest::readFile(out);
        PicturePart part;
        ASSERT_EQ(readPart(f, part), common::Outcome::done());
        const Picture& q = part.image;
        // The header: magic, width, height (and maxval but for bitmaps), one blank each.
        size_t dataStart = 0;
        std::vector<std::string> tokens;
        const size_t wanted = type == PictureType::BlackWhite ? 3 : 4;
        // Each token takes exactly one blank with it, and the loop ends at the wanted count: the
        // samples start right there, and their first byte may itself look like a blank.
        while (tokens.size() < wanted && dataStart < pnm.size()) {
            std::string tok;
            while (dataStart < pnm.size() && !isspace(pnm[dataStart]))
                tok += char(pnm[dataStart++]);
            ++dataStart;
            if (!tok.empty()) tokens.push_back(tok);
        }
        ASSERT_EQ(tokens.size(), wanted);
        EXPECT_EQ(tokens[1], "40");
        EXPECT_EQ(tokens[2], "19");
        for (uint32_t y = 0; y < 19; ++y)
            for (uint32_t x = 0; x < 40; ++x) {
                const uint8_t* row = q.pictureRow(y);
                switch (type) {
                    case PictureType::BlackWhite: {
                        // A set bit is white in the picture but black in a PNM bitmap, hence the
                        // negation below. 40 columns make 5 bytes a row.
                        const bool white = (row[x / 8] >> (7 - x % 8)) & 1;
                        const bool black = (pnm[dataStart + y * 5 + x / 8] >> (7 - x % 8)) & 1;
                        ASSERT_EQ(white, !black) << x << "," << y;
                        break;
                    }
                    case PictureType::Grey:
                        ASSERT_EQ(pnm[dataStart + y * 40 + x], row[x]) << x << "," << y;
                        break;
                    case PictureType::Palette: {
                        // tifftopnm writes palette pictures as colours, three bytes a pixel, so
                        // the index goes through the part's palette first.
                        const auto e = q.paletteEntry(row[x]);
                        ASSERT_EQ(pnm[dataStart + (y * 40 + x) * 3], e.red) << x << "," << y;
                        ASSERT_EQ(pnm[dataStart + (y * 40 + x) * 3 + 2], e.blue) << x << "," << y;
                        break;
                    }
                    case PictureType::TrueColour:
                        // PNM has red first and our rows blue first, so bytes 0 and 2 change
                        // places.
                        ASSERT_EQ(pnm[dataStart + (y * 40 + x) * 3], row[3 * x + 2]);
                        ASSERT_EQ(pnm[dataStart + (y * 40 + x) * 3 + 2], row[3 * x]);
                        break;
                }
            }
        // And the part's pixels are the picture's (columns past the picture are 0).
        for (uint32_t y = 0; y < 19; ++y) {
            const size_t bpp = type == PictureType::TrueColour ? 3 : 1;
            // The counts below need whole bytes per pixel; 37 one-bit pixels end inside their
            // fifth byte.
            if (type == PictureType::BlackWhite) continue;
            // Mask column 5 widens to 0, so the rows line up without a column offset; part row 0
            // is picture row 2.
            EXPECT_EQ(std::memcmp(q.pictureRow(y), p.pictureRow(2 + y), 37 * bpp), 0) << y;
            for (size_t i = 37 * bpp; i < 40 * bpp; ++i) EXPECT_EQ(q.pictureRow(y)[i], 0);
        }
    }
}

TEST(PicturePartFuzzSeeds, ReplayWithoutFault) {
    const auto corpus = std::filesystem::path(VISTAREL_TEST_DATA) / ".." / ".." / "fuzz" /
                        "corpus" / "picture_part";
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(corpus)) {
        const auto bytes = tifftest::readFile(e.path().string());
        vistarel::fuzz::checkPicturePart(bytes.data(), bytes.size());
        ++n;
    }
    // An empty corpus folder would otherwise pass without a single check.
    EXPECT_GT(n, 0u);
}
