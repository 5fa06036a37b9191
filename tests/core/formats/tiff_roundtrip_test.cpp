// Writer and reader together: every type and compression at many widths, with and without
// mask and drawing objects, and the layout the writer promises.
#include <gtest/gtest.h>

#include <array>

#include "core/common/endian.h"
#include "core/formats/tiff_reader.h"
#include "core/formats/tiff_writer.h"
#include "tiff_fixtures.h"

using namespace vistarel;
using document::PictureType;
using formats::TiffCompression;

namespace {

// The looping tests run each of these four types against each of the three compressions below, 12
// pairs in all. A new type or compression gets that coverage only once it is listed here.
const PictureType kTypes[] = {PictureType::BlackWhite, PictureType::Grey, PictureType::Palette,
                              PictureType::TrueColour};
const TiffCompression kCompressions[] = {TiffCompression::None, TiffCompression::Lzw,
                                         TiffCompression::PackBits};

// Builds a fresh drawing from the objects, writes picture and drawing into memory and copies the
// bytes out. EXPECT_EQ does not stop the test, so after a failed write the bytes present so far
// are still returned and later checks fail as well.
std::vector<uint8_t> save(const document::Picture& p, TiffCompression c,
                          const std::vector<vector::VectorObject>& objects = {}) {
    vector::Drawing d;
    for (const auto& o : objects) d.appendObject(o);
    formats::WriteOptions opt;
    opt.tiffCompression = c;
    common::Progress progress;
    vistarel::common::ByteBlock out;
    EXPECT_EQ(formats::writeTiffPicture(p, d, opt, out, progress), common::Outcome::done());
    return {out.begin(), out.end()};
}

bool load(std::span<const uint8_t> file, formats::PictureFile& out, int existing = 0) {
    common::Progress progress;
    return formats::readTiffPicture(file, out, progress, {existing}).isDone();
}

// A directory entry of a file we wrote (little-endian).
struct Tag {
    // The fields stand in the order of the entry's bytes, because directory() fills them by
    // position. For data longer than four bytes, value is an offset from the start of the file;
    // shorter data sits in value itself.
    uint16_t tag, type;
    uint32_t count, value;
};
// Decodes the directory at byte offset at: a 16-bit entry count, then 12 bytes an entry. Value is
// read as 32 bits even for 16-bit types, which gives the right number in little-endian order as
// long as the two bytes behind it are zero.
std::vector<Tag> directory(const std::vector<uint8_t>& f, uint32_t at) {
    std::vector<Tag> v;
    const uint16_t n = common::getLE16(&f[at]);
    for (uint16_t i = 0; i < n; ++i) {
        const uint8_t* e = &f[at + 2 + 12 * i];
        v.push_back({common::getLE16(e), common::getLE16(e + 2), common::getLE32(e + 4),
                     common::getLE32(e + 8)});
    }
    return v;
}
// Directories are found as a reader finds them: the header's pointer to the first, and each
// directory's pointer to the next.
uint32_t firstDirectory(const std::vector<uint8_t>& f) { return common::getLE32(&f[4]); }
// The pointer follows the two count bytes and the entries. With 21 entries at offset 8 it is read
// at 8 + 2 + 252 = 262; zero means that no directory follows.
uint32_t nextDirectory(const std::vector<uint8_t>& f, uint32_t at) {
    return common::getLE32(&f[at + 2 + 12 * size_t{common::getLE16(&f[at])}]);
}
std::vector<Tag> directory(const std::vector<uint8_t>& f) {
    return directory(f, firstDirectory(f));
}
// The result points into d, so the directory has to be kept in a variable while the tag is in use.
// An absent tag gives nullptr.
const Tag* findTag(const std::vector<Tag>& d, uint16_t tag) {
    for (const auto& t : d)
        if (t.tag == tag) return &t;
    return nullptr;
}

}  // namespace

