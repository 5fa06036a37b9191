/*
 * Checks the PNG reader and writer from two sides. Pictures built in memory go through the writer
 * and back through the reader and must return unchanged. Files in chosen variants come from
 * libspng's own encoder, which tests the reader without the project's writer. A variant carries
 * the function that supplies its samples, and the expected colours are worked out from that
 * function again wherever they depend on it. The last tests damage, resize or cut such files, then
 * check the reason for the refusal and that the caller's picture and status text stay as they
 * were.
 */
#include "core/formats/png.h"

#include <spng.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "core/common/endian.h"
#include "core/common/messages.h"
#include "core/formats/picture_document.h"
#include "format_test_support.h"

using namespace fmt_test;
using vistarel::document::readBitmapHeader;
using vistarel::formats::PictureFile;
using vistarel::formats::readPngPicture;
using vistarel::formats::writePngPicture;
namespace msg = vistarel::msg;

namespace {

using Bytes = std::vector<uint8_t>;

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. After a failed
// write the test counts as failed but carries on with whatever bytes the block holds.
Bytes writePng(const Picture& p) {
    vistarel::common::ByteBlock out;
    vistarel::vector::Drawing drawing;
    vistarel::common::Progress progress;
    EXPECT_EQ(writePngPicture(p, drawing, {}, out, progress), Outcome::done());
    return {out.begin(), out.end()};
}

// A picture of the type with every byte of its rows from a pattern (black-and-white: the bits
// of the pattern's red samples), a palette that is not the default one and a resolution.
Picture patternPicture(PictureType t, uint32_t w, uint32_t h, int32_t xPerMetre,
                       int32_t yPerMetre) {
    Picture p;
    EXPECT_TRUE(vistarel::document::newPicture(p, t, w, h));
    const Rgb img = pattern(w, h, 0, 7);
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = p.pictureRow(y);
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* s = img.at(x, y);
            if (t == PictureType::BlackWhite) {
                // The leftmost pixel is the highest bit: x = 10 gives byte 1 and mask 0x20. XOR
                // turns the bit over from the value newPicture left there, so the result depends
                // on that first fill.
                if (s[0] & 1) row[x / 8] ^= uint8_t(0x80 >> (x % 8));
            } else if (t == PictureType::TrueColour) {
                row[3 * x] = s[0], row[3 * x + 1] = s[1], row[3 * x + 2] = s[2];
            } else {
                // Grey and palette pictures share this branch. For a palette picture the byte is
                // an index, and any value can occur, so all 256 entries are set below.
                row[x] = s[0];
            }
        }
    }
    // The three channels run differently so that swapped channels or shifted entries show up. Blue
    // wraps at 256: entry 100 is (100, 155, 244), as 500 - 256 = 244.
    if (t == PictureType::Palette)
        for (int i = 0; i < 256; ++i)
            p.setPaletteEntry(i, uint8_t(i), uint8_t(255 - i), uint8_t(i * 5));
    vistarel::document::fillHeader(p, xPerMetre, yPerMetre);
    return p;
}

// Counts the bytes of a row that hold pixels, so that comparisons leave out any padding after
// them. A black-and-white row of 13 pixels uses (13 + 7) / 8 = 2 bytes, a true-colour row of 17
// uses 51.
size_t usedRowBytes(const Picture& p) {
    switch (p.pictureType) {
        case PictureType::BlackWhite:
            return (p.width() + 7) / 8;
        case PictureType::TrueColour:
            return size_t{p.width()} * 3;
        default:
            return p.width();
    }
}

// ---- PNG files made here with libspng's encoder, in any variant -------------------------------

