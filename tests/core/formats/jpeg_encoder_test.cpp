// The writer: its header bytes against cjpeg's, its files through djpeg and our reader,
// and the cases where the tables, density and edge padding are fixed by the format.

#include "core/formats/jpeg_encoder.h"

#include <gtest/gtest.h>

#include <map>

#include "core/formats/jpeg_encoder_internal.h"
#include "jpeg_test_support.h"

using namespace jpegtest;
using namespace vistarel;
using common::Outcome;

namespace {

// Encodes pictures made in memory and judges the result at three levels: the marker segments taken
// apart by splitSegments, the picture that djpeg, ImageMagick or our reader gets back, and the row
// conversion and quantiser called directly. This helper serves the tests in which encoding must
// succeed. The cancelling and refusing tests call encodeJpegPicture themselves, because they need
// its outcome and the state of the output block.
std::vector<uint8_t> encode(const document::Picture& p, int quality,
                            common::ProgressBackend* backend = nullptr) {
    common::Progress progress(backend);
    vistarel::common::ByteBlock out;
    EXPECT_EQ(formats::encodeJpegPicture(p, quality, out, progress), Outcome::done());
    return {out.begin(), out.end()};
}

// Every segment from SOI up to and including SOS, by marker, in file order; the entropy-coded
// data after SOS in `scan`.
struct Segments {
    // A multimap, because DQT and DHT can occur several times. Equal keys keep their order of
    // insertion, so allOf returns them in file order. Each value starts with the two marker bytes
    // and the length.
    std::multimap<uint8_t, std::vector<uint8_t>> byMarker;
    std::vector<uint8_t> order;
    // Runs to the end of the file, so the closing FF D9 is included.
    std::vector<uint8_t> scan;
};

Segments splitSegments(const std::vector<uint8_t>& f) {
    Segments s;
    // Starts behind the two bytes of SOI, which are not checked or recorded.
    size_t i = 2;
    while (i + 4 <= f.size() && f[i] == 0xFF) {
        const uint8_t m = f[i + 1];
        // The length is big-endian and counts its own two bytes but not the marker, so a segment
        // takes 2 + length bytes: an APP0 with length 16 is 18 bytes long.
        const size_t length = (size_t{f[i + 2]} << 8) | f[i + 3];
        // A segment that runs past the end stops the walk, and what was found so far is returned
        // with an empty scan.
        if (i + 2 + length > f.size()) break;
        s.byMarker.emplace(m, std::vector<uint8_t>(f.begin() + i, f.begin() + i + 2 + length));
        s.order.push_back(m);
        i += 2 + length;
        // Coded data has no length field, so the walk can't go on behind SOS.
        if (m == 0xDA) {
            s.scan.assign(f.begin() + i, f.end());
            break;
        }
    }
    return s;
}

// Joins all segments of one marker, headers included. A marker that doesn't occur gives an empty
// result.
std::vector<uint8_t> allOf(const Segments& s, uint8_t marker) {
    std::vector<uint8_t> bytes;
    auto [a, b] = s.byMarker.equal_range(marker);
    for (auto it = a; it != b; ++it)
        bytes.insert(bytes.end(), it->second.begin(), it->second.end());
    return bytes;
}

}  // namespace

TEST(JpegEncoder, HeaderBytesEqualCjpegBaseline) {
    ASSERT_TRUE(haveTool(kCjpeg));
    for (int channels : {1, 3}) {
        for (int quality : {30, 75, 100}) {
            ScratchDir dir;
            const Raster r = photoLike(45, 29, channels);
            writePnm(dir.path("in.pnm"), r);
            ASSERT_EQ(run(std::string(kCjpeg) + " -baseline -quality " + std::to_string(quality) +
                              " -outfile " + dir.path("c.jpg") + " " + dir.path("in.pnm"),
                          dir),
                      0);
            const Segments theirs = splitSegments(readFile(dir.path("c.jpg")));
            // With 0 pixels per metre the writer states no density unit, which APP0 needs in order
            // to equal cjpeg's for a PNM input.
            const Segments ours = splitSegments(encode(toPicture(r, 0), quality));
            // These are APP0, DQT, SOF0, DHT and SOS. The tables are compared joined, so their
            // sequence among the other segments is checked separately below.
            for (uint8_t m : {0xE0, 0xDB, 0xC0, 0xC4, 0xDA})
                EXPECT_EQ(allOf(ours, m), allOf(theirs, m))
                    << "marker " << int(m) << " channels " << channels << " quality " << quality;
            // Grey needs one quantisation table and one DC and AC Huffman pair; colour adds a
            // second table and a second pair for chroma.
            EXPECT_EQ(ours.order,
                      (std::vector<uint8_t>(
                          channels == 1 ? std::vector<uint8_t>{0xE0, 0xDB, 0xC0, 0xC4, 0xC4, 0xDA}
                                        : std::vector<uint8_t>{0xE0, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4,
                                                               0xC4, 0xC4, 0xDA})));
        }
    }
}