// Widths 1 to 70 go through every remainder of 8 and of 32, where the ends of 1-bit rows and row
// padding differ. With 100 and 2047 that makes 72 widths, or 864 files over the 12 pairs.
TEST(TiffRoundTrip, EveryTypeCompressionAndWidth) {
    std::vector<uint32_t> widths;
    for (uint32_t w = 1; w <= 70; ++w) widths.push_back(w);
    widths.push_back(100);
    widths.push_back(2047);
    for (PictureType t : kTypes)
        for (TiffCompression c : kCompressions)
            for (uint32_t w : widths) {
                // Small pictures get 3 to 7 rows. At 2047 pixels, 40 rows of true colour are 6141
                // * 40 = 245640 bytes, so the uncompressed picture has to be split into strips.
                const uint32_t h = w == 2047 ? 40 : 3 + w % 5;
                const auto p = tifftest::testPicture(t, w, h, w);
                formats::PictureFile in;
                ASSERT_TRUE(load(save(p, c), in)) << int(t) << " " << int(c) << " " << w;
                const auto& q = in.picture;
                ASSERT_EQ(q.pictureType, t);
                ASSERT_EQ(q.width(), w);
                ASSERT_EQ(q.height(), h);
                ASSERT_EQ(tifftest::topDownRows(q), tifftest::topDownRows(p))
                    << int(t) << " " << int(c) << " " << w;
                EXPECT_FALSE(q.hasMask());
                EXPECT_TRUE(in.objects.empty());
                // Equal pixel indices would not reveal a damaged colour table, so the entries are
                // compared too, including those no pixel uses.
                if (t == PictureType::Palette) {
                    for (int i = 0; i < 256; ++i) {
                        ASSERT_EQ(q.paletteEntry(i).red, p.paletteEntry(i).red);
                        ASSERT_EQ(q.paletteEntry(i).blue, p.paletteEntry(i).blue);
                    }
                }
            }
}

// The widths leave 1, 1, 4 and 7 pixels in the last byte of a 1-bit row, so partly filled mask
// bytes are covered along with the objects.
TEST(TiffRoundTrip, MaskAndObjectsComeBack) {
    const auto objects = tifftest::testObjects(3);
    for (PictureType t : kTypes)
        for (TiffCompression c : kCompressions)
            for (uint32_t w : {1u, 9u, 100u, 2047u}) {
                auto p = tifftest::testPicture(t, w, 5, 3);
                tifftest::addTestMask(p);
                formats::PictureFile in;
                ASSERT_TRUE(load(save(p, c, objects), in));
                EXPECT_EQ(tifftest::topDownRows(in.picture), tifftest::topDownRows(p));
                ASSERT_TRUE(in.picture.hasMask());
                EXPECT_EQ(tifftest::maskRows(in.picture), tifftest::maskRows(p));
                ASSERT_EQ(in.objects.size(), 3u);
                for (size_t i = 0; i < 3; ++i) {
                    // Compared with 0 and not with the source object, because marking is not
                    // carried through the file.
                    EXPECT_EQ(in.objects[i].selected, 0);
                    EXPECT_EQ(in.objects[i].pointCount, objects[i].pointCount);
                    EXPECT_EQ(in.objects[i].lineWidth, objects[i].lineWidth);
                    EXPECT_EQ(in.objects[i].points[0].x, objects[i].points[0].x);
                }
            }
}

// The file holds whole pixels per centimetre, so the value per metre is divided by 100 and the
// rest dropped: 11811 becomes 118 and reads back as 11800, while 5000 becomes 50 and survives
// unchanged.
TEST(TiffRoundTrip, ResolutionAndPhotometric) {
    auto p = tifftest::testPicture(PictureType::Grey, 8, 2);
    auto h = document::readBitmapHeader(p.bitmapInfo);
    h.xPixelsPerMetre = 11811;
    h.yPixelsPerMetre = 5000;
    document::writeBitmapHeader(p.bitmapInfo, h);
    const auto f = save(p, TiffCompression::None);
    const auto dir = directory(f);
    // A rational takes eight bytes, too many for the entry, so both values are offsets to a
    // numerator followed by its denominator.
    const uint32_t xr = findTag(dir, 282)->value, yr = findTag(dir, 283)->value;
    EXPECT_EQ(common::getLE32(&f[xr]), 118u);
    EXPECT_EQ(common::getLE32(&f[xr + 4]), 1u);
    EXPECT_EQ(common::getLE32(&f[yr]), 50u);
    EXPECT_EQ(findTag(dir, 296)->value, 3u);
    EXPECT_EQ(findTag(dir, 262)->value, 1u);  // black is zero
    formats::PictureFile in;
    ASSERT_TRUE(load(f, in));
    EXPECT_EQ(document::readBitmapHeader(in.picture.bitmapInfo).xPixelsPerMetre, 11800);
    EXPECT_EQ(document::readBitmapHeader(in.picture.bitmapInfo).yPixelsPerMetre, 5000);

    // Without a resolution, or below a pixel per centimetre: 300 dpi, never 0/1.
    const std::array<std::array<int32_t, 4>, 3> cases = {{
        {0, 0, 118, 118},
        {99, 5000, 118, 50},
        {-7, 100, 118, 1},
    }};
    // Each axis falls back by itself: 99 truncates to 0 and becomes 118 while the 5000 beside it
    // still gives 50. 100 is the smallest value that is kept, as 1.
    for (const auto& [x, y, wantX, wantY] : cases) {
        h.xPixelsPerMetre = x;
        h.yPixelsPerMetre = y;
        document::writeBitmapHeader(p.bitmapInfo, h);
        const auto g = save(p, TiffCompression::None);
        const auto gd = directory(g);
        EXPECT_EQ(common::getLE32(&g[findTag(gd, 282)->value]), uint32_t(wantX)) << x;
        EXPECT_EQ(common::getLE32(&g[findTag(gd, 283)->value]), uint32_t(wantY)) << y;
    }
}

