/*
 * Checks a format without a header: a file is nothing but grey bytes, row after row from the top,
 * and its length alone tells the reader the frame size. The first test feeds the reader made-up
 * bytes of accepted and refused lengths. The second passes the writer's output back through the
 * reader, then checks which pictures the writer turns down.
 */
#include "core/formats/vid.h"

#include "format_test_support.h"

using namespace fmt_test;
using vistarel::formats::PictureFile;
using vistarel::formats::readVidPicture;
using vistarel::formats::writeVidPicture;

TEST(Vid, FileSizeChoosesTheFrame) {
    struct Case {
        size_t bytes;
        uint32_t w, h;
    } cases[] = {{245760, 512, 480},
                 {262144, 512, 512},
                 {294912, 512, 576},
                 {307200, 640, 480},
                 {368640, 640, 576}};
    for (const auto& c : cases) {
        std::vector<uint8_t> f(c.bytes);
        // Each row starts 3 higher than the one above and rises by 1 per pixel, so row 2, pixel 1
        // must be 2 * 3 + 1 = 7. A wrong width or a flipped picture would give another value.
        for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<uint8_t>(i / c.w * 3 + i % c.w);
        PictureFile out;
        ASSERT_EQ(readWith(readVidPicture, f, out), Outcome::done()) << c.bytes;
        EXPECT_EQ(out.picture.pictureType, PictureType::Grey);
        EXPECT_EQ(out.picture.width(), c.w);
        EXPECT_EQ(out.picture.height(), c.h);
        EXPECT_EQ(out.picture.pictureRow(0)[5], 5);  // the file's first row is the top row
        EXPECT_EQ(out.picture.pictureRow(2)[1], 7);
        const auto h = vistarel::document::readBitmapHeader(out.picture.bitmapInfo);
        EXPECT_EQ(h.xPixelsPerMetre, 10600);
        EXPECT_EQ(h.yPixelsPerMetre, 12300);
        EXPECT_EQ(out.picture.paletteEntry(77).green, 77);
    }
    // The length must match exactly: one byte less or more than 640 * 576 is refused, as are an
    // empty file and a single row.
    for (size_t n : {size_t{0}, size_t{368639}, size_t{368641}, size_t{640}}) {
        PictureFile out;
        EXPECT_EQ(readWith(readVidPicture, std::vector<uint8_t>(n), out),
                  unreadable(Reason::UnsupportedVariant))
            << n;
    }
}

TEST(Vid, WritesTheTopLeftFrameOfLargeGreyPicturesOnly) {
    Picture p;
    ASSERT_TRUE(vistarel::document::newPicture(p, PictureType::Grey, 700, 600));
    for (uint32_t y = 0; y < 600; ++y)
        for (uint32_t x = 0; x < 700; ++x) p.pictureRow(y)[x] = static_cast<uint8_t>(x * 7 + y);
    vistarel::common::ByteBlock file;
    vistarel::vector::Drawing drawing;
    vistarel::common::Progress progress;
    ASSERT_EQ(writeVidPicture(p, drawing, {}, file, progress), Outcome::done());
    ASSERT_EQ(file.size(), 368640u);
    PictureFile back;
    ASSERT_EQ(readWith(readVidPicture, file, back), Outcome::done());
    // The steps still reach the frame's last row, 23 * 25 = 575, and column 637.
    for (uint32_t y = 0; y < 576; y += 25)
        for (uint32_t x = 0; x < 640; x += 13)
            ASSERT_EQ(back.picture.pictureRow(y)[x], p.pictureRow(y)[x]);

    const auto notForThisPicture = vistarel::formats::unwritable(Reason::NotPossibleForPicture);
    struct Refused {
        PictureType t;
        uint32_t w, h;
    } refused[] = {{PictureType::Palette, 640, 576},
                   {PictureType::Grey, 639, 576},
                   {PictureType::Grey, 640, 575},
                   {PictureType::TrueColour, 800, 600}};
    // Each case breaks a condition: the type at the right size, or one pixel too few in width or
    // height. A refusal must leave the output empty.
    for (const auto& r : refused) {
        Picture q;
        ASSERT_TRUE(vistarel::document::newPicture(q, r.t, r.w, r.h));
        vistarel::common::ByteBlock out;
        EXPECT_EQ(writeVidPicture(q, drawing, {}, out, progress), notForThisPicture);
        EXPECT_TRUE(out.empty());
    }
    Picture none;
    vistarel::common::ByteBlock out;
    EXPECT_EQ(writeVidPicture(none, drawing, {}, out, progress), notForThisPicture);
}
