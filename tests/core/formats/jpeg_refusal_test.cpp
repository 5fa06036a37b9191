// Files the reader refuses, damaged and hostile files, and the header fields it takes over.

#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "core/common/messages.h"
#include "core/formats/jpeg_decoder_internal.h"
#include "core/formats/jpeg_encoder_internal.h"
#include "idct_reference.h"
#include "jpeg_test_support.h"

using namespace jpegtest;
using namespace vistarel;
using formats::PictureFile;

namespace {

// Checks use EXPECT, since ASSERT needs a function returning void. A failed tool run is therefore
// recorded, and the function still goes on to read the output file.
std::vector<uint8_t> cjpegFile(int width, int height, int channels, const std::string& options) {
    ScratchDir dir;
    EXPECT_TRUE(haveTool(kCjpeg));
    writePnm(dir.path("in.pnm"), photoLike(width, height, channels, 2));
    EXPECT_EQ(run(std::string(kCjpeg) + " " + options + " -outfile " + dir.path("out.jpg") + " " +
                      dir.path("in.pnm"),
                  dir),
              0);
    return readFile(dir.path("out.jpg"));
}

// Offset of the first 0xFF <marker> at or after `from`.
size_t findMarker(const std::vector<uint8_t>& f, uint8_t marker, size_t from = 0) {
    // Compares raw bytes without stepping over segments. The bound i + 1 < size also holds for an
    // empty file. A miss records a failure and returns 0, so the caller's offsets then count from
    // the start of the file.
    for (size_t i = from; i + 1 < f.size(); ++i)
        if (f[i] == 0xFF && f[i + 1] == marker) return i;
    ADD_FAILURE() << "marker " << int(marker) << " not found";
    return 0;
}

using vistarel::common::Outcome;
using vistarel::common::Reason;

// Pins the reason as well as the message, and demands that a refused file leaves no picture
// behind.
void expectRefused(const std::vector<uint8_t>& file, Reason reason, const std::string& what) {
    PictureFile out;
    EXPECT_EQ(readJpeg(file, out), Outcome::refused(reason, msg::kCannotRead)) << what;
    EXPECT_FALSE(out.picture.hasPicture) << what;
}

// Takes the file by value, so the caller's base file stays intact for the next case. The bytes are
// inserted as given: marker and length field must already be in them.
std::vector<uint8_t> withSegment(std::vector<uint8_t> f, size_t at,
                                 std::initializer_list<uint8_t> bytes) {
    f.insert(f.begin() + static_cast<long>(at), bytes);
    return f;
}

// A grey 8x8 file's headers up to and including SOS, followed by the given coded bits.
std::vector<uint8_t> greyWithCodedData(const std::vector<uint8_t>& data) {
    auto f = cjpegFile(8, 8, 1, "-grayscale");
    const size_t sos = findMarker(f, 0xDA);
    // The big-endian length counts its own two bytes but not the marker, hence the 2. A scan of
    // one component has length 8, so its coded data starts 10 bytes after the marker.
    const size_t end = sos + 2 + ((size_t{f[sos + 2]} << 8) | f[sos + 3]);
    f.resize(end);
    f.insert(f.end(), data.begin(), data.end());
    f.insert(f.end(), {0xFF, 0xD9});
    return f;
}

// Codes the given DC and AC symbols of the standard luminance tables (no extra bits).
std::vector<uint8_t> codeSymbols(int dcSymbol, std::initializer_list<int> acSymbols) {
    using namespace formats::jpeg;
    // Uses the encoder's own tables and bit writer, so the test data follows the same code
    // assignment as files the encoder makes.
    EncodeTable dc, ac;
    buildEncodeTable(kLuminanceDc, dc);
    buildEncodeTable(kLuminanceAc, ac);
    vistarel::common::ByteBlock out;
    BitWriter w(out);
    w.reserve(256);
    w.put(dc.code[dcSymbol], dc.length[dcSymbol]);
    for (int s : acSymbols) {
        w.put(ac.code[s], ac.length[s]);
        // The low four bits of an AC symbol say how many value bits follow, and they are written
        // as the number 1: 0xF1 gets one bit, 0xF0 and 0x00 get none. The DC symbol gets no value
        // bits, so only category 0 forms a complete DC value.
        if (s & 15) w.put(1, s & 15);
    }
    w.finish();
    w.close();
    return {out.begin(), out.end()};
}

}  // namespace

