/*
 * Tests the GIF reader mainly against files built in memory, where each field and each LZW code is
 * under the test's control. Pixel indices go through makeGif, which adds headers and colour
 * tables, reorders interlaced rows, has lzwEncode pack the codes through BitSink and cuts the
 * result into sub-blocks. The reader then has to return the same indices, or the exact reason for
 * refusing a damaged file. Since a writer and a reader can share a misunderstanding, the last
 * tests bring in outside programs, as makers of files and as a second decoder.
 */
#include "core/formats/gif_reader.h"

#include <map>

#include "format_test_support.h"

using namespace fmt_test;
using vistarel::formats::PictureFile;
using vistarel::formats::readGifPicture;

namespace {

// A small GIF writer of our own, with knobs for the cases other writers never produce.
struct GifOptions {
    // Sets the literal codes 0 to 2^n - 1; the first codes written are one bit wider. The tests
    // treat 2 to 11 as the legal range.
    int minCodeSize = 8;
    // From 1 to 255, as the length is stored in one byte. With 0 the loop in makeGif would never
    // advance.
    size_t subBlock = 255;  // data sub-block length
    bool interlace = false;
    bool clearWhenFull = true;  // false: keep coding with a full table
    bool globalTable = true;
    bool localTable = false;
    int tableBits = 8;        // colour table of 2^tableBits entries
    bool extensions = false;  // a comment and a graphic control block first
};

// Packs codes of varying width into bytes, lowest bit first, as GIF wants them.
class BitSink {
public:
    void put(int code, int width) {
        // Fewer than 8 bits are waiting on entry and a code has at most 12, so 32 bits are ample.
        // The code must fit its width, or its extra bits would spoil the next one. Codes 4, 1, 2
        // at 3 bits each give the byte 0x8C and leave one bit waiting.
        acc_ |= uint32_t(code) << bits_;
        bits_ += width;
        while (bits_ >= 8) {
            bytes.push_back(static_cast<uint8_t>(acc_));
            acc_ >>= 8;
            bits_ -= 8;
        }
    }
    // Writes the last, partly filled byte with zeros above the waiting bits. Call it once after
    // the final code; without it up to 7 bits would be lost.
    void flush() {
        if (bits_ > 0) bytes.push_back(static_cast<uint8_t>(acc_));
        acc_ = 0;
        bits_ = 0;
    }
    std::vector<uint8_t> bytes;

private:
    uint32_t acc_ = 0;
    int bits_ = 0;
};

// Grows the current string while the table knows it, writes its code when it does not, and enters
// the string plus the new pixel as the next code. The string is held as a code, so the dictionary
// key is just that code and one pixel.
std::vector<uint8_t> lzwEncode(const std::vector<uint8_t>& pixels, int minCodeSize,
                               bool clearWhenFull) {
    // The two codes after the literals are reserved, so new strings start at clear + 2: with
    // minCodeSize 2 clear is 4, end is 5 and the first string is 6.
    const int clear = 1 << minCodeSize, end = clear + 1;
    BitSink out;
    std::map<std::pair<int, int>, int> dict;
    int width = minCodeSize + 1, next = clear + 2;
    out.put(clear, width);
    // -1 means no string has been started. With no pixels at all, just the clear and end codes are
    // written.
    int prefix = -1;
    for (uint8_t px : pixels) {
        // Masked so that a pixel can never be mistaken for the clear or end code.
        const int c = px & (clear - 1);
        if (prefix < 0) {
            prefix = c;
            continue;
        }
        auto it = dict.find({prefix, c});
        if (it != dict.end()) {
            prefix = it->second;
            continue;
        }
        out.put(prefix, width);
        if (next < 4096) {
            dict[{prefix, c}] = next++;
            // Greater than, not equal: code 8 is the first that needs 4 bits, and it can be
            // written once it has been entered, when next is 9. Widening at next == 8 would put
            // the encoder one code ahead of the decoder. The width stops at 12.
            if (next > (1 << width) && width < 12) ++width;
        } else if (clearWhenFull) {
            // The clear code itself still goes out at the old width; the smaller width holds from
            // the code after it. If clearing is off, the table stays frozen at 4096 entries and
            // coding goes on at 12 bits.
            out.put(clear, width);
            dict.clear();
            width = minCodeSize + 1;
            next = clear + 2;
        }
        prefix = c;
    }
    if (prefix >= 0) out.put(prefix, width);
    out.put(end, width);
    out.flush();
    return out.bytes;
}

// The salt shifts red and blue, so a global table (salt 0) and a local one (salt 1) differ in each
// entry and a reader using the wrong one is caught.
std::vector<uint8_t> colourTable(int bits, int salt) {
    std::vector<uint8_t> t;
    for (int i = 0; i < (1 << bits); ++i) {
        t.push_back(static_cast<uint8_t>(i * 3 + salt));
        t.push_back(static_cast<uint8_t>(255 - i));
        t.push_back(static_cast<uint8_t>(i * 7 + salt));
    }
    return t;
}

// The pixels are w * h indices, one byte each, top row first, whether or not the file is to be
// interlaced.
std::vector<uint8_t> makeGif(const std::vector<uint8_t>& rowsTopDown, uint16_t w, uint16_t h,
                             const GifOptions& o) {
    std::vector<uint8_t> f = {'G', 'I', 'F', '8', '9', 'a'};
    auto le16 = [&](uint16_t v) {
        f.push_back(static_cast<uint8_t>(v));
        f.push_back(static_cast<uint8_t>(v >> 8));
    };
    le16(w);
    le16(h);
    // The top bit announces the table and the low three bits hold its size less one: 16 entries,
    // tableBits 4, give 0x83.
    f.push_back(static_cast<uint8_t>(o.globalTable ? 0x80 | (o.tableBits - 1) : 0));
    f.push_back(0);
    f.push_back(0);
    if (o.globalTable) {
        auto t = colourTable(o.tableBits, 0);
        f.insert(f.end(), t.begin(), t.end());
    }
    if (o.extensions) {
        const uint8_t comment[] = {'!', 0xFE, 5, 'h', 'e', 'l', 'l', 'o', 0};
        const uint8_t control[] = {'!', 0xF9, 4, 0, 0, 0, 0, 0};
        f.insert(f.end(), std::begin(comment), std::end(comment));
        f.insert(f.end(), std::begin(control), std::end(control));
    }
    f.push_back(',');
    le16(0);
    le16(0);
    le16(w);
    le16(h);
    f.push_back(static_cast<uint8_t>((o.interlace ? 0x40 : 0) |
                                     (o.localTable ? 0x80 | (o.tableBits - 1) : 0)));
    if (o.localTable) {
        auto t = colourTable(o.tableBits, 1);
        f.insert(f.end(), t.begin(), t.end());
    }
    std::vector<uint8_t> order;
    if (!o.interlace) {
        order = rowsTopDown;
    } else {
        // First row and step of each pass. Ten rows are stored in the order 0, 8, 4, 2, 6, 1, 3,
        // 5, 7, 9.
        const int passes[4][2] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
        for (auto& p : passes)
            for (int y = p[0]; y < h; y += p[1])
                order.insert(order.end(), rowsTopDown.begin() + y * w,
                             rowsTopDown.begin() + (y + 1) * w);
    }
    f.push_back(static_cast<uint8_t>(o.minCodeSize));
    const auto data = lzwEncode(order, o.minCodeSize, o.clearWhenFull);
    // Each piece carries its length in front. The cuts ignore code boundaries, so one code may lie
    // across two or more sub-blocks.
    for (size_t i = 0; i < data.size(); i += o.subBlock) {
        const size_t n = std::min(o.subBlock, data.size() - i);
        f.push_back(static_cast<uint8_t>(n));
        f.insert(f.end(), data.begin() + i, data.begin() + i + n);
    }
    // An empty sub-block ends the image data; the ';' after it ends the file.
    f.push_back(0);
    f.push_back(';');
    return f;
}

std::vector<uint8_t> indices(uint32_t w, uint32_t h, int bits, uint32_t seed = 3) {
    std::vector<uint8_t> v(size_t(w) * h);
    uint32_t s = seed;
    for (size_t i = 0; i < v.size(); ++i) {
        s = s * 1103515245u + 12345u;
        // Runs and noise, so strings of many lengths appear.
        v[i] = static_cast<uint8_t>((((i / 5) & 1) ? (s >> 16) : i / 7) & ((1u << bits) - 1));
    }
    return v;
}

// For palette pictures, one byte a pixel. Just width() bytes of each row are taken, so any padding
// after them does not count.
std::vector<uint8_t> pictureIndices(const Picture& p) {
    std::vector<uint8_t> v;
    for (uint32_t y = 0; y < p.height(); ++y)
        v.insert(v.end(), p.pictureRow(y), p.pictureRow(y) + p.width());
    return v;
}

bool decodeGif(const std::vector<uint8_t>& file, PictureFile& out) {
    return readWith(readGifPicture, file, out).isDone();
}

}  // namespace