// A strip takes 51 rows, 51 * 640 = 32640 bytes. 480 rows therefore need ten strips: nine full
// ones with 459 rows, and a last one with the remaining 21.
TEST(TiffLayout, GreyWithSeveralStrips) {
    const auto p = tifftest::testPicture(PictureType::Grey, 640, 480);
    const auto f = save(p, TiffCompression::None, tifftest::testObjects(1));
    const auto dir = directory(f);
    ASSERT_EQ(dir.size(), 21u);
    // Ascending tag order, as TIFF wants it.
    const uint16_t order[] = {254, 255, 256, 257, 258, 259, 262, 264, 265, 266,  273,
                              274, 277, 278, 279, 282, 283, 284, 296, 305, 32700};
    for (size_t i = 0; i < dir.size(); ++i) EXPECT_EQ(dir[i].tag, order[i]);
    EXPECT_EQ(findTag(dir, 278)->value, 51u);
    const Tag* offsets = findTag(dir, 273);
    ASSERT_EQ(offsets->count, 10u);
    const Tag* counts = findTag(dir, 279);
    // Offsets and byte counts are arrays of 32-bit values here, so the tenth strip is found at 9 *
    // 4 = 36. The next check has that strip end exactly at the end of the file.
    EXPECT_EQ(common::getLE32(&f[counts->value + 36]), 21u * 640);
    EXPECT_EQ(common::getLE32(&f[offsets->value + 36]) + 21u * 640, f.size());
    EXPECT_EQ(firstDirectory(f), 8u);
    EXPECT_EQ(nextDirectory(f, 8), 0u);                  // no mask: no next directory
    // 8 bytes of header, 2 of entry count, 21 * 12 of entries and 4 of next pointer make 266.
    EXPECT_EQ(findTag(dir, 282)->value, 12u * 21 + 14);  // data right behind the directory
}

TEST(TiffLayout, TrueColourSingleStripAndPaletteColourMap) {
    const auto tc = save(tifftest::testPicture(PictureType::TrueColour, 100, 100),
                         TiffCompression::None, tifftest::testObjects(1));
    const auto dir = directory(tc);
    EXPECT_EQ(dir.size(), 21u);
    // One strip: its byte count sits in the entry itself.
    ASSERT_EQ(findTag(dir, 279)->count, 1u);
    EXPECT_EQ(findTag(dir, 279)->value, 300u * 100);
    EXPECT_EQ(findTag(dir, 273)->value + 300u * 100, tc.size());
    // Three 16-bit values need six bytes, so unlike the single strip's offset and byte count they
    // lie outside the entry.
    const Tag* bits = findTag(dir, 258);
    ASSERT_EQ(bits->count, 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(common::getLE16(&tc[bits->value + 2 * i]), 8u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&tc[findTag(dir, 305)->value])),
              "Vistarel");

    auto p = tifftest::testPicture(PictureType::Palette, 300, 300);
    // Three different channel values make a mix-up of the planes visible. The colour map holds 256
    // reds, then the greens, then the blues, 16 bits each: entry 5 is at byte 10 of its plane and
    // planes are 512 bytes apart. Eight bits widen by 257, so 255 gives 65535 and 1 gives 257.
    p.setPaletteEntry(5, 255, 0, 1);
    const auto pal = save(p, TiffCompression::Lzw, tifftest::testObjects(1));
    const auto pdir = directory(pal);
    EXPECT_EQ(pdir.size(), 22u);
    const Tag* map = findTag(pdir, 320);
    ASSERT_EQ(map->count, 768u);
    EXPECT_EQ(common::getLE16(&pal[map->value + 10]), 65535u);
    EXPECT_EQ(common::getLE16(&pal[map->value + 512 + 10]), 0u);
    EXPECT_EQ(common::getLE16(&pal[map->value + 1024 + 10]), 257u);
}