TEST(JpegRefusal, VariantsWeDoNotRead) {
    expectRefused(cjpegFile(16, 16, 3, "-progressive"), Reason::UnsupportedVariant, "progressive");
    expectRefused(cjpegFile(16, 16, 3, "-arithmetic"), Reason::UnsupportedVariant, "arithmetic");
    // The -restart option counts rows of MCUs, or single MCUs with the suffix B. Both forms write
    // a restart interval other than zero, which the reader refuses.
    expectRefused(cjpegFile(32, 32, 3, "-restart 1"), Reason::UnsupportedVariant,
                  "restart every row");
    expectRefused(cjpegFile(32, 32, 1, "-grayscale -restart 2B"), Reason::UnsupportedVariant,
                  "restart every 2 blocks");

    // The next cases change one byte of a good file each. In the frame header, offset 4 after the
    // marker is the sample precision; in APP0, offset 9 is the major version, after the marker,
    // the length and the five bytes of the identifier.
    const auto base = cjpegFile(16, 16, 3, "");
    const size_t sof = findMarker(base, 0xC0);
    auto twelveBit = base;
    twelveBit[sof + 4] = 12;
    expectRefused(twelveBit, Reason::UnsupportedVariant, "12-bit");
    auto lossless = base;
    lossless[sof + 1] = 0xC3;
    expectRefused(lossless, Reason::UnsupportedVariant, "lossless");
    auto jfif2 = base;
    jfif2[findMarker(base, 0xE0) + 9] = 2;
    expectRefused(jfif2, Reason::UnsupportedVariant, "JFIF 2.x");

    ASSERT_TRUE(haveTool(kMagick));
    ScratchDir dir;
    writePnm(dir.path("in.ppm"), photoLike(16, 16, 3));
    ASSERT_EQ(run(std::string(kMagick) + " " + dir.path("in.ppm") + " -colorspace CMYK " +
                      dir.path("cmyk.jpg"),
                  dir),
              0);
    expectRefused(readFile(dir.path("cmyk.jpg")), Reason::UnsupportedVariant, "CMYK");
}