// The cases take the code size to both ends, 2 and 11. At 11 the first code already has the full
// 12 bits. Sub-blocks of one byte split each code, and the one-pixel-wide picture leaves interlace
// passes with just a row or two.
TEST(GifReader, DecodesCodeSizesSubBlockSizesAndInterlace) {
    struct Case {
        int minCodeSize, tableBits;
        size_t subBlock;
        bool interlace, clearWhenFull;
        uint16_t w, h;
    } cases[] = {
        {2, 2, 255, false, true, 17, 9},      {2, 2, 1, false, true, 17, 9},
        {8, 8, 3, false, true, 61, 37},       {8, 8, 2, true, true, 61, 37},
        {8, 8, 255, false, false, 200, 150},  // well over 4096 codes, never cleared
        {8, 8, 7, true, false, 200, 150},     {11, 8, 1, false, true, 33, 20},
        {11, 8, 254, false, false, 128, 128}, {4, 4, 5, true, true, 1, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code size " << c.minCodeSize << " block " << c.subBlock
                                        << " interlace " << c.interlace);
        GifOptions o;
        o.minCodeSize = c.minCodeSize;
        o.tableBits = c.tableBits;
        o.subBlock = c.subBlock;
        o.interlace = c.interlace;
        o.clearWhenFull = c.clearWhenFull;
        const auto px = indices(c.w, c.h, c.tableBits);
        PictureFile out;
        ASSERT_TRUE(decodeGif(makeGif(px, c.w, c.h, o), out));
        EXPECT_EQ(out.picture.pictureType, PictureType::Palette);
        EXPECT_EQ(out.picture.width(), c.w);
        EXPECT_EQ(out.picture.height(), c.h);
        EXPECT_EQ(pictureIndices(out.picture), px);
    }
}