uint32_t crc32Of(const uint8_t* data, size_t n) {
    // The CRC-32 that PNG puts after each chunk, worked out bit by bit: the register starts as all
    // ones and is inverted at the end.
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= data[i];
        // 0u - (c & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is mixed in without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// What encodeVariant needs to build one file. The colour types are PNG's own codes: 0 grey, 2 RGB,
// 3 palette, 4 grey with alpha, 6 RGBA. The sample function returns raw values that must fit the
// depth, 0 to 15 for 4 bits, since packed samples are not masked. The tables fill the fields by
// position, so their order matters.
struct Variant {
    uint8_t colourType, depth;
    bool interlaced = false;
    std::function<uint32_t(uint32_t x, uint32_t y, uint32_t channel)> sample;
    int trns = 0;  // 0 none; 1 a transparent colour (grey/RGB: sample value 0), 2 palette alpha
    int plteEntries = 0;
};

// Samples per pixel. Types 0 and 3 fall through to 1: a palette pixel is a single index, however
// many channels its colours have.
uint32_t channelsOf(uint8_t colourType) {
    return colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
}

// Packs the samples into one plain image, in row order even for interlaced variants, and lets
// libspng encode it in one call. The header is set first, and the palette goes in before the
// transparency that refers to its entries.
Bytes encodeVariant(const Variant& v, uint32_t w, uint32_t h, uint8_t physUnit = 1) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{w, h, v.depth, v.colourType, 0, 0, uint8_t(v.interlaced ? 1 : 0)};
    EXPECT_EQ(spng_set_ihdr(ctx, &ihdr), 0);
    if (v.colourType == 3) {
        spng_plte plte{};
        plte.n_entries = uint32_t(v.plteEntries);
        // paletteColour in the variants test repeats these formulas, so the two must change
        // together. Blue wraps at 256: entry 99 gives 693 - 512 = 181.
        for (uint32_t i = 0; i < plte.n_entries; ++i)
            plte.entries[i] = {uint8_t(i * 3), uint8_t(200 - i), uint8_t(i * 7), 255};
        EXPECT_EQ(spng_set_plte(ctx, &plte), 0);
    }
    if (v.trns) {
        // The zeroed struct already names sample value 0, or RGB 0,0,0, as the transparent colour.
        // A palette needs its alpha values spelled out: entry 0 opaque, entry 1 fully transparent.
        spng_trns trns{};
        if (v.colourType == 3) {
            trns.n_type3_entries = 2;
            trns.type3_alpha[0] = 255;
            trns.type3_alpha[1] = 0;
        }
        EXPECT_EQ(spng_set_trns(ctx, &trns), 0);
    }
    // The two axes differ so that a reader that swaps them fails. Unit 1 means pixels per metre, 0
    // an unknown unit.
    spng_phys phys{5000, 4000, physUnit};
    EXPECT_EQ(spng_set_phys(ctx, &phys), 0);
    const uint32_t channels = channelsOf(v.colourType);
    // Rows start on a whole byte, so the bits are rounded up: 11 pixels of 1 bit take 2 bytes.
    const size_t rowBytes = (size_t{w} * channels * v.depth + 7) / 8;
    Bytes image(rowBytes * h, 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < channels; ++c) {
                const uint32_t s = v.sample(x, y, c);
                uint8_t* row = image.data() + y * rowBytes;
                // SPNG_FMT_PNG takes 16-bit samples in the host's byte order and libspng turns
                // them into PNG's big-endian form, so the value is copied unswapped.
                if (v.depth == 16) {
                    const uint16_t host = uint16_t(s);
                    std::memcpy(row + 2 * (size_t{x} * channels + c), &host, 2);
                } else if (v.depth == 8) {
                    row[size_t{x} * channels + c] = uint8_t(s);
                } else {
                    // Samples below 8 bits are packed from the high end of the byte. At depth 2, x
                    // = 5 starts at bit 10, which is byte 1 with a shift of 8 - 2 - 2 = 4. The OR
                    // relies on the image starting as zeros.
                    const uint32_t bit = x * v.depth;
                    row[bit / 8] |= uint8_t(s << (8 - v.depth - bit % 8));
                }
            }
    EXPECT_EQ(
        spng_encode_image(ctx, image.data(), image.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0);
    size_t n = 0;
    int error = 0;
    // With SPNG_ENCODE_TO_BUFFER the finished file passes to the caller, who must release it with
    // free. It is copied into a vector first.
    auto* buffer = static_cast<uint8_t*>(spng_get_png_buffer(ctx, &n, &error));
    Bytes out(buffer, buffer + n);
    std::free(buffer);
    spng_ctx_free(ctx);
    return out;
}

// Rewrites the IHDR's width and height, with a CRC that fits.
Bytes withSize(Bytes png, uint32_t w, uint32_t h) {
    // The signature takes 8 bytes and the chunk's length 4, so the type starts at 12, the width at
    // 16 and the height at 20. The CRC at 29 covers the type and the 13 data bytes, 17 in all, and
    // must be computed after both sizes are in place.
    vistarel::common::putBE32(png.data() + 16, w);
    vistarel::common::putBE32(png.data() + 20, h);
    vistarel::common::putBE32(png.data() + 29, crc32Of(png.data() + 12, 17));
    return png;
}

// Halves round away from zero. The value must already lie between 0 and 255, because the cast
// would wrap anything larger.
uint8_t round8(double v) { return uint8_t(std::lround(v)); }

}  // namespace