TEST(JpegRefusal, DamagedTablesAndHeaders) {
    const auto grey = cjpegFile(8, 8, 1, "-grayscale");
    const auto colour = cjpegFile(16, 16, 3, "");
    const size_t sof = findMarker(colour, 0xC0);
    const size_t dht = findMarker(grey, 0xC4);
    const size_t sos = findMarker(grey, 0xDA);

    // A table whose 16 counts of 17 announce 272 symbols. All 272 are present and the length field
    // is right (2 + 1 + 16 + 272 = 291 = 0x0123), so the count is the only thing to refuse.
    std::vector<uint8_t> tooManyCodes = {0xFF, 0xC4, 0x01, 0x23, 0x00};
    for (int i = 0; i < 16; ++i) tooManyCodes.push_back(17);  // 272 symbols
    tooManyCodes.resize(tooManyCodes.size() + 272 - 1 - 16 - 2 + 17 + 2, 0);
    tooManyCodes[2] = static_cast<uint8_t>((tooManyCodes.size() - 2) >> 8);
    tooManyCodes[3] = static_cast<uint8_t>(tooManyCodes.size() - 2);
    auto f = grey;
    f.insert(f.begin() + static_cast<long>(dht), tooManyCodes.begin(), tooManyCodes.end());
    expectRefused(f, Reason::CorruptData, "DHT counts above 256");

    // The byte after the DHT length holds the class in its high half, 0 for DC or 1 for AC, and
    // the table number, 0 to 3, in its low half.
    f = grey;
    f[dht + 4] = 0x20;
    expectRefused(f, Reason::CorruptData, "DHT class 2");
    f = grey;
    f[dht + 4] = 0x04;
    expectRefused(f, Reason::CorruptData, "DHT table 4");
    // Counts that overfill a code length: three 1-bit codes.
    expectRefused(withSegment(grey, sos, {0xFF, 0xC4, 0x00, 0x16, 0x00, 3, 0, 0, 0, 0, 0, 0,
                                          0,    0,    0,    0,    0,    0, 0, 0, 0, 1, 2, 3}),
                  Reason::CorruptData, "overfull code lengths");

    // Horizontal factor in the high half, vertical in the low half, each allowed from 1 to 4. The
    // four values put a 0 and then a 5 in either place.
    for (const uint8_t sampling : {0x01, 0x10, 0x51, 0x15}) {
        f = colour;
        f[sof + 11] = sampling;
        expectRefused(f, Reason::CorruptData, "sampling " + std::to_string(sampling));
    }
    // These factors are legal one by one, so the file is reported as an unsupported variant and
    // not as corrupt.
    f = colour;
    f[sof + 11] = 0x31;  // luminance 3x1 ...
    f[sof + 14] = 0x21;  // ... and a chroma plane of 2x1: no whole ratio
    expectRefused(f, Reason::UnsupportedVariant, "sampling 3:2");
    f = colour;
    f[sof + 12] = 4;
    expectRefused(f, Reason::CorruptData, "quantisation table 4");
    f = colour;
    // Only the count changes, so the segment length no longer fits it. The expected reason shows
    // that the number of components has to be judged before that mismatch is.
    f[sof + 9] = 4;
    expectRefused(f, Reason::UnsupportedVariant, "four components");
    f = colour;
    f[sof + 9] = 2;
    expectRefused(f, Reason::UnsupportedVariant, "two components");
    f = colour;
    // The format allows a height of 0, meaning that a later marker supplies it. That makes this a
    // variant and not damage.
    f[sof + 5] = f[sof + 6] = 0;
    expectRefused(f, Reason::UnsupportedVariant, "height 0");

    // A segment length includes its own two bytes, so 1 is impossible in itself and counts as
    // corrupt. 0x7FFF is possible but runs past the end of this small file, which counts as
    // truncated.
    expectRefused(withSegment(grey, 2, {0xFF, 0xE1, 0x00, 0x01}), Reason::CorruptData,
                  "segment length 1");
    expectRefused(withSegment(grey, 2, {0xFF, 0xE1, 0x7F, 0xFF}), Reason::Truncated,
                  "segment past the end");
    // Length 0x43 = 67 fits one table of 64 byte entries (2 + 1 + 64). The file's following bytes
    // take the place of the entries, so the table number is what must be refused.
    expectRefused(withSegment(grey, dht, {0xFF, 0xDB, 0x00, 0x43, 0x05}), Reason::CorruptData,
                  "DQT table 5");
    expectRefused(withSegment(grey, 2, {0xFF, 0xDD, 0x00, 0x03, 0x00}), Reason::CorruptData,
                  "DRI of 3 bytes");

    f = grey;
    f[sos + 5] = 0x77;  // scan names a component the frame lacks
    expectRefused(f, Reason::CorruptData, "unknown scan component");
    f = grey;
    // High half for the DC table, low half for the AC table: 0x40 asks for DC table 4, beyond the
    // last number 3.
    f[sos + 6] = 0x40;
    expectRefused(f, Reason::CorruptData, "DC table 4");
    f = grey;
    f[sos + 6] = 0x11;  // tables 1 are not defined in a grey file
    expectRefused(f, Reason::CorruptData, "undefined tables");

    // Drops everything from the frame header up to the scan header, so the scan arrives with no
    // frame to refer to.
    std::vector<uint8_t> noFrame(grey.begin(),
                                 grey.begin() + static_cast<long>(findMarker(grey, 0xC0)));
    noFrame.insert(noFrame.end(), grey.begin() + static_cast<long>(sos), grey.end());
    expectRefused(noFrame, Reason::CorruptData, "scan before frame");
    expectRefused({0xFF, 0xD8, 0xFF, 0xFF, 0xFF}, Reason::Truncated, "marker search at the end");
    expectRefused({0xFF, 0xD8, 0xFF}, Reason::Truncated, "0xFF at the end");
    expectRefused({0x00, 0x11, 0xFF, 0xD9}, Reason::CorruptData, "no SOI");
    expectRefused({}, Reason::CorruptData, "empty");
}

TEST(JpegRefusal, BadCodedData) {
    // Each 0xF1 skips 15 zeros and sets one coefficient. Starting at position 1 they land on 16,
    // 32 and 48, and the fourth would land on 64, one past the last.
    expectRefused(greyWithCodedData(codeSymbols(0, {0xF1, 0xF1, 0xF1, 0xF1})), Reason::CorruptData,
                  "AC run past the last coefficient");
    // Each 0xF0 skips 16 positions. Three lead from 1 to 49, and the fourth to 65, past the end of
    // the block.
    expectRefused(greyWithCodedData(codeSymbols(0, {0xF0, 0xF0, 0xF0, 0xF0})), Reason::CorruptData,
                  "ZRL past the end");
    // Every pair FF 00 is one data byte 0xFF, so the decoder sees 32 one bits. The standard gives
    // no symbol a code made up of ones alone.
    expectRefused(greyWithCodedData({0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00}),
                  Reason::CorruptData, "code in no table");
    // The same block with a correct ending decodes.
    PictureFile out;
    EXPECT_TRUE(decode(greyWithCodedData(codeSymbols(0, {0xF1, 0xF1, 0xF1, 0x00})), out));
}

