// Conversions between the picture types, on small pictures with known results.
#include "core/processing/convert.h"

#include <gtest/gtest.h>

#include <random>

#include "convert_fixtures.h"
#include "core/common/messages.h"
#include "core/processing/median_cut.h"

using namespace convert_test;
using namespace vistarel;
using namespace vistarel::processing;
using document::readBitmapHeader;

namespace {

// The refusals the conversion dialog shows, with their texts.
common::Outcome badSize() {
    return common::Outcome::refused(common::Reason::OutOfRange, msg::kConvertSizeRange);
}
common::Outcome notPossible() {
    return common::Outcome::refused(common::Reason::NotPossibleForPicture,
                                    msg::kConvertNotPossible);
}

// The least size of a pixel block: 15 spare columns and 15 spare rows beyond the picture, plus 4
// bytes. A 3 x 2 picture therefore needs the room of one of 18 x 17.
uint64_t blockFor(uint32_t w, uint32_t h, PictureType t) {
    return document::rowStrideFor(w + 15, document::samplesFor(t), document::bitsFor(t)) *
               (h + 15) +
           4;
}

// Checks what every conversion leaves behind, whatever the type.
void expectConsistent(const Picture& p, PictureType t, uint32_t w, uint32_t h) {
    EXPECT_EQ(p.pictureType, t);
    EXPECT_EQ(p.width(), w);
    EXPECT_EQ(p.height(), h);
    EXPECT_EQ(p.descriptor.samplesPerPixel, document::samplesFor(t));
    EXPECT_EQ(p.descriptor.bitsPerSample, document::bitsFor(t));
    // The size in the descriptor covers the picture alone, without the spare room that the block
    // itself must have.
    EXPECT_EQ(p.descriptor.imageBytes, p.stride() * h);
    EXPECT_GE(p.pixels.size(), blockFor(w, h, t));
    // The undo buffer must hold the new picture too, which can need more bytes than the old one,
    // as when a palette picture becomes true colour.
    EXPECT_GE(p.undoPixels.size(), p.descriptor.imageBytes);
    // An undo copy from before the conversion has the old layout and must not be put back into the
    // new picture.
    EXPECT_FALSE(p.undoValid);
    EXPECT_TRUE(p.pictureModified);
    const auto hdr = readBitmapHeader(p.bitmapInfo);
    // The bitmap header repeats what the descriptor says; the two have to change together.
    EXPECT_EQ(hdr.bitCount, document::bitCountFor(t));
    EXPECT_EQ(hdr.imageSize, p.descriptor.imageBytes);
    const uint16_t photometric = t == PictureType::TrueColour ? 2
                                 : t == PictureType::Palette  ? 3
                                                              : 0;
    EXPECT_EQ(p.descriptor.photometric, photometric);
}

// Collects the rows without their padding. True-colour pixels come out as stored, B, G, R, so they
// do not compare directly with the R, G, B list given to makePicture.
std::vector<uint8_t> topDownBytes(const Picture& p) {
    const size_t n = p.width() * (p.pictureType == PictureType::TrueColour ? 3 : 1);
    std::vector<uint8_t> out;
    for (uint32_t y = 0; y < p.height(); ++y)
        out.insert(out.end(), p.pictureRow(y), p.pictureRow(y) + n);
    return out;
}

// Covers the weighing, (30 R + 59 G + 11 B) / 100 cut off, and the move to shorter rows. The last
// pixel gives (300 + 1180 + 330) / 100 = 18.1 -> 18.
TEST(Grey, TrueColourWeighsExactlyAndPacksRowsDown) {
    // 23,23,23 is where weighing in double gives 22.
    Picture p = makePicture(PictureType::TrueColour, 3, 2,
                            {23, 23, 23, 255, 255, 255, 255, 0, 0,  //
                             0, 255, 0, 0, 0, 255, 10, 20, 30});
    p.maskState = 1;
    p.maskBits[0] = 0x80;
    // Takes an undo copy of the true-colour rows, so that expectConsistent can show the conversion
    // does not leave it valid.
    saveUndo(p);
    common::Progress progress;
    ASSERT_EQ(trueColourToGrey(p, progress), common::Outcome::done());
    expectConsistent(p, PictureType::Grey, 3, 2);
    EXPECT_EQ(topDownBytes(p), (std::vector<uint8_t>{23, 255, 76, 150, 28, 18}));
    // The byte after the three grey pixels held 255 before, the blue of the second pixel in its
    // row, so it must be cleared and not just left over.
    EXPECT_EQ(p.pixels[3], 0) << "row padding";
    EXPECT_EQ(readBitmapHeader(p.bitmapInfo).coloursUsed, 256u);
    // The table of a grey picture maps each level to itself.
    EXPECT_EQ(p.paletteEntry(77).green, 77);
    EXPECT_EQ(p.maskState, 1) << "the mask is kept";
    EXPECT_EQ(p.maskBits[0], 0x80);
}

TEST(Grey, PaletteGoesThroughTheTable) {
    Picture p = makePicture(PictureType::Palette, 2, 2, {0, 1, 2, 1});
    p.setPaletteEntry(0, 23, 23, 23);
    p.setPaletteEntry(1, 0, 0, 255);
    p.setPaletteEntry(2, 200, 100, 50);
    ASSERT_EQ(paletteToGrey(p), common::Outcome::done());
    expectConsistent(p, PictureType::Grey, 2, 2);
    EXPECT_EQ(topDownBytes(p), (std::vector<uint8_t>{23, 28, 124, 28}));
    // The old colours have given way to the grey ramp; a kept table would still show 200 here and
    // turn the levels into wrong colours.
    EXPECT_EQ(p.paletteEntry(2).red, 2);
    EXPECT_EQ(p.paletteEntry(200).blue, 200);
}

TEST(TrueColour, ExpandsPaletteAndGreyWithColoursUsedZero) {
    Picture p = makePicture(PictureType::Palette, 3, 2, {0, 1, 2, 2, 1, 0});
    p.setPaletteEntry(0, 1, 2, 3);
    p.setPaletteEntry(1, 250, 0, 7);
    p.setPaletteEntry(2, 9, 99, 199);
    p.maskState = 1;
    common::Progress progress;
    ASSERT_EQ(paletteToTrueColour(p, progress), common::Outcome::done());
    expectConsistent(p, PictureType::TrueColour, 3, 2);
    // Entries are set as red, green, blue but stored blue first, so entry 0 with 1, 2, 3 appears
    // as 3, 2, 1.
    EXPECT_EQ(topDownBytes(p), (std::vector<uint8_t>{3, 2, 1, 7, 0, 250, 199, 99, 9,  //
                                                     199, 99, 9, 7, 0, 250, 3, 2, 1}));
    // A 24-bit picture has no colour table to count, so the header field goes back to 0.
    EXPECT_EQ(readBitmapHeader(p.bitmapInfo).coloursUsed, 0u);
    EXPECT_EQ(p.maskState, 1);

    // Grey pictures take the same route, giving three equal channels.
    Picture g = makePicture(PictureType::Grey, 1, 1, {77});
    ASSERT_EQ(paletteToTrueColour(g, progress), common::Outcome::done());
    EXPECT_EQ(topDownBytes(g), (std::vector<uint8_t>{77, 77, 77}));
}

// With no more than 256 colours each must come back exactly. Taking the mean of each histogram
// cell would not be enough, because several of these colours share a cell.
TEST(TrueColour, RoundTripThroughPaletteIsLosslessForFewColours) {
    std::vector<uint8_t> px;
    std::mt19937 rng(1);
    for (int i = 0; i < 40 * 30; ++i) {
        const int c = int(rng() % 256);  // 256 colours, several per histogram cell
        // The green value wraps at 256, for example 40 * 7 = 280 -> 24. Red alone already keeps
        // the colours distinct.
        px.insert(px.end(), {uint8_t(c), uint8_t(c * 7), uint8_t(255 - c)});
    }
    Picture p = makePicture(PictureType::TrueColour, 40, 30, px);
    common::Progress progress;
    ASSERT_EQ(trueColourToPalette(p, progress), common::Outcome::done());
    expectConsistent(p, PictureType::Palette, 40, 30);
    ASSERT_EQ(paletteToTrueColour(p, progress), common::Outcome::done());
    std::vector<uint8_t> back = topDownBytes(p);
    // The bytes come back blue first, so the outer channels are swapped before the comparison with
    // the R, G, B source.
    for (size_t i = 0; i < back.size(); i += 3) std::swap(back[i], back[i + 2]);
    EXPECT_EQ(back, px);
}

TEST(Palette, OneColourGivesOneExactEntry) {
    Picture p = makePicture(PictureType::TrueColour, 5, 3, [] {
        std::vector<uint8_t> v;
        for (int i = 0; i < 15; ++i) v.insert(v.end(), {255, 130, 7});
        return v;
    }());
    p.setPaletteEntry(9, 1, 2, 3);  // left over from an earlier picture
    common::Progress progress;
    ASSERT_EQ(trueColourToPalette(p, progress), common::Outcome::done());
    expectConsistent(p, PictureType::Palette, 5, 3);
    const auto e = p.paletteEntry(0);
    EXPECT_EQ(std::vector<int>({e.red, e.green, e.blue}), std::vector<int>({255, 130, 7}));
    // With a single entry in use, every pixel must point to index 0.
    for (uint8_t b : topDownBytes(p)) EXPECT_EQ(b, 0);
    EXPECT_EQ(p.paletteEntry(9).red, 0) << "entries not chosen are cleared";
    EXPECT_EQ(readBitmapHeader(p.bitmapInfo).coloursUsed, 256u);
}

// A picture of many colours: at most 256 entries, and every pixel gets the entry nearest to the
// mean colour of its histogram cell among the entries produced.
TEST(Palette, ManyColoursStayWithinTheTableAndTakeTheNearestEntry) {
    for (auto [w, h] : {std::pair{1u, 1u}, {64u, 48u}, {257u, 3u}}) {
        // The seed depends on the size, so each size has its own pixels and a failure can be
        // repeated.
        std::mt19937 rng(w * 31 + h);
        std::vector<uint8_t> px(size_t{w} * h * 3);
        for (auto& b : px) b = uint8_t(rng());
        Picture p = makePicture(PictureType::TrueColour, w, h, px);
        // The histogram as the conversion sees it, to check the map against.
        std::vector<HistogramCell> hist(kHistogramCells);
        // Counted from the source bytes before the conversion, since the true-colour pixels are
        // gone afterwards.
        for (size_t i = 0; i < px.size(); i += 3)
            countColour(hist.data(), px[i], px[i + 1], px[i + 2]);
        common::Progress progress;
        ASSERT_EQ(trueColourToPalette(p, progress), common::Outcome::done());
        MedianCutPalette palette;
        for (unsigned i = 0; i < 256; ++i) {
            const auto e = p.paletteEntry(i);
            palette.colours[i] = {e.red, e.green, e.blue};
        }
        palette.count = 256;
        // Finds the number of entries in use by dropping black ones from the end, where unused
        // entries are cleared. At least one stays, for a picture that is itself black.
        while (palette.count > 1 && palette.colours[palette.count - 1] == PaletteColour{})
            --palette.count;
        const auto idx = topDownBytes(p);
        for (size_t i = 0; i < idx.size(); ++i) {
            ASSERT_LT(idx[i], palette.count);
            const uint32_t cell = histogramCell(px[3 * i], px[3 * i + 1], px[3 * i + 2]);
            // The index belongs to the cell, not to the single pixel: all pixels of a cell share
            // the entry nearest to their mean, even where another entry would suit one of them
            // better.
            ASSERT_EQ(idx[i], nearestEntry(palette, cellColour(hist[cell], cell))) << i;
        }
    }
}

// Up to 256 entries are allowed, but the division stops at two because no box is left with more
// than one colour. The darker half comes first in the table.
TEST(MedianCut, TwoColoursSplitOnRedFirst) {
    std::vector<HistogramCell> hist(kHistogramCells);
    for (int i = 0; i < 3; ++i) countColour(hist.data(), 0, 0, 0);
    countColour(hist.data(), 255, 255, 255);
    // The second argument is the number of pixels counted, here 3 + 1.
    const MedianCutPalette p = medianCut(hist.data(), 4);
    ASSERT_EQ(p.count, 2u);
    EXPECT_EQ(p.colours[0], (PaletteColour{0, 0, 0}));
    EXPECT_EQ(p.colours[1], (PaletteColour{255, 255, 255}));
}

TEST(MedianCut, WeightInTheLastSliceStillSplitsAndEnds) {
    // All pixels have red 255: the walk along red reaches the top slice, the lower box is empty.
    std::vector<HistogramCell> hist(kHistogramCells);
    for (int i = 0; i < 5; ++i) countColour(hist.data(), 255, 0, 0);
    for (int i = 0; i < 5; ++i) countColour(hist.data(), 255, 0, 255);
    // The first cut separates nothing, since both colours have the same red. The empty box must
    // yield no entry, and the cutting must go on along blue until the two colours are apart.
    const MedianCutPalette p = medianCut(hist.data(), 10);
    ASSERT_EQ(p.count, 2u);
    EXPECT_EQ(p.colours[0], (PaletteColour{255, 0, 0}));
    EXPECT_EQ(p.colours[1], (PaletteColour{255, 0, 255}));
}

// The last argument limits the number of entries. With one box no cut is made, so the result is
// the plain mean over pixels, not over cells, rounded to the nearest value with halves going up.
TEST(MedianCut, OneColourPerBoxIsThePixelWeightedMean) {
    std::vector<HistogramCell> hist(kHistogramCells);
    countColour(hist.data(), 10, 20, 30);
    for (int i = 0; i < 3; ++i) countColour(hist.data(), 200, 100, 0);
    const MedianCutPalette p = medianCut(hist.data(), 4, 1);
    ASSERT_EQ(p.count, 1u);
    // (10 + 3 * 200) / 4 = 152.5 -> 153, (20 + 300) / 4 = 80, 30 / 4 = 7.5 -> 8
    EXPECT_EQ(p.colours[0], (PaletteColour{153, 80, 8}));
}

TEST(MedianCut, CountsOfHugePicturesDoNotOverflow) {
    // Two cells of 4 * 10^9 pixels each: the sums need more than 32 bits.
    std::vector<HistogramCell> hist(kHistogramCells);
    // Each count still fits in 32 bits, but 248 * 4000000000 does not. The cells carry a count and
    // nothing else, so they stand for the colours 248 and 0, and the mean is 124.
    hist[histogramCell(248, 0, 0)].count = 4000000000u;
    hist[histogramCell(0, 0, 0)].count = 4000000000u;
    const MedianCutPalette p = medianCut(hist.data(), 8000000000ull, 1);
    ASSERT_EQ(p.count, 1u);
    EXPECT_EQ(p.colours[0].red, 124);
}

TEST(MedianCut, NeverMoreThan256EntriesAndTiesGoToTheLowestIndex) {
    std::vector<HistogramCell> hist(kHistogramCells);
    // Every cell is filled, with weights from 1 to 7, so there are far more colours than entries
    // and the limit must end the cutting.
    for (uint32_t t = 0; t < kHistogramCells; ++t) hist[t].count = 1 + t % 7;
    uint64_t total = 0;
    for (const auto& c : hist) total += c.count;
    const MedianCutPalette p = medianCut(hist.data(), total);
    EXPECT_EQ(p.count, 256u);
    MedianCutPalette tie;
    tie.count = 3;
    tie.colours[0] = {50, 0, 0};
    tie.colours[1] = {20, 0, 0};
    tie.colours[2] = {0, 20, 0};
    // Entries 1 and 2 are equally far away, each off by 10 in red and 10 in green, so the lower
    // index wins.
    EXPECT_EQ(nearestEntry(tie, {10, 10, 0}), 1);
    EXPECT_EQ(nearestEntry(tie, {30, 0, 0}), 1);
    // 35 lies 15 from both 50 and 20; entry 0 wins by its index, although entry 1 won for 30,
    // which is 10 from 20.
    EXPECT_EQ(nearestEntry(tie, {35, 0, 0}), 0);
}

// Counting and assigning can be stopped, so neither may write to the picture: all changes have to
// wait until the last of these steps is through.
TEST(Palette, EscWhileCountingOrAssigningLeavesThePictureAsItWas) {
    std::vector<uint8_t> px(50 * 40 * 3);
    std::mt19937 rng(9);
    for (auto& b : px) b = uint8_t(rng());
    for (const char* title : {msg::kProgressCountColours, msg::kProgressAssignColours}) {
        Picture p = makePicture(PictureType::TrueColour, 50, 40, px);
        // Marks the colour table, so that the bitmapInfo comparison would notice a table cleared
        // or filled too early.
        p.setPaletteEntry(3, 1, 2, 3);
        const Picture before = p;
        ScriptedProgress backend;
        backend.escapeIn = title;
        // The first two looks in the chosen phase answer no and the third answers Esc, so the stop
        // comes when work is already under way.
        backend.escapeAfter = 2;
        common::Progress progress(&backend);
        EXPECT_EQ(trueColourToPalette(p, progress), common::Outcome::cancelled()) << title;
        EXPECT_EQ(p.pixels, before.pixels);
        EXPECT_EQ(p.bitmapInfo, before.bitmapInfo);
        EXPECT_EQ(p.pictureType, PictureType::TrueColour);
        // Cancelling must close the progress display as well, and the next check shows that no
        // later phase was begun.
        EXPECT_FALSE(progress.isOpen());
        EXPECT_EQ(backend.titles.back(), title);
    }
    // Esc in the colour choice is asked for but not obeyed.
    Picture p = makePicture(PictureType::TrueColour, 50, 40, px);
    ScriptedProgress backend;
    backend.escapeIn = msg::kProgressChooseColours;
    common::Progress progress(&backend);
    EXPECT_EQ(trueColourToPalette(p, progress), common::Outcome::done());
    EXPECT_EQ(backend.titles,
              (std::vector<std::string>{msg::kProgressCountColours, msg::kProgressChooseColours,
                                        msg::kProgressAssignColours, msg::kProgressMakePicture}));
    // The four titles follow one another in a single display, which is hidden once at the end.
    EXPECT_EQ(backend.hides, 1);
}

TEST(BlackWhite, ReplacesThePictureWithTheNewSize) {
    // Top row white, the rest black; converted to 10 x 4, output rows take source rows 0 0 1 2.
    Picture p = makePicture(PictureType::Grey, 3, 3, {255, 255, 255, 0, 0, 0, 0, 0, 0});
    auto hdr = readBitmapHeader(p.bitmapInfo);
    // The resolution is set to two different values to show that both are carried over to the new
    // header, and not swapped.
    hdr.xPixelsPerMetre = 1000;
    hdr.yPixelsPerMetre = 2000;
    document::writeBitmapHeader(p.bitmapInfo, hdr);
    p.maskState = 1;
    common::Progress progress;
    ASSERT_EQ(greyToBlackWhite(p, 10, 4, ScreenType::Bayer, progress), common::Outcome::done());
    expectConsistent(p, PictureType::BlackWhite, 10, 4);
    EXPECT_EQ(p.maskState, 0) << "a new picture has no mask";
    // The mask buffer is made for the new size and has room for at least one row more than the
    // picture's four.
    EXPECT_GE(p.maskBits.size(), p.maskStride() * 5);
    const auto h = readBitmapHeader(p.bitmapInfo);
    EXPECT_EQ(h.size, 40u);
    EXPECT_EQ(h.width, 10);
    EXPECT_EQ(h.height, 4);
    EXPECT_EQ(h.planes, 1);
    EXPECT_EQ(h.coloursUsed, 2u);
    EXPECT_EQ(h.xPixelsPerMetre, 1000);
    EXPECT_EQ(h.yPixelsPerMetre, 2000);
    // Entry 1 is white and entry 0 black, which is why a set bit means white.
    EXPECT_EQ(p.paletteEntry(1).red, 255);
    EXPECT_EQ(p.paletteEntry(0).red, 0);
    // Pure white and pure black pass through the screen unchanged, so only the choice of source
    // row shows: output rows 0 and 1 are white, 2 and 3 black.
    for (uint32_t x = 0; x < 10; ++x)
        for (uint32_t y = 0; y < 4; ++y) EXPECT_EQ(bit(p, x, y), y < 2) << x << "," << y;
    // Pixels 8 and 9 are the two highest bits of the second byte, 0xC0; the six bits below them
    // belong to no pixel.
    EXPECT_EQ(p.pictureRow(0)[1], 0xC0) << "spare bits of the row stay 0";
}

TEST(BlackWhite, SizesOutsideTheRangeAreRefusedAndChangeNothing) {
    // Both sides must be from 1 to 65535. Each case breaks the rule on one side alone, so both are
    // seen to be tested.
    for (auto [w, h] : {std::pair{0u, 5u}, {5u, 0u}, {65536u, 1u}, {1u, 70000u}}) {
        Picture p = makePicture(PictureType::Grey, 2, 2, {1, 2, 3, 4});
        const Picture before = p;
        common::Progress progress;
        EXPECT_EQ(greyToBlackWhite(p, w, h, ScreenType::Fine, progress), badSize());
        EXPECT_EQ(p.pixels, before.pixels);
        EXPECT_EQ(p.pictureType, PictureType::Grey);
        // A refusal must not mark the picture as changed either.
        EXPECT_FALSE(p.pictureModified);
    }
}

TEST(BlackWhite, DegenerateSizes) {
    common::Progress progress;
    for (ScreenType s : {ScreenType::Fine, ScreenType::Dot}) {
        // One source pixel supplies every output pixel. Nine columns make the row run into a
        // second byte.
        Picture one = makePicture(PictureType::Grey, 1, 1, {255});
        ASSERT_EQ(greyToBlackWhite(one, 9, 2, s, progress), common::Outcome::done());
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 9; ++x) EXPECT_TRUE(bit(one, x, y));
        // Shrinking to one pixel takes the top left source pixel, the only white one, and does not
        // average the six.
        Picture big = makePicture(PictureType::Grey, 3, 2, {255, 0, 0, 0, 0, 0});
        ASSERT_EQ(greyToBlackWhite(big, 1, 1, s, progress), common::Outcome::done());
        EXPECT_TRUE(bit(big, 0, 0));
        // Even a one-pixel row is padded to 4 bytes.
        EXPECT_EQ(big.descriptor.imageBytes, 4u);
    }
}