TEST(Png, EveryPictureTypeComesBackByteForByte) {
    struct Case {
        PictureType type;
        uint32_t w, h;
        int32_t xPerMetre, yPerMetre;
    };
    // Widths such as 13 and 31 end rows off a byte or four-byte boundary, and two cases have
    // unequal resolutions so that swapped axes are noticed.
    const Case cases[] = {
        {PictureType::BlackWhite, 13, 5, 3937, 3937},
        {PictureType::BlackWhite, 64, 3, 11811, 5906},
        {PictureType::Grey, 7, 9, 2835, 2835},
        {PictureType::Palette, 31, 4, 11811, 11811},
        {PictureType::TrueColour, 17, 6, 39370, 19685},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(vistarel::document::typeText(c.type));
        const Picture p = patternPicture(c.type, c.w, c.h, c.xPerMetre, c.yPerMetre);
        const Bytes file = writePng(p);
        PictureFile back;
        ASSERT_EQ(readWith(readPngPicture, file, back), Outcome::done());
        EXPECT_TRUE(back.statusNotice.empty()) << back.statusNotice;
        const Picture& q = back.picture;
        ASSERT_EQ(q.pictureType, c.type);
        ASSERT_EQ(q.width(), c.w);
        ASSERT_EQ(q.height(), c.h);
        for (uint32_t y = 0; y < c.h; ++y) {
            // The unused bits of the last byte are expected to come back as zero, whatever the
            // source row had there. For width 13, five bits are used and the mask is 0xF8.
            Bytes want(p.pictureRow(y), p.pictureRow(y) + usedRowBytes(p));
            if (c.type == PictureType::BlackWhite && c.w % 8)
                want.back() &= uint8_t(0xFF << (8 - c.w % 8));
            EXPECT_EQ(Bytes(q.pictureRow(y), q.pictureRow(y) + usedRowBytes(q)), want)
                << "row " << y;
        }
        if (c.type == PictureType::Palette)
            for (size_t i = 0; i < 256; ++i) {
                EXPECT_EQ(q.paletteEntry(i).red, p.paletteEntry(i).red) << i;
                EXPECT_EQ(q.paletteEntry(i).green, p.paletteEntry(i).green) << i;
                EXPECT_EQ(q.paletteEntry(i).blue, p.paletteEntry(i).blue) << i;
            }
        const auto h = readBitmapHeader(q.bitmapInfo);
        EXPECT_EQ(h.xPixelsPerMetre, c.xPerMetre);
        EXPECT_EQ(h.yPixelsPerMetre, c.yPerMetre);
    }
}

TEST(Png, PictureWithoutResolutionIsWrittenAtThreeHundredDpi) {
    // Zero stands for no resolution here. The writer fills in 300 dots per inch, and 300 / 0.0254
    // rounds to the 11811 pixels per metre checked below.
    Picture p = patternPicture(PictureType::Grey, 4, 4, 0, 0);
    PictureFile back;
    ASSERT_EQ(readWith(readPngPicture, writePng(p), back), Outcome::done());
    EXPECT_EQ(readBitmapHeader(back.picture.bitmapInfo).xPixelsPerMetre, 11811);
    EXPECT_EQ(readBitmapHeader(back.picture.bitmapInfo).yPixelsPerMetre, 11811);
}

