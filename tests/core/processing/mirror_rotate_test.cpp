/*
 * Checks mirroring and the clockwise quarter turn by comparing each result with positions worked
 * out in the tests. Most cases fill a picture from a seed, keep a copy, run the operation in place
 * and then look up for each target pixel where it must have come from. Besides the pixels they
 * follow what has to stay consistent with them: padding, mask, header, buffer sizes and the undo
 * state. Mirroring works on all four picture types, while turning refuses black and white pictures
 * and must leave them untouched.
 */
#include "core/processing/mirror.h"
#include "core/processing/rotate.h"
#include "test_util.h"

namespace vistarel::processing::test {
namespace {

constexpr PictureType kAllTypes[] = {PictureType::BlackWhite, PictureType::Grey,
                                     PictureType::Palette, PictureType::TrueColour};

// Pixel (x, y) as one number, whatever the type.
uint32_t pixel(const Picture& p, size_t x, size_t y) {
    // Black and white pictures pack eight pixels into a byte, so their pixels cannot be reached by
    // a byte offset.
    if (p.pictureType == PictureType::BlackWhite) return bwAt(p, x, y);
    const int s = bytesPerPixel(p.pictureType);
    uint32_t v = 0;
    // The bytes are joined with the first one highest: 1, 2, 3 becomes 0x010203. The number serves
    // only for comparison.
    for (int k = 0; k < s; ++k) v = v << 8 | p.pictureRow(y)[x * s + k];
    return v;
}

TEST(Mirror, TwiceGivesThePictureBackForEveryTypeAndWidth) {
    for (auto t : kAllTypes)
        for (uint32_t w = 1; w <= 17; ++w)
            for (auto axis : {MirrorAxis::Horizontal, MirrorAxis::Vertical}) {
                Picture p = randomPicture(t, w, w % 4 + 1, w);
                // The whole buffer is compared, so two mirrorings must bring back the padding too.
                const auto before = p.pixels;
                ASSERT_EQ(mirrorCommand(p, axis), common::Outcome::done());
                ASSERT_EQ(mirrorCommand(p, axis), common::Outcome::done());
                EXPECT_EQ(p.pixels, before) << int(t) << " width " << w;
            }
}

TEST(Mirror, MovesEveryPixelAndKeepsPadding) {
    for (auto t : kAllTypes)
        // Past 42 the true-colour rows are swapped in 21-pixel blocks from both ends.
        for (uint32_t w : {1u, 2u, 3u, 9u, 10u, 16u, 17u, 41u, 42u, 43u, 62u, 84u, 85u, 127u}) {
            // With three rows the middle one is its own partner in a vertical mirror and must
            // survive that.
            const uint32_t h = 3;
            for (auto axis : {MirrorAxis::Horizontal, MirrorAxis::Vertical}) {
                Picture p = randomPicture(t, w, h, w * 7);
                randomMask(p, 5);  // ignored by mirroring
                const Picture before = p;
                ASSERT_EQ(mirrorCommand(p, axis), common::Outcome::done());
                EXPECT_TRUE(p.undoValid);
                EXPECT_TRUE(p.pictureModified);
                for (size_t y = 0; y < h; ++y)
                    for (size_t x = 0; x < w; ++x) {
                        // The mirrored coordinate counts from the far end: at width 10 the target
                        // x = 0 takes source x = 9.
                        const size_t sx = axis == MirrorAxis::Horizontal ? w - 1 - x : x;
                        const size_t sy = axis == MirrorAxis::Vertical ? h - 1 - y : y;
                        ASSERT_EQ(pixel(p, x, y), pixel(before, sx, sy)) << int(t) << " w " << w;
                    }
                // The bytes of a row that hold pixels. For black and white a partly filled byte
                // counts, so 10 pixels use 2 bytes.
                const size_t used =
                    t == PictureType::BlackWhite ? (w + 7) / 8 : w * bytesPerPixel(t);
                // A horizontal mirror keeps the bytes after the pixels (whole rows swap
                // vertically).
                for (size_t r = 0; axis == MirrorAxis::Horizontal && r < h; ++r)
                    for (size_t i = used; i < p.stride(); ++i)
                        ASSERT_EQ(p.storageRow(r)[i], before.storageRow(r)[i])
                            << int(t) << " w " << w;
                if (axis == MirrorAxis::Horizontal && t == PictureType::BlackWhite && w % 8) {
                    // The padding bits of the last pixel byte are no pixels and stay put.
                    const size_t last = (w - 1) / 8;
                    // Ones for the bits behind the last pixel: width 10 uses two bits of the
                    // second byte, so the mask is 0xFF >> 2 = 0x3F.
                    const uint8_t pad = static_cast<uint8_t>(0xFFu >> (w % 8));
                    for (size_t r = 0; r < h; ++r)
                        EXPECT_EQ(p.storageRow(r)[last] & pad, before.storageRow(r)[last] & pad);
                }
            }
        }
}

TEST(Mirror, BlackWhiteTenWide) {
    Picture p;
    ASSERT_TRUE(document::newPicture(p, PictureType::BlackWhite, 10, 1));
    // Pixel 2 is bit 0x20 of the first byte and pixel 9 is bit 0x40 of the second, so the pixels
    // have to cross the byte boundary by an uneven shift.
    for (size_t x = 0; x < 10; ++x) setBw(p, x, 0, x == 9 || x == 2);
    p.pictureRow(0)[1] |= 0x3F;  // padding bits white
    ASSERT_EQ(mirrorPicture(p, MirrorAxis::Horizontal), common::Outcome::done());
    // Pixel 0 holds what pixel 9 held, pixel 7 what pixel 2 held; pixels 8 and 9 are black
    // and the padding bits stay white.
    EXPECT_EQ(p.pictureRow(0)[0], 0x81);
    EXPECT_EQ(p.pictureRow(0)[1], 0x3F);
}

TEST(Rotate, ThreeByTwoBecomesTwoByThree) {
    Picture p;
    ASSERT_TRUE(document::newPicture(p, PictureType::Grey, 3, 2));
    // a b c
    // d e f
    const uint8_t v[2][3] = {{1, 2, 3}, {4, 5, 6}};
    for (size_t y = 0; y < 2; ++y)
        for (size_t x = 0; x < 3; ++x) at(p, x, y) = v[y][x];
    auto h = document::readBitmapHeader(p.bitmapInfo);
    // Two different resolutions, so that the test sees them change places when the picture is
    // turned.
    h.xPixelsPerMetre = 1000;
    h.yPixelsPerMetre = 2000;
    document::writeBitmapHeader(p.bitmapInfo, h);
    // An undo copy is made on purpose. It has the old shape, and the check for undoValid below
    // shows that turning drops it.
    saveUndo(p);
    common::Progress progress;
    ASSERT_EQ(rotateCommand(p, progress), common::Outcome::done());
    ASSERT_EQ(p.width(), 2u);
    ASSERT_EQ(p.height(), 3u);
    // The new width 2 is padded to a stride of 4 bytes, and 3 rows make 12.
    EXPECT_EQ(p.descriptor.imageBytes, 4u * 3);
    // d a
    // e b
    // f c
    const uint8_t expect[3][2] = {{4, 1}, {5, 2}, {6, 3}};
    for (size_t y = 0; y < 3; ++y)
        for (size_t x = 0; x < 2; ++x) EXPECT_EQ(at(p, x, y), expect[y][x]) << x << "," << y;
    h = document::readBitmapHeader(p.bitmapInfo);
    EXPECT_EQ(h.width, 2);
    EXPECT_EQ(h.height, 3);
    EXPECT_EQ(h.imageSize, 12u);
    EXPECT_EQ(h.xPixelsPerMetre, 2000);
    EXPECT_EQ(h.yPixelsPerMetre, 1000);
    EXPECT_FALSE(p.undoValid);
    EXPECT_TRUE(p.pictureModified);
}

TEST(Rotate, FourTimesGivesThePictureBackAndBuffersFitTheNewShape) {
    for (auto t : {PictureType::Grey, PictureType::Palette, PictureType::TrueColour})
        for (uint32_t w = 1; w <= 17; ++w) {
            // The heights vary between 1 and 7, for example 6 for width 1 and 2 for width 3, so
            // nearly all the pictures change shape with each turn.
            const uint32_t h = (w * 5) % 7 + 1;
            Picture p = randomPicture(t, w, h, w);
            const auto before = pixelBytes(p);
            common::Progress progress;
            for (int turn = 0; turn < 4; ++turn) {
                ASSERT_EQ(rotatePicture(p, progress), common::Outcome::done());
                // Sized as allocatePicture would size them, so every later operation fits.
                Picture fresh;
                // The second picture is allocated from the turned descriptor alone and gives the
                // sizes that pixels, undo copy and mask must have after each turn.
                fresh.descriptor = p.descriptor;
                ASSERT_TRUE(document::allocatePicture(fresh));
                EXPECT_EQ(p.pixels.size(), fresh.pixels.size());
                EXPECT_EQ(p.undoPixels.size(), fresh.undoPixels.size());
                EXPECT_EQ(p.maskBits.size(), fresh.maskBits.size());
                EXPECT_EQ(p.imageBytes(), p.stride() * p.height());
            }
            EXPECT_EQ(p.width(), w);
            EXPECT_EQ(pixelBytes(p), before) << int(t) << " " << w << "x" << h;
        }
}

TEST(Rotate, MaskTurnsWithThePixels) {
    Picture p = randomPicture(PictureType::TrueColour, 11, 5, 3);
    randomMask(p, 4);
    const Picture before = p;
    common::Progress progress;
    ASSERT_EQ(rotatePicture(p, progress), common::Outcome::done());
    ASSERT_TRUE(p.hasMask());
    for (size_t y = 0; y < 11; ++y)
        for (size_t x = 0; x < 5; ++x) {
            // The source of (x, y) is (y, height - 1 - x) with the old height 5. The new top left
            // pixel thus comes from the old bottom left one, (0, 4).
            EXPECT_EQ(p.maskBit(x, y), before.maskBit(y, 4 - x)) << x << "," << y;
            EXPECT_EQ(pixel(p, x, y), pixel(before, y, 4 - x));
        }
}

TEST(Rotate, BlackWhiteIsLeftAlone) {
    Picture p = randomPicture(PictureType::BlackWhite, 9, 4, 1);
    // With a valid undo copy in place, the test can tell that a refusal happens before the undo
    // state is touched.
    document::saveUndo(p);
    const auto before = p.pixels;
    common::Progress progress;
    EXPECT_EQ(rotateCommand(p, progress), notForThisPicture());
    EXPECT_EQ(p.pixels, before);
    EXPECT_TRUE(p.undoValid);
    EXPECT_FALSE(p.pictureModified);
}

}  // namespace
}  // namespace vistarel::processing::test