// Runs the pairs of types through convertPicture. Grey to palette is refused and black-and-white
// goes nowhere else, as in the dialog, but asking for the type the picture already has in the
// black-and-white case succeeds.
TEST(Convert, OfferedTargetsAndTwoStepConversions) {
    using T = PictureType;
    struct Case {
        T from, to;
        common::Outcome status;
    } cases[] = {
        {T::BlackWhite, T::Grey, notPossible()},
        {T::BlackWhite, T::BlackWhite, common::Outcome::done()},
        {T::Grey, T::Palette, notPossible()},
        {T::Grey, T::BlackWhite, common::Outcome::done()},
        {T::Grey, T::TrueColour, common::Outcome::done()},
        {T::Palette, T::BlackWhite, common::Outcome::done()},
        {T::Palette, T::Grey, common::Outcome::done()},
        {T::Palette, T::TrueColour, common::Outcome::done()},
        {T::TrueColour, T::BlackWhite, common::Outcome::done()},
        {T::TrueColour, T::Grey, common::Outcome::done()},
        {T::TrueColour, T::Palette, common::Outcome::done()},
    };
    for (const auto& c : cases) {
        Picture p;
        ASSERT_TRUE(document::newPicture(p, c.from, 7, 5));
        common::Progress progress;
        // The empty settings name no size, and the picture then keeps its own, which the width
        // check below confirms.
        EXPECT_EQ(convertPicture(p, c.to, {}, progress), c.status)
            << int(c.from) << "->" << int(c.to);
        // A refused conversion leaves the old type in place.
        EXPECT_EQ(p.pictureType, c.status == common::Outcome::done() ? c.to : c.from);
        EXPECT_EQ(p.width(), 7u);
        // New grey and true-colour pictures are white (a new palette picture's 255 is black).
        if (c.to == T::BlackWhite && (c.from == T::Grey || c.from == T::TrueColour)) {
            EXPECT_TRUE(bit(p, 6, 4));
        }
    }
    // A bad size is refused before the first step, so the picture keeps its colours.
    Picture p;
    ASSERT_TRUE(document::newPicture(p, T::TrueColour, 4, 4));
    common::Progress progress;
    // True colour reaches black-and-white by way of grey. If the size were checked only in the
    // second step, the refusal would come after the colours were lost.
    EXPECT_EQ(convertPicture(p, T::BlackWhite, {70000, 3, ScreenType::Dot}, progress), badSize());
    EXPECT_EQ(p.pictureType, T::TrueColour);
    // Uses the same picture again: the refusal above must have left it fit for a proper
    // conversion.
    EXPECT_EQ(convertPicture(p, T::BlackWhite, {9, 3, ScreenType::Dot}, progress),
              common::Outcome::done());
    EXPECT_EQ(p.width(), 9u);
    EXPECT_EQ(p.height(), 3u);
    // A picture that was never set up has no type to convert from and is refused like an
    // unsuitable one.
    Picture none;
    EXPECT_EQ(convertPicture(none, T::Grey, {}, progress), notPossible());
}