TEST(TiffLayout, ObjectsAndMaskDirectory) {
    auto p = tifftest::testPicture(PictureType::BlackWhite, 100, 20);
    tifftest::addTestMask(p);
    const auto f = save(p, TiffCompression::PackBits, tifftest::testObjects(3));
    const auto dir = directory(f);
    const uint32_t n = static_cast<uint32_t>(dir.size());
    ASSERT_EQ(n, 21u);
    const Tag* objects = findTag(dir, 32700);
    // The count is the number of objects, not of 16-bit units: the records lie 208 bytes apart, so
    // three of them span 624 bytes.
    ASSERT_EQ(objects->count, 3u);
    EXPECT_EQ(objects->type, 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(common::getLE16(&f[objects->value + 208 * i + 6]), 0u);
    EXPECT_EQ(findTag(dir, 278)->value, 20u);
    EXPECT_EQ(firstDirectory(f), 8u);
    // The mask's directory follows the first one directly, at 266. Its eight entries take 2 + 96 +
    // 4 = 102 bytes, which puts the first directory's outlying data at 368, or 12 * n + 116.
    EXPECT_EQ(nextDirectory(f, 8), 12 * n + 14);
    EXPECT_EQ(findTag(dir, 282)->value, 12 * n + 116);
    const Tag* packed = findTag(dir, 279);
    const auto mask = directory(f, nextDirectory(f, firstDirectory(f)));
    const uint16_t order[] = {256, 257, 258, 259, 262, 273, 277, 279};
    ASSERT_EQ(mask.size(), 8u);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(mask[i].tag, order[i]);
    EXPECT_EQ(mask[5].value + 13u * 20, f.size());  // 13 bytes a row, at the very end
    EXPECT_EQ(mask[7].value, 13u * 20);
    EXPECT_EQ(findTag(dir, 273)->value + packed->value, mask[5].value);  // the PackBits strip

    // An empty drawing leaves the tag out.
    const auto empty = directory(save(p, TiffCompression::PackBits));
    EXPECT_EQ(empty.size(), 20u);
    EXPECT_EQ(findTag(empty, 32700), nullptr);
}

// A run carried on into the padding would count 15 bytes of FF where the row has 12, and the row
// would unpack to 16 bytes and not 13.
TEST(TiffWriter, PackBitsRowsNeverTakePaddingAlong) {
    // 100 pixels: 13 bytes a row, 00 then twelve FF, with FF in the row padding behind them.
    auto p = tifftest::testPicture(PictureType::BlackWhite, 100, 4);
    for (uint32_t y = 0; y < 4; ++y) {
        uint8_t* row = p.pictureRow(y);
        row[0] = 0;
        std::fill(row + 1, row + 16, 0xFF);
    }
    formats::PictureFile in;
    ASSERT_TRUE(load(save(p, TiffCompression::PackBits), in));
    EXPECT_EQ(tifftest::topDownRows(in.picture), tifftest::topDownRows(p));
}

TEST(TiffWriter, WideRowsGetOneRowStrips) {
    // 24-bit rows of 12000 pixels: 36000 bytes, more than a strip may hold.
    const auto p = tifftest::testPicture(PictureType::TrueColour, 12000, 3);
    for (TiffCompression c : kCompressions) {
        const auto f = save(p, c);
        const auto dir = directory(f);
        // LZW is held to the same single row as uncompressed data, so strips are measured by their
        // unpacked size. PackBits is checked here by its round trip alone.
        if (c != TiffCompression::PackBits) {
            EXPECT_EQ(findTag(dir, 278)->value, 1u);
            EXPECT_EQ(findTag(dir, 273)->count, 3u);
        }
        formats::PictureFile in;
        ASSERT_TRUE(load(f, in));
        EXPECT_EQ(tifftest::topDownRows(in.picture), tifftest::topDownRows(p));
    }
}

TEST(TiffWriter, DefaultCompressionFollowsTheType) {
    EXPECT_EQ(formats::defaultTiffCompression(PictureType::BlackWhite), TiffCompression::PackBits);
    for (auto t : {PictureType::Grey, PictureType::Palette, PictureType::TrueColour})
        EXPECT_EQ(formats::defaultTiffCompression(t), TiffCompression::None);
}