TEST(JpegEncoder, DjpegAndOurReaderReadWhatWeWrite) {
    ASSERT_TRUE(haveTool(kDjpeg) && haveTool(kCjpeg));
    const auto djpeg = [](const ScratchDir& dir, const std::string& in, std::string* err) {
        EXPECT_EQ(run(std::string(kDjpeg) + " -dct int -nosmooth -pnm -outfile " +
                          dir.path("ref.pnm") + " " + in,
                      dir, err),
                  0);
        return readPnm(dir.path("ref.pnm"));
    };
    for (int channels : {1, 3}) {
        for (int quality : {30, 75, 100}) {
            // Besides an ordinary size there is a single pixel, and 17x9, which is one column past
            // a 16-sample MCU and one row past a block.
            for (auto [w, h] : {std::pair{75, 41}, std::pair{1, 1}, std::pair{17, 9}}) {
                ScratchDir dir;
                const Raster r = photoLike(w, h, channels, 3);
                const auto file = encode(toPicture(r), quality);
                writeFile(dir.path("ours.jpg"), file);
                std::string err;
                const Raster reference = djpeg(dir, dir.path("ours.jpg"), &err);
                EXPECT_EQ(err, "");
                const std::string what = std::to_string(channels) + " channels, quality " +
                                         std::to_string(quality) + ", " + std::to_string(w) + "x" +
                                         std::to_string(h);
                // As close to the original as cjpeg gets at the same quality; at quality 100
                // our transform's whole-number rows cost a few dB above 50.
                writePnm(dir.path("in.pnm"), r);
                ASSERT_EQ(run(std::string(kCjpeg) + " -quality " + std::to_string(quality) +
                                  " -outfile " + dir.path("c.jpg") + " " + dir.path("in.pnm"),
                              dir),
                          0);
                const double theirs = compare(djpeg(dir, dir.path("c.jpg"), nullptr), r).psnr;
                // The bar is 0.3 dB below cjpeg but never above 50: if cjpeg reaches 36 dB we need
                // 35.7, and if it reaches 54 dB we need 50.
                EXPECT_GE(compare(reference, r).psnr, std::min(theirs - 0.3, 50.0)) << what;

                formats::PictureFile back;
                ASSERT_TRUE(decode(file, back)) << what;
                // Here both sides decode the same file, so the loss from compression cancels out
                // and only the difference between the two decoders remains.
                EXPECT_LE(compare(fromPicture(back.picture), reference).maxError,
                          channels == 1 ? 2 : 3)
                    << what;
            }
        }
    }
}

TEST(JpegEncoder, GreyPsnrPerQuality) {
    // Lower bounds for the photo-like test picture, so a broken table or transform shows.
    const Raster r = photoLike(96, 64, 1, 11);
    // Each floor belongs to this one picture and size; changing the arguments of photoLike means
    // measuring the floors again.
    for (auto [quality, floor] : {std::pair{30, 30.0}, std::pair{75, 35.0}, std::pair{100, 48.0}}) {
        formats::PictureFile back;
        ASSERT_TRUE(decode(encode(toPicture(r), quality), back));
        const double psnr = compare(fromPicture(back.picture), r).psnr;
        EXPECT_GE(psnr, floor) << quality;
    }
}

TEST(JpegEncoder, QualityScalesTheExampleTables) {
    const auto grey = toPicture(photoLike(8, 8, 1));
    const auto dqt = [&](int quality) { return allOf(splitSegments(encode(grey, quality)), 0xDB); };
    const auto q100 = dqt(100);
    // Two marker bytes, two length bytes, one byte for precision and table number, then 64
    // entries: 69 in all, with the first entry at index 5.
    ASSERT_EQ(q100.size(), 69u);
    for (size_t i = 5; i < 69; ++i) EXPECT_EQ(q100[i], 1);
    EXPECT_EQ(dqt(30)[5], 27);  // (16 * 166 + 50) / 100
    // From 50 upwards the scale is 200 - 2 * quality, here 50 percent: (16 * 50 + 50) / 100 = 8.
    EXPECT_EQ(dqt(75)[5], 8);   // half of 16
    // The scale 5000 / 1 would turn 16 into 800, more than the single byte of a baseline table can
    // hold.
    EXPECT_EQ(dqt(1)[5], 255);  // clamped to the baseline limit
}