TEST(JpegRefusal, TruncatedFilesFailAndEveryPrefixIsSafe) {
    const auto f = cjpegFile(24, 20, 3, "-quality 90");
    // A scan header for three components has length 12, and the marker adds 2.
    const size_t dataStart = findMarker(f, 0xDA) + 14;
    for (size_t n = 0; n <= f.size(); ++n) {
        PictureFile out;
        // The prefix is copied into a vector of exactly n bytes, so a read past the cut leaves the
        // allocation, where a sanitizer can catch it.
        const Outcome read =
            readJpeg(std::vector<uint8_t>(f.begin(), f.begin() + static_cast<long>(n)), out);
        // The EOI marker is not needed; every byte of coded data is.
        if (n >= f.size() - 2) {
            EXPECT_EQ(read, Outcome::done()) << n;
        } else if (n >= dataStart) {
            EXPECT_EQ(read, Outcome::refused(Reason::Truncated, msg::kCannotRead)) << n;
        }
        // For cuts inside the headers the reason depends on the place, so none is pinned there.
        // The rule for every length is that a picture exists exactly when reading succeeded.
        EXPECT_EQ(read.isDone(), out.picture.hasPicture);
    }
}

TEST(JpegRefusal, HugeFrameInATinyFileIsRefusedAtOnce) {
    auto f = cjpegFile(8, 8, 1, "-grayscale");
    const size_t sof = findMarker(f, 0xC0);
    // Only the high bytes of height and width change and the low bytes stay 8, so each side
    // becomes 0x7F08 = 32520.
    f[sof + 5] = f[sof + 7] = 0x7F;  // 32767 x 32767
    // The frame now claims more than a billion samples. The time limit makes sure the refusal
    // comes from comparing that claim with the file's size, not from working through the picture.
    const auto start = std::chrono::steady_clock::now();
    expectRefused(f, Reason::Truncated, "huge frame");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(JpegRefusal, RandomDamageNeverCrashes) {
    // Under the sanitizers this is a small fuzz run over bit flips, byte changes and cuts.
    const std::vector<std::vector<uint8_t>> seeds = {cjpegFile(24, 17, 3, ""),
                                                     cjpegFile(19, 9, 1, "-grayscale"),
                                                     cjpegFile(16, 16, 3, "-sample 1x1 -optimize")};
    std::mt19937 rng(1234);
    for (int i = 0; i < 3000; ++i) {
        auto f = seeds[i % seeds.size()];
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            const size_t at = rng() % f.size();
            switch (rng() % 3) {
                case 0:
                    f[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
                    break;
                case 1:
                    f[at] = static_cast<uint8_t>(rng());
                    break;
                default:
                    // Cuts the file at the chosen place but keeps at least one byte, since the
                    // next edit takes a remainder by the size and would divide by zero on an empty
                    // file.
                    f.resize(std::max<size_t>(at, 1));
                    break;
            }
        }
        PictureFile out;
        const bool ok = decode(f, out);
        // Some damaged files still decode, so either result is accepted as long as it agrees with
        // the presence of a picture.
        EXPECT_EQ(ok, out.picture.hasPicture);
    }
}

TEST(JpegReader, DensityBecomesPixelsPerMetre) {
    const auto base = cjpegFile(8, 8, 1, "-grayscale");
    const size_t app0 = findMarker(base, 0xE0);
    // Unit 1 is dots per inch, 2 dots per centimetre, and 0 no unit. 118 per centimetre gives 118
    // * 100 = 11800. The numbers are exact: 300 per inch must give 11810, and 11811 would fail.
    struct Case {
        uint8_t units;
        uint16_t density;
        int32_t pixelsPerMetre;
    } cases[] = {{1, 300, 11810}, {2, 118, 11800}, {0, 1, 39}, {1, 72, 2834}, {2, 65535, 6553500}};
    for (const auto& c : cases) {
        auto f = base;
        // In APP0 the unit is at offset 11, followed by the horizontal and the vertical density,
        // each with its high byte first: 300 = 0x012C is stored as 01 2C.
        f[app0 + 11] = c.units;
        f[app0 + 12] = f[app0 + 14] = static_cast<uint8_t>(c.density >> 8);
        f[app0 + 13] = f[app0 + 15] = static_cast<uint8_t>(c.density);
        PictureFile out;
        ASSERT_TRUE(decode(f, out));
        const auto h = document::readBitmapHeader(out.picture.bitmapInfo);
        EXPECT_EQ(h.xPixelsPerMetre, c.pixelsPerMetre) << int(c.units) << " " << c.density;
        EXPECT_EQ(h.yPixelsPerMetre, c.pixelsPerMetre);
    }
    // Without APP0 the densities are 1 in no unit.
    auto f = base;
    const size_t length = (size_t{f[app0 + 2]} << 8) | f[app0 + 3];
    // The length leaves out the two marker bytes, so 2 + length bytes have to go for the next
    // marker to follow directly.
    f.erase(f.begin() + static_cast<long>(app0), f.begin() + static_cast<long>(app0 + 2 + length));
    PictureFile out;
    ASSERT_TRUE(decode(f, out));
    const auto h = document::readBitmapHeader(out.picture.bitmapInfo);
    EXPECT_EQ(h.xPixelsPerMetre, 39);
    // A grey file becomes an 8-bit picture with a full palette in which entry n is the grey level
    // n.
    EXPECT_EQ(h.bitCount, 8);
    EXPECT_EQ(h.coloursUsed, 256u);
    EXPECT_EQ(out.picture.paletteEntry(77).green, 77);
    EXPECT_EQ(out.picture.pictureType, document::PictureType::Grey);
}

TEST(JpegReader, ToleratesLeadingBytesCommentsAndZeroRestartInterval) {
    const auto base = cjpegFile(21, 13, 3, "");
    PictureFile want;
    ASSERT_TRUE(decode(base, want));
    const size_t sos = findMarker(base, 0xDA);
    // Four additions that must not change a pixel: stray bytes before the start, ending in a 0xFF
    // that runs into the first marker; a comment; a restart interval of 0, which means no
    // restarts; and extra 0xFF bytes before an empty application segment.
    const std::vector<std::vector<uint8_t>> variants = {
        withSegment(base, 0, {'x', 0xFF, 0x00, 'y', 0xFF}),
        withSegment(base, sos, {0xFF, 0xFE, 0x00, 0x05, 'a', 'b', 'c'}),
        withSegment(base, sos, {0xFF, 0xDD, 0x00, 0x04, 0x00, 0x00}),
        withSegment(base, sos, {0xFF, 0xFF, 0xFF, 0xE5, 0x00, 0x02}),
    };
    for (size_t i = 0; i < variants.size(); ++i) {
        PictureFile out;
        ASSERT_TRUE(decode(variants[i], out)) << i;
        EXPECT_EQ(out.picture.pixels, want.picture.pixels) << i;
    }
}

TEST(JpegReader, EscapeAnywhereLeavesNoPicture) {
    // One progress window: each row of MCUs is converted as soon as it is decoded.
    const auto f = cjpegFile(40, 300, 3, "");
    // The first run goes through without a cancel and counts how often the reader looks for one.
    // The later runs cancel at the second look and at the very last, when nearly all the work is
    // done.
    ScriptedProgress full;
    PictureFile done;
    ASSERT_TRUE(decode(f, done, &full));
    EXPECT_EQ(full.titles, (std::vector<std::string>{"JPEG-Dekompression (ESC zum Abbrechen)"}));
    EXPECT_EQ(full.hidden, 1);
    ASSERT_GT(full.lookPhases.size(), 2u);
    for (size_t look : {size_t{2}, full.lookPhases.size()}) {
        ScriptedProgress backend(static_cast<int>(look));
        PictureFile out;
        EXPECT_EQ(readJpeg(f, out, &backend), Outcome::cancelled()) << look;
        EXPECT_FALSE(out.picture.hasPicture);
        // The window must be closed exactly once on a cancelled run too, as on a complete one.
        EXPECT_EQ(backend.hidden, 1);
    }
}

TEST(JpegReader, ColourConversionEdges) {
    // Four pixels: mid grey, red driven past the top, black, and the strongest negative blue
    // difference at full luma. For the second, red is (261120 + 512 + 1436 * 127) >> 10 = 433,
    // clamped to 255.
    const uint8_t y[] = {128, 255, 0, 255}, cb[] = {128, 128, 128, 0}, cr[] = {128, 255, 128, 128};
    uint8_t bgr[12];
    formats::jpeg::convertRowYCbCr(y, cb, cr, bgr, 4);
    EXPECT_EQ(bgr[0], 128);
    EXPECT_EQ(bgr[1], 128);
    EXPECT_EQ(bgr[2], 128);
    EXPECT_EQ(bgr[5], 255);  // Y 255 with Cr 255 clamps red
    EXPECT_EQ(bgr[6], 0);
    EXPECT_EQ(bgr[9], 28);  // (1024 * 255 - 1815 * 128 + 512) >> 10
}

TEST(JpegReader, InverseDctIsExactlyTheIntegerFormula) {
    // Sparse and dense blocks, small and huge coefficients: the fast paths (zero rows,
    // 32-bit columns, DC only) must give exactly the two-pass formula.
    std::mt19937 rng(7);
    for (int n = 0; n < 20000; ++n) {
        int16_t coef[64] = {};
        // The range is the width of the interval, centred on zero: 65536 covers all of int16_t,
        // 8192 gives -4096 to 4095, and 1024, used for half of the blocks, gives -512 to 511.
        const int range = n % 4 == 0 ? 65536 : (n % 4 == 1 ? 8192 : 1024);
        const int density = 1 + static_cast<int>(rng() % 8);
        for (int k = 0; k < 64; ++k)
            if (k == 0 || rng() % 8 < static_cast<unsigned>(density))
                coef[k] = static_cast<int16_t>(static_cast<int>(rng() % range) - range / 2);
        // Every fifth block keeps only its DC coefficient, so that the DC shortcut further down
        // can be compared with the full transform.
        if (n % 5 == 0) std::fill(coef + 1, coef + 64, int16_t{0});
        int16_t ref[64];
        std::copy(coef, coef + 64, ref);
        for (int r = 0; r < 8; ++r) referenceIdctPass(ref + 8 * r, 1);
        for (int c = 0; c < 8; ++c) referenceIdctPass(ref + c, 8);
        uint8_t out[64], dcOnly[64];
        // Read before the transform runs, so the shortcut gets the input coefficient whatever the
        // call does to the block.
        const int16_t dc = coef[0];
        formats::jpeg::inverseDct(coef, out, 8);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(out[i], std::clamp(ref[i] + 128, 0, 255)) << n << " " << i;
        if (n % 5 == 0) {
            formats::jpeg::fillDcOnly(dc, dcOnly, 8);
            for (int i = 0; i < 64; ++i) ASSERT_EQ(dcOnly[i], out[i]) << n;
        }
    }
}

TEST(JpegReader, InverseDctAgreesWithTheExactTransform) {
    std::mt19937 rng(99);
    for (int n = 0; n < 2000; ++n) {
        int16_t coef[64] = {};
        double exact[64] = {};
        // DC from -1024 to 1023, and about a quarter of the other coefficients between -200 and
        // 200.
        coef[0] = static_cast<int16_t>(static_cast<int>(rng() % 2048) - 1024);
        for (int k = 1; k < 64; ++k)
            if (rng() % 4 == 0) coef[k] = static_cast<int16_t>(static_cast<int>(rng() % 401) - 200);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                double s = 0;
                for (int v = 0; v < 8; ++v)
                    for (int u = 0; u < 8; ++u)
                        s += (u ? 1 : M_SQRT1_2) * (v ? 1 : M_SQRT1_2) * coef[8 * v + u] *
                             std::cos((2 * x + 1) * u * M_PI / 16) *
                             std::cos((2 * y + 1) * v * M_PI / 16);
                // The textbook sum in floating point, level shift included: a lone DC of 80 gives
                // 80 * 0.5 / 4 + 128 = 138 for every sample.
                exact[8 * y + x] = std::clamp(std::round(s / 4 + 128), 0.0, 255.0);
            }
        }
        uint8_t out[64];
        formats::jpeg::inverseDct(coef, out, 8);
        // One step of difference is allowed, because the integer form rounds after its first pass
        // and the exact sum rounds once.
        for (int i = 0; i < 64; ++i) ASSERT_LE(std::abs(out[i] - exact[i]), 1.0) << n << " " << i;
    }
    // Coefficients no encoder makes still give samples, without overflow.
    int16_t extreme[64];
    // No sample is compared here. The call has to finish, and a sanitizer build would report a
    // signed overflow on the way.
    for (int i = 0; i < 64; ++i) extreme[i] = i % 3 ? INT16_MIN : INT16_MAX;
    uint8_t out[64];
    formats::jpeg::inverseDct(extreme, out, 8);
}