TEST(GifReader, InterlacedTenRowsPutFirstRowOfPassTwoAtRowFour) {
    // Row y holds the value y, so the decoded order shows where each row went.
    std::vector<uint8_t> px;
    // Four equal pixels for each row, so a misplaced row shows at once in the comparison.
    for (int y = 0; y < 10; ++y) px.insert(px.end(), 4, static_cast<uint8_t>(y));
    GifOptions o;
    o.interlace = true;
    PictureFile out;
    ASSERT_TRUE(decodeGif(makeGif(px, 4, 10, o), out));
    EXPECT_EQ(pictureIndices(out.picture), px);
    EXPECT_EQ(out.picture.pictureRow(4)[0], 4);
}

// The global table is written too, so the reader must prefer the local one, whose entry 0 has red
// 1 instead of 0. The two extension blocks in front have to be skipped on the way.
TEST(GifReader, LocalTableReplacesGlobalAndLeavesTheRestBlack) {
    GifOptions o;
    o.tableBits = 4;
    o.localTable = true;
    o.extensions = true;
    PictureFile out;
    ASSERT_TRUE(decodeGif(makeGif(indices(8, 8, 4), 8, 8, o), out));
    const auto local = colourTable(4, 1);
    for (int i = 0; i < 16; ++i) {
        const auto e = out.picture.paletteEntry(i);
        EXPECT_EQ(e.red, local[3 * i]);
        EXPECT_EQ(e.green, local[3 * i + 1]);
        EXPECT_EQ(e.blue, local[3 * i + 2]);
    }
    // The file defines 16 colours but the picture keeps a palette of 256, so the remaining entries
    // must be cleared and not left holding global colours or garbage.
    for (int i = 16; i < 256; ++i) {
        const auto e = out.picture.paletteEntry(i);
        EXPECT_EQ(e.red | e.green | e.blue, 0) << i;
    }
    const auto h = vistarel::document::readBitmapHeader(out.picture.bitmapInfo);
    EXPECT_EQ(h.coloursUsed, 256u);
    EXPECT_EQ(h.bitCount, 8);
    EXPECT_EQ(h.xPixelsPerMetre, 11811);
}