// Every variant of the format, plain and interlaced, to the picture and the notice expected.
TEST(Png, EveryVariantReadsToTheExpectedPixels) {
    // Keeps samples within 0 to max by the remainder, so max also bounds the palette index and
    // must stay below the variant's number of entries.
    const auto grey = [](uint32_t max) {
        return [max](uint32_t x, uint32_t y, uint32_t) { return (x * 5 + y * 3) % (max + 1); };
    };
    const std::string reduced16 = std::string(msg::kPngNoticePrefix) + msg::kPngReduced16;
    const std::string onWhite = std::string(msg::kPngNoticePrefix) + msg::kPngAlphaOnWhite;
    const std::string both = reduced16 + ", " + msg::kPngAlphaOnWhite;
    const std::string paletteDropped =
        std::string(msg::kPngNoticePrefix) + msg::kPngPaletteAlphaDropped;
    struct Case {
        const char* name;
        Variant variant;
        PictureType type;
        // The expected colour of pixel (x, y), from the samples.
        std::function<std::array<uint8_t, 3>(const Variant&, uint32_t, uint32_t)> expect;
        std::string notice;
    };
    // Stretches samples to the full 8-bit range: of 2 bits, 1 becomes 85 and 3 becomes 255. With
    // 16 bits this equals dividing by 257.
    const auto greyScaled = [](uint32_t max) {
        return [max](const Variant& v, uint32_t x, uint32_t y) {
            const uint8_t g = round8(v.sample(x, y, 0) * 255.0 / max);
            return std::array<uint8_t, 3>{g, g, g};
        };
    };
    // Blends a sample over white on the sample's own scale. Grey 28 with alpha 23 of 255 gives
    // 2.53 + 232 = 234.53, which round8 makes 235.
    const auto overWhite = [](double c, double a, double max) {
        return c * a / max + max * (max - a) / max;
    };
    const auto paletteColour = [](const Variant& v, uint32_t x, uint32_t y) {
        const uint32_t i = v.sample(x, y, 0);
        return std::array<uint8_t, 3>{uint8_t(i * 3), uint8_t(200 - i), uint8_t(i * 7)};
    };
    const auto rgb16 = [](uint32_t x, uint32_t y, uint32_t c) {
        return c == 3 ? (x * 9000 + y * 5000) % 65536
                      : (x * 4099 + y * 257 * 13 + c * 9999) % 65536;
    };
    const auto rgb8 = [](uint32_t x, uint32_t y, uint32_t c) {
        return c == 3 ? (x + y) % 3 * 120 : (x * 40 + y * 23 + c * 77) % 256;
    };
    // Notices are expected where something was lost or blended: the fully opaque alpha case
    // expects none. In the last case no pixel uses the transparent entry 1, as 5x + 3y is never 1
    // and stays below 100, yet the notice is still due.
    const Case cases[] = {
        {"grey 1 bit", {0, 1, false, grey(1)}, PictureType::BlackWhite, greyScaled(1), ""},
        {"grey 1 bit interlaced",
         {0, 1, true, grey(1)},
         PictureType::BlackWhite,
         greyScaled(1),
         ""},
        {"grey 1 bit, black transparent",
         {0, 1, false, grey(1), 1},
         PictureType::BlackWhite,
         [](const Variant&, uint32_t, uint32_t) {
             // Black pixels turn white through the transparent colour and the others are white
             // already, so the whole picture is white.
             return std::array<uint8_t, 3>{255, 255, 255};
         },
         onWhite},
        {"grey 2 bits", {0, 2, false, grey(3)}, PictureType::Grey, greyScaled(3), ""},
        {"grey 4 bits interlaced", {0, 4, true, grey(15)}, PictureType::Grey, greyScaled(15), ""},
        {"grey 8 bits, 0 transparent",
         {0, 8, false, grey(255), 1},
         PictureType::Grey,
         [](const Variant& v, uint32_t x, uint32_t y) {
             const uint8_t g = v.sample(x, y, 0) == 0 ? 255 : uint8_t(v.sample(x, y, 0));
             return std::array<uint8_t, 3>{g, g, g};
         },
         onWhite},
        {"grey 16 bits interlaced",
         {0, 16, true, [](uint32_t x, uint32_t y, uint32_t) { return (x * 7001 + y * 3) % 65536; }},
         PictureType::Grey,
         greyScaled(65535),
         reduced16},
        {"grey and alpha",
         {4, 8, false, [](uint32_t x, uint32_t y, uint32_t c) { return c ? x * 23 : y * 28; }},
         PictureType::Grey,
         [&](const Variant& v, uint32_t x, uint32_t y) {
             const uint8_t g = round8(overWhite(v.sample(x, y, 0), v.sample(x, y, 1), 255));
             return std::array<uint8_t, 3>{g, g, g};
         },
         onWhite},
        {"grey and alpha, all opaque",
         {4, 8, false, [](uint32_t x, uint32_t y, uint32_t c) { return c ? 255 : x * 9 + y; }},
         PictureType::Grey,
         greyScaled(255),
         ""},
        {"RGB, black transparent",
         {2, 8, false, [](uint32_t x, uint32_t y, uint32_t c) { return (x + y) % 3 ? c * 90 : 0; },
          1},
         PictureType::TrueColour,
         [](const Variant& v, uint32_t x, uint32_t y) {
             // A pixel is transparent when its three samples all match. Red is 0 in every pixel
             // here, so matching on one channel alone would wrongly whiten the rest.
             const bool key =
                 v.sample(x, y, 0) == 0 && v.sample(x, y, 1) == 0 && v.sample(x, y, 2) == 0;
             return key ? std::array<uint8_t, 3>{255, 255, 255}
                        : std::array<uint8_t, 3>{0, 90, 180};
         },
         onWhite},
        {"RGBA 8 bits interlaced",
         {6, 8, true, rgb8},
         PictureType::TrueColour,
         [&](const Variant& v, uint32_t x, uint32_t y) {
             std::array<uint8_t, 3> o;
             for (uint32_t c = 0; c < 3; ++c)
                 o[c] = round8(overWhite(v.sample(x, y, c), v.sample(x, y, 3), 255));
             return o;
         },
         onWhite},
        {"RGBA 16 bits interlaced",
         {6, 16, true, rgb16},
         PictureType::TrueColour,
         [&](const Variant& v, uint32_t x, uint32_t y) {
             std::array<uint8_t, 3> o;
             // The blend is done and rounded at 16 bits before the reduction to 8. Dividing by 257
             // maps 65535 exactly to 255.
             for (uint32_t c = 0; c < 3; ++c)
                 o[c] = round8(std::lround(overWhite(v.sample(x, y, c), v.sample(x, y, 3), 65535)) /
                               257.0);
             return o;
         },
         both},
        {"palette 1 bit", {3, 1, false, grey(1), 0, 2}, PictureType::Palette, paletteColour, ""},
        {"palette 2 bits interlaced",
         {3, 2, true, grey(3), 0, 4},
         PictureType::Palette,
         paletteColour,
         ""},
        {"palette 4 bits", {3, 4, false, grey(15), 0, 16}, PictureType::Palette, paletteColour, ""},
        {"palette 8 bits, alpha dropped",
         {3, 8, false, grey(99), 2, 100},
         PictureType::Palette,
         paletteColour,
         paletteDropped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A single pixel leaves all but the first interlace pass empty. At 11 by 9 each of the
        // seven passes has pixels, and rows of packed samples end inside a byte.
        for (auto [w, h] : {std::pair{1u, 1u}, std::pair{11u, 9u}}) {
            const Bytes file = encodeVariant(c.variant, w, h);
            PictureFile out;
            ASSERT_EQ(readWith(readPngPicture, file, out), Outcome::done());
            ASSERT_EQ(out.picture.pictureType, c.type);
            const Rgb got = pictureRgb(out.picture);
            ASSERT_EQ(got.width, w);
            ASSERT_EQ(got.height, h);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    const auto want = c.expect(c.variant, x, y);
                    ASSERT_EQ(
                        (std::array<uint8_t, 3>{got.at(x, y)[0], got.at(x, y)[1], got.at(x, y)[2]}),
                        want)
                        << "pixel " << x << "," << y;
                }
            // The notice is compared for the larger size alone; the single-pixel file is checked
            // for its colour and resolution.
            if (w > 1) EXPECT_EQ(out.statusNotice, c.notice);
            EXPECT_EQ(readBitmapHeader(out.picture.bitmapInfo).xPixelsPerMetre, 5000);
            EXPECT_EQ(readBitmapHeader(out.picture.bitmapInfo).yPixelsPerMetre, 4000);
        }
    }
}