TEST(JpegEncoder, DensityFromPixelsPerMetre) {
    struct Case {
        // One inch is 0.0254 m, so 11811 gives 299.9994, rounded to 300, and 3780 gives 96. The
        // value 10 would round to 0 and is raised to 1, and 40000000 would be 1016000 and is held
        // at the 16-bit limit.
        int32_t pixelsPerMetre;
        // In JFIF, 1 means dots per inch, and 0 means that the two densities only state the pixel
        // shape, here 1:1.
        uint8_t units;
        uint16_t density;
    } cases[] = {{11811, 1, 300}, {0, 0, 1}, {3780, 1, 96}, {10, 1, 1}, {40000000, 1, 65535}};
    for (const auto& c : cases) {
        const auto app0 =
            allOf(splitSegments(encode(toPicture(photoLike(8, 8, 1), c.pixelsPerMetre), 75)), 0xE0);
        ASSERT_EQ(app0.size(), 18u);
        // The marker, the length, the five bytes of the JFIF identifier and the two of the version
        // fill 0 to 10. The unit follows at 11, then the horizontal and vertical densities, both
        // big-endian.
        EXPECT_EQ(app0[11], c.units) << c.pixelsPerMetre;
        EXPECT_EQ((app0[12] << 8) | app0[13], c.density) << c.pixelsPerMetre;
        EXPECT_EQ((app0[14] << 8) | app0[15], c.density) << c.pixelsPerMetre;
    }
}

TEST(JpegEncoder, EdgeBlocksRepeatTheLastColumnAndRow) {
    // A picture codes exactly like one of whole MCUs whose extra columns and rows copy its
    // last column and row: only the frame size differs.
    for (int channels : {1, 3}) {
        // Colour is written as 4:2:0, so its MCU covers 16x16 pixels; a grey MCU is a single 8x8
        // block.
        const int mcu = channels == 3 ? 16 : 8;
        for (auto [w, h] : {std::pair{10, 10}, std::pair{9, 7}, std::pair{16, 1}}) {
            const Raster small = photoLike(w, h, channels, 5);
            // Rounds up to whole MCUs: a 9x7 picture becomes 16x8 in grey and 16x16 in colour.
            const int bw = (w + mcu - 1) / mcu * mcu, bh = (h + mcu - 1) / mcu * mcu;
            Raster big{bw, bh, channels, std::vector<uint8_t>(size_t(bw) * bh * channels)};
            for (int y = 0; y < bh; ++y)
                for (int x = 0; x < bw; ++x)
                    for (int c = 0; c < channels; ++c)
                        big.samples[(size_t(y) * bw + x) * channels + c] =
                            small.at(std::min(x, w - 1), std::min(y, h - 1), c);
            // Only the scans are compared, since SOF0 holds the differing width and height.
            EXPECT_EQ(splitSegments(encode(toPicture(small), 75)).scan,
                      splitSegments(encode(toPicture(big), 75)).scan)
                << channels << " " << w << "x" << h;
        }
    }
}

TEST(JpegEncoder, StuffsEveryFfByteOfTheCodedData) {
    // Quality 100 on noise gives long codes and plenty of 0xFF bytes.
    const auto scan = splitSegments(encode(toPicture(photoLike(64, 64, 3, 9)), 100)).scan;
    // Guards the index size() - 2 in the next line, which would wrap round on a shorter scan.
    ASSERT_GE(scan.size(), 2u);
    ASSERT_EQ(scan[scan.size() - 2], 0xFF);
    EXPECT_EQ(scan.back(), 0xD9);
    int ffCount = 0;
    // Stops before the closing FF D9, whose 0xFF is a real marker and has no zero behind it. Any
    // other 0xFF must be followed by the stuffed 0x00, or a reader would take it for a marker.
    for (size_t i = 0; i + 2 < scan.size(); ++i) {
        if (scan[i] != 0xFF) continue;
        ++ffCount;
        EXPECT_EQ(scan[i + 1], 0x00) << i;
    }
    // Without a single 0xFF in the data the loop would have checked nothing.
    EXPECT_GT(ffCount, 0);
}

TEST(JpegEncoder, ColourConversionOfBlackWhiteAndGrey) {
    // White, black, mid grey and pure red, each as B,G,R.
    const uint8_t bgr[] = {255, 255, 255, 0, 0, 0, 128, 128, 128, 0, 0, 255};
    uint8_t y[4], cb[4], cr[4];
    formats::jpeg::convertRowToYCbCr(bgr, formats::jpeg::SampleOrder::Bgr, y, cb, cr, 4);
    EXPECT_EQ(y[0], 255);
    EXPECT_EQ(cb[0], 128);
    EXPECT_EQ(cr[0], 128);
    EXPECT_EQ(y[1], 0);
    EXPECT_EQ(cb[1], 128);
    EXPECT_EQ(cr[1], 128);
    EXPECT_EQ(y[2], 128);
    // Comes to 78542 >> 10 = 76.
    EXPECT_EQ(y[3], (306 * 255 + 512) >> 10);  // pure red
    // The largest Cr there is: (512 * 255 + 131072) >> 10 = 255, reached without a clamp.
    EXPECT_EQ(cr[3], 255);
}