TEST(Convert, TruncatedPixelBlocksAreRefused) {
    Picture p = makePicture(PictureType::TrueColour, 4, 4, std::vector<uint8_t>(48, 9));
    // The descriptor still claims 4 rows of 12 bytes, 48 in all, so converting would read past the
    // 20 that are left.
    p.pixels.resize(20);
    common::Progress progress;
    for (PictureType to : {PictureType::Grey, PictureType::Palette, PictureType::BlackWhite})
        EXPECT_EQ(convertPicture(p, to, {}, progress), notPossible());
}

}  // namespace

namespace {

// Rows pack down in place; every width leaves a different padding, so try them all.
TEST(Convert, InPlacePackingHoldsForEveryRowPadding) {
    std::mt19937 rng(3);
    // The padding repeats every four widths. At width 1 a true-colour row has 3 bytes and 1 of
    // padding and its grey row 1 and 3; at width 4 neither has any.
    for (uint32_t w = 1; w <= 9; ++w)
        for (uint32_t h : {1u, 2u, 5u}) {
            // Rows after the first start at different offsets before and after packing, so the
            // heights above 1 show whether a row is overwritten before it is read.
            std::vector<uint8_t> px(w * h * 3);
            for (auto& b : px) b = uint8_t(rng() % 4 * 60);  // 64 colours: kept exactly
            common::Progress progress;
            Picture grey = makePicture(PictureType::TrueColour, w, h, px);
            ASSERT_EQ(trueColourToGrey(grey, progress), common::Outcome::done());
            const auto g = topDownBytes(grey);
            for (size_t i = 0; i < g.size(); ++i)
                ASSERT_EQ(g[i], (30 * px[3 * i] + 59 * px[3 * i + 1] + 11 * px[3 * i + 2]) / 100)
                    << w << "x" << h << " pixel " << i;

            // Starts again from the source bytes, because the grey conversion has replaced the
            // pixels of its own picture.
            Picture pal = makePicture(PictureType::TrueColour, w, h, px);
            ASSERT_EQ(trueColourToPalette(pal, progress), common::Outcome::done());
            const auto idx = topDownBytes(pal);
            for (size_t i = 0; i < idx.size(); ++i) {
                // Comparing the looked-up colour and not the index leaves the order of the table
                // free.
                const auto e = pal.paletteEntry(idx[i]);
                ASSERT_EQ(std::vector<int>({e.red, e.green, e.blue}),
                          std::vector<int>({px[3 * i], px[3 * i + 1], px[3 * i + 2]}))
                    << w << "x" << h << " pixel " << i;
            }
            // Shorter rows are written over longer ones, so bytes of the old pixels would show up
            // here if the padding were not cleared in each row.
            for (uint32_t r = 0; r < h; ++r)
                for (size_t b = w; b < pal.stride(); ++b) ASSERT_EQ(pal.storageRow(r)[b], 0);
        }
}

}  // namespace