TEST(Png, ResolutionInAnUnknownUnitIsNone) {
    // Unit 0 makes the file's 5000 and 4000 a mere ratio, so the reader must report 0 rather than
    // take them as pixels per metre.
    const Variant v{0, 8, false, [](uint32_t, uint32_t, uint32_t) { return 9u; }};
    PictureFile out;
    ASSERT_EQ(readWith(readPngPicture, encodeVariant(v, 3, 3, 0), out), Outcome::done());
    EXPECT_EQ(readBitmapHeader(out.picture.bitmapInfo).xPixelsPerMetre, 0);
}

TEST(Png, HostileFilesAreRefused) {
    const Variant v{2, 8, false, [](uint32_t x, uint32_t y, uint32_t c) { return x ^ y ^ c; }};
    const Bytes good = encodeVariant(v, 40, 30);
    Bytes badCrc = good;
    // The last 16 bytes are the IDAT's CRC and the 12-byte IEND chunk, so 20 from the end still
    // changes data that the CRC covers.
    badCrc[good.size() - 20] ^= 0x55;  // inside the IDAT data
    Bytes badSignature = good;
    badSignature[1] = 'Q';
    struct Case {
        const char* name;
        Bytes file;
        Outcome expected;
    };
    // withSize supplies a fitting CRC, so the resized files are refused for their dimensions and
    // not for a checksum. Cutting 30 bytes removes the IEND, the IDAT's CRC and 14 bytes of its
    // data.
    const Case cases[] = {
        {"bad CRC", badCrc, unreadable(Reason::CorruptData)},
        {"bad signature", badSignature, unreadable(Reason::CorruptData)},
        {"cut in the IDAT", Bytes(good.begin(), good.end() - 30), unreadable(Reason::Truncated)},
        {"zero width", withSize(good, 0, 30), unreadable(Reason::CorruptData)},
        {"100000 x 100000", withSize(good, 100000, 100000), unreadable(Reason::TooLarge)},
        {"60000 x 60000 RGB", withSize(good, 60000, 60000), unreadable(Reason::TooLarge)},
        // Within the picture's limit, but a few hundred bytes cannot fill 900 megabytes.
        {"30000 x 10000 RGB", withSize(good, 30000, 10000),
         Outcome::refused(Reason::DataTooShort, msg::kPictureDataTooShort)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PictureFile out;
        EXPECT_EQ(readWith(readPngPicture, c.file, out), c.expected);
        EXPECT_FALSE(out.picture.hasPicture);
        EXPECT_TRUE(out.statusNotice.empty());
    }
    readEveryPrefix(readPngPicture, good, 7);
}

// A refused file leaves the picture the user has, and a good one brings its notice along.
TEST(Png, OpeningKeepsThePictureOnRefusalAndPassesTheNotice) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    // Alpha reaches at most 19000 of 65535, so each pixel is blended, and the depth is 16 bits:
    // the good file earns both parts of the notice.
    const Variant alpha{4, 16, false,
                        [](uint32_t x, uint32_t, uint32_t c) { return c ? x * 1000 : 4242u; }};
    const Bytes good = encodeVariant(alpha, 20, 10);
    writeFile(dir.file("good.png"), good);
    writeFile(dir.file("bad.png"), Bytes(good.begin(), good.begin() + good.size() / 2));

    Picture picture = patternPicture(PictureType::Grey, 5, 5, 11811, 11811);
    // A copy is needed because openPictureFile gets the picture itself to change.
    const Bytes before(picture.pixels.begin(), picture.pixels.end());
    vistarel::vector::Drawing drawing;
    vistarel::common::Progress progress;
    std::string notice, status = "old";
    EXPECT_TRUE(vistarel::formats::openPictureFile(dir.file("bad.png"), picture, drawing, progress,
                                                   notice, {}, nullptr, nullptr, &status)
                    .isRefused());
    EXPECT_EQ(Bytes(picture.pixels.begin(), picture.pixels.end()), before);
    EXPECT_EQ(status, "old");
    // Runs on the same variables after the refusal, so it also shows that they are still usable.
    // The reader's remark replaces the old status, while notice stays empty.
    ASSERT_EQ(vistarel::formats::openPictureFile(dir.file("good.png"), picture, drawing, progress,
                                                 notice, {}, nullptr, nullptr, &status),
              Outcome::done());
    EXPECT_EQ(picture.width(), 20u);
    EXPECT_TRUE(notice.empty());
    EXPECT_EQ(status, std::string(msg::kPngNoticePrefix) + msg::kPngReduced16 + ", " +
                          msg::kPngAlphaOnWhite);
}