// Four codes are spread evenly from black to white, i * 255 / 3, which gives 85 for index 1.
TEST(GifReader, WithoutAnyColourTableUsesAGreyRamp) {
    GifOptions o;
    o.globalTable = false;
    o.minCodeSize = 2;
    o.tableBits = 2;
    PictureFile out;
    ASSERT_TRUE(decodeGif(makeGif(indices(5, 5, 2), 5, 5, o), out));
    EXPECT_EQ(out.picture.paletteEntry(0).red, 0);
    EXPECT_EQ(out.picture.paletteEntry(1).green, 85);
    EXPECT_EQ(out.picture.paletteEntry(3).blue, 255);
}

TEST(GifReader, RefusesFilesWithoutAnImage) {
    const auto good = makeGif(indices(4, 4, 8), 4, 4, GifOptions{});
    auto trailerFirst = good;
    // 13 bytes of signature and screen fields plus 256 x 3 bytes of colour table. A ';' is slipped
    // in before the image, and the reader must stop there though a good image follows.
    trailerFirst.resize(13 + 768);
    trailerFirst.push_back(';');
    trailerFirst.insert(trailerFirst.end(), good.begin() + 13 + 768, good.end());
    auto badSignature = good;
    badSignature[0] = 'X';
    auto codeSize12 = good, codeSize1 = good, zeroWidth = good, zeroHeight = good;
    // Offsets from here: width at 5, height at 7, flags at 9 and the minimum code size at 10.
    const size_t descriptor = 13 + 768;  // the ',' byte
    codeSize12[descriptor + 10] = 12;
    codeSize1[descriptor + 10] = 1;
    zeroWidth[descriptor + 5] = zeroWidth[descriptor + 6] = 0;
    zeroHeight[descriptor + 7] = zeroHeight[descriptor + 8] = 0;
    // An extension that never ends and a block scan that runs off the end.
    std::vector<uint8_t> endlessExtension(good.begin(), good.begin() + descriptor);
    // The block promises 10 bytes and the file ends after two.
    endlessExtension.insert(endlessExtension.end(), {'!', 0xFE, 10, 'a', 'b'});
    std::vector<uint8_t> noSeparator(good.begin(), good.begin() + descriptor);
    noSeparator.insert(noSeparator.end(), {0x00, 0x17, 0x42});
    const struct {
        const char* what;
        const std::vector<uint8_t>* file;
        Reason reason;
    } cases[] = {{"trailer first", &trailerFirst, Reason::CorruptData},
                 {"bad signature", &badSignature, Reason::CorruptData},
                 {"code size 12", &codeSize12, Reason::CorruptData},
                 {"code size 1", &codeSize1, Reason::CorruptData},
                 {"width 0", &zeroWidth, Reason::CorruptData},
                 {"height 0", &zeroHeight, Reason::CorruptData},
                 {"endless extension", &endlessExtension, Reason::Truncated},
                 {"no separator", &noSeparator, Reason::Truncated}};
    for (const auto& c : cases) {
        PictureFile out;
        EXPECT_EQ(readWith(readGifPicture, *c.file, out), unreadable(c.reason)) << c.what;
        // A refusal must also leave no picture behind, or a caller could show a half-read one.
        EXPECT_FALSE(out.picture.hasPicture);
    }
    auto codeSize11 = good;
    codeSize11[descriptor + 10] = 11;  // legal; the data is now nonsense but must not hurt
    PictureFile out;
    EXPECT_TRUE(decodeGif(codeSize11, out));
}