TEST(JpegEncoder, QuantiserDividesExactly) {
    // Covers every divisor a baseline table can hold.
    for (int d = 1; d <= 255; ++d) {
        uint8_t table[64];
        std::fill(table, table + 64, static_cast<uint8_t>(d));
        formats::jpeg::Quantiser q;
        formats::jpeg::makeQuantiser(table, q);
        for (int32_t c = -4096; c <= 4096; ++c) {
            // Halves round away from zero, alike for both signs: 3 / 2 gives 2 and -3 / 2 gives
            // -2. Integer division cuts towards zero, so the negative side is worked out on the
            // magnitude and negated afterwards.
            const int32_t want = c >= 0 ? (c + d / 2) / d : -((-c + d / 2) / d);
            ASSERT_EQ(formats::jpeg::quantise(c, q, 0), want) << c << " / " << d;
        }
    }
}

TEST(JpegEncoder, EscapeAtAnyLookLeavesNoFile) {
    // At 300 rows the picture has 19 MCU rows, which gives the encoder plenty of chances to look
    // for the key.
    const auto picture = toPicture(photoLike(40, 300, 3));
    ScriptedProgress full;
    common::Progress fullProgress(&full);
    vistarel::common::ByteBlock written;
    EXPECT_EQ(formats::encodeJpegPicture(picture, 75, written, fullProgress), Outcome::done());
    // Conversion and coding go MCU row by MCU row under one window.
    EXPECT_EQ(full.titles, (std::vector<std::string>{"JPEG-Kompression (ESC zum Abbrechen)"}));
    EXPECT_EQ(full.hidden, 1);
    // The first run is never interrupted and only counts the looks, so the runs below can escape
    // at the first, a middle and the very last one.
    const int looks = static_cast<int>(full.lookPhases.size());
    ASSERT_GT(looks, 2);
    for (int escapeAt : {1, looks / 2, looks}) {
        ScriptedProgress backend(escapeAt);
        common::Progress progress(&backend);
        // Filled beforehand, so that the check for an empty block proves that cancelling clears
        // it.
        vistarel::common::ByteBlock out{1, 2, 3};
        EXPECT_EQ(formats::encodeJpegPicture(picture, 75, out, progress), Outcome::cancelled())
            << escapeAt;
        EXPECT_TRUE(out.empty());
        EXPECT_FALSE(progress.isOpen());
    }
}

TEST(JpegEncoder, RefusesOtherPictureTypes) {
    document::Picture p;
    ASSERT_TRUE(document::newPicture(p, document::PictureType::Palette, 8, 8));
    common::Progress progress;
    vistarel::common::ByteBlock out;
    const auto notForThisPicture = formats::unwritable(common::Reason::NotPossibleForPicture);
    EXPECT_EQ(formats::encodeJpegPicture(p, 75, out, progress), notForThisPicture);
    // A picture that newPicture never set up is refused for the same reason as a palette picture.
    document::Picture none;
    EXPECT_EQ(formats::encodeJpegPicture(none, 75, out, progress), notForThisPicture);
}

TEST(JpegEncoder, ImageMagickReadsWhatWeWrite) {
    ASSERT_TRUE(haveTool(kMagick));
    for (int channels : {1, 3}) {
        ScratchDir dir;
        const Raster r = photoLike(67, 45, channels, 4);
        writeFile(dir.path("ours.jpg"), encode(toPicture(r), 75));
        std::string err;
        // The extension makes ImageMagick write as many channels as the source has, so that
        // compare gets two rasters of the same kind.
        ASSERT_EQ(run(std::string(kMagick) + " " + dir.path("ours.jpg") + " " +
                          dir.path(channels == 3 ? "back.ppm" : "back.pgm"),
                      dir, &err),
                  0);
        EXPECT_EQ(err, "");
        const Raster back = readPnm(dir.path(channels == 3 ? "back.ppm" : "back.pgm"));
        ASSERT_EQ(back.width, 67);
        ASSERT_EQ(back.height, 45);
        // A loose floor that shows the picture came back recognisably; tighter quality limits are
        // set in the djpeg test.
        EXPECT_GE(compare(back, r).psnr, 25.0) << channels;
    }
}