TEST(GifReader, CodeBeyondTheNextFreeEndsTheDataAndKeepsWhatCameBefore) {
    // Code size 2: clear 4, end 5. After clear, 1, 2 the table holds 6 = "1 2"; code 7 is the
    // string being defined ("2 2"), which widens codes to 4 bits; 15 is far beyond next free 8.
    BitSink bits;
    bits.put(4, 3);
    bits.put(1, 3);
    bits.put(2, 3);
    bits.put(7, 3);
    bits.put(15, 4);
    // A valid code after the bad one: a reader that skipped the bad code and went on would draw
    // one more pixel of value 1.
    bits.put(1, 4);
    bits.flush();
    // A picture of 8 x 1 pixels; 0x81 announces a global table of four entries, which the loop
    // below fills.
    std::vector<uint8_t> f = {'G', 'I', 'F', '8', '7', 'a', 8, 0, 1, 0, 0x81, 0, 0};
    for (int i = 0; i < 4; ++i)
        f.insert(f.end(), {uint8_t(i * 60), uint8_t(i * 60), uint8_t(i * 60)});
    f.insert(f.end(), {',', 0, 0, 0, 0, 8, 0, 1, 0, 0, 2, static_cast<uint8_t>(bits.bytes.size())});
    f.insert(f.end(), bits.bytes.begin(), bits.bytes.end());
    f.insert(f.end(), {0, ';'});
    PictureFile out;
    ASSERT_TRUE(decodeGif(f, out));
    // Codes 1, 2 and 7 yield 1, 2, 2 2. The four pixels never reached stay at index 0, and the
    // read still counts as a success.
    EXPECT_EQ(pictureIndices(out.picture), (std::vector<uint8_t>{1, 2, 2, 2, 0, 0, 0, 0}));
}

TEST(GifReader, EveryTruncationIsSafe) {
    GifOptions o;
    // Short sub-blocks give many length bytes, so the cuts fall on lengths as well as inside data,
    // extensions and the colour table.
    o.subBlock = 9;
    o.interlace = true;
    o.extensions = true;
    readEveryPrefix(readGifPicture, makeGif(indices(23, 11, 8), 23, 11, o));
}

TEST(GifReader, MatchesNetpbmAndImageMagickWriters) {
    REQUIRE_TOOL("/usr/bin/ppmtogif");
    REQUIRE_TOOL("/usr/bin/convert");
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    // At most 256 colours, so the writers can keep each one exactly and the result can be compared
    // without tolerance.
    const Rgb src = pattern(67, 45, 256);
    writeFile(dir.file("in.ppm"), ppmBytes(src));
    const std::string in = dir.file("in.ppm");
    const std::pair<std::string, std::string> makers[] = {
        {"plain.gif", "/usr/bin/ppmtogif " + in + " > " + dir.file("plain.gif") + " 2>/dev/null"},
        {"inter.gif",
         "/usr/bin/ppmtogif -interlace " + in + " > " + dir.file("inter.gif") + " 2>/dev/null"},
        {"im.gif", "/usr/bin/convert " + in + " " + dir.file("im.gif")},
        {"im-inter.gif", "/usr/bin/convert " + in + " -interlace GIF " + dir.file("im-inter.gif")},
    };
    for (const auto& [name, cmd] : makers) {
        SCOPED_TRACE(name);
        ASSERT_EQ(run(cmd), 0);
        PictureFile out;
        ASSERT_TRUE(decodeGif(readFile(dir.file(name)), out));
        // Compared as colours, not indices, because each writer may order its palette as it likes.
        EXPECT_TRUE(pictureRgb(out.picture) == src);
    }
}

TEST(GifReader, AgreesWithGiflibOnHandBuiltFiles) {
    REQUIRE_TOOL("/usr/bin/gif2rgb");
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    // The hardest mix for a decoder: codes split over one-byte blocks, a table that fills up and
    // is never cleared, and interlaced rows.
    GifOptions o;
    o.subBlock = 1;
    o.clearWhenFull = false;
    o.interlace = true;
    const auto file = makeGif(indices(150, 120, 8), 150, 120, o);
    writeFile(dir.file("a.gif"), file);
    ASSERT_EQ(run("/usr/bin/gif2rgb -1 -o " + dir.file("a.rgb") + " " + dir.file("a.gif")), 0);
    const auto rgb = readFile(dir.file("a.rgb"));
    PictureFile out;
    ASSERT_TRUE(decodeGif(file, out));
    // The tool's output is bare RGB samples without a size, so just the sample bytes are compared.
    EXPECT_EQ(pictureRgb(out.picture).rgb, rgb);
}
