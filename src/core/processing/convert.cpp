#include "core/processing/convert.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/common/messages.h"
#include "core/processing/median_cut.h"

namespace vistarel::processing {

using document::BitmapHeader;
using document::Picture;
using document::PictureType;

namespace {

common::Outcome notPossible() {
    return common::Outcome::refused(common::Reason::NotPossibleForPicture,
                                    msg::kConvertNotPossible);
}

common::Outcome badSize() {
    return common::Outcome::refused(common::Reason::OutOfRange, msg::kConvertSizeRange);
}

// Exactly (30 R + 59 G + 11 B) / 100; weighing in double instead comes out one too low for
// some grey levels.
inline uint8_t greyOf(unsigned red, unsigned green, unsigned blue) {
    return static_cast<uint8_t>((30u * red + 59u * green + 11u * blue) / 100u);
}

// Size of a pixel block with the margin every picture buffer carries (15 more columns and
// rows, 4 more bytes), as allocatePicture makes it.
uint64_t blockBytes(uint32_t width, uint32_t height, PictureType t) {
    return document::rowStrideFor(uint64_t{width} + 15, document::samplesFor(t),
                                  document::bitsFor(t)) *
               (uint64_t{height} + 15) +
           4;
}

// 0xRRGGBB of a stored B, G, R pixel.
inline uint32_t rgbOf(const uint8_t* bgr) {
    return uint32_t{bgr[2]} << 16 | uint32_t{bgr[1]} << 8 | bgr[0];
}

void setGreyRamp(Picture& p) {
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<uint8_t>(i);
        p.setPaletteEntry(i, v, v, v);
    }
}

void updateHeader(Picture& p, uint16_t bitCount, uint32_t coloursUsed) {
    BitmapHeader h = document::readBitmapHeader(p.bitmapInfo);
    h.imageSize = p.descriptor.imageBytes;
    h.bitCount = bitCount;
    h.coloursUsed = coloursUsed;
    document::writeBitmapHeader(p.bitmapInfo, h);
}

void finish(Picture& p, PictureType t) {
    p.pictureType = t;
    document::discardUndo(p);
    p.pictureModified = true;
}

// The pixel block must hold what the descriptor says; a picture that does not is refused
// rather than read past its end.
bool consistent(const Picture& p, PictureType t) {
    if (!p.hasPicture || p.pictureType != t || p.width() == 0 || p.height() == 0) return false;
    return uint64_t{p.stride()} * p.height() <= p.pixels.size();
}

}  // namespace

common::Outcome paletteToGrey(Picture& p) {
    if (!consistent(p, PictureType::Palette)) return notPossible();
    std::array<uint8_t, 256> table;
    for (int i = 0; i < 256; ++i) {
        const document::PaletteEntry e = p.paletteEntry(i);
        table[i] = greyOf(e.red, e.green, e.blue);
    }
    const size_t n = p.stride() * p.height();
    uint8_t* px = p.pixels.data();
    for (size_t i = 0; i < n; ++i) px[i] = table[px[i]];
    setGreyRamp(p);
    p.descriptor.photometric = 0;
    finish(p, PictureType::Grey);
    return common::Outcome::done();
}

common::Outcome trueColourToGrey(Picture& p, common::Progress& progress) {
    if (!consistent(p, PictureType::TrueColour)) return notPossible();
    const uint32_t w = p.width(), h = p.height();
    const size_t inStride = p.stride();
    const size_t outStride = static_cast<size_t>(document::rowStrideFor(w, 1, 8));
    common::ProgressScope scope(progress, msg::kProgressTrueColour);
    uint8_t* px = p.pixels.data();
    // Rows pack down in place: output byte x of a row never lies past input byte 3x of it.
    for (uint32_t r = 0; r < h; ++r) {
        const uint8_t* in = px + r * inStride;
        uint8_t* out = px + r * outStride;
        for (uint32_t x = 0; x < w; ++x) out[x] = greyOf(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
        std::fill(out + w, out + outStride, 0);
        scope.poll(static_cast<int>((uint64_t{r} + 1) * 100 / h));
    }
    document::describePicture(p.descriptor, PictureType::Grey, w, h);
    setGreyRamp(p);
    updateHeader(p, 8, 256);
    finish(p, PictureType::Grey);
    return common::Outcome::done();
}

common::Outcome paletteToTrueColour(Picture& p, common::Progress& progress) {
    if (!consistent(p, p.pictureType) ||
        (p.pictureType != PictureType::Palette && p.pictureType != PictureType::Grey))
        return notPossible();
    const uint32_t w = p.width(), h = p.height();
    document::ImageDescriptor d = p.descriptor;
    if (!document::describePicture(d, PictureType::TrueColour, w, h))
        return common::Outcome::outOfMemory();
    // Three times the data: take the new buffers first, so that a failure changes nothing.
    document::PixelBytes pixels;
    document::UndoBytes undo;
    try {
        const auto bytes = static_cast<size_t>(blockBytes(w, h, PictureType::TrueColour));
        pixels.resize(bytes);
        undo.resize(bytes);
    } catch (const std::bad_alloc&) {
        return common::Outcome::outOfMemory();
    }
    std::array<uint8_t, 256> red, green, blue;
    for (int i = 0; i < 256; ++i) {
        const document::PaletteEntry e = p.paletteEntry(i);
        red[i] = e.red;
        green[i] = e.green;
        blue[i] = e.blue;
    }
    common::ProgressScope scope(progress, msg::kProgressTrueColour);
    const size_t inStride = p.stride();
    const size_t outStride = static_cast<size_t>(document::rowStride(d));
    for (uint32_t r = 0; r < h; ++r) {
        scope.poll(static_cast<int>(uint64_t{r} * 100 / h));
        const uint8_t* in = p.pixels.data() + r * inStride;
        uint8_t* out = pixels.data() + r * outStride;
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t i = in[x];
            out[3 * x] = blue[i];
            out[3 * x + 1] = green[i];
            out[3 * x + 2] = red[i];
        }
    }
    p.pixels.swap(pixels);
    p.undoPixels.swap(undo);
    p.descriptor = d;
    // A true-colour picture has no colour table: colours used is 0.
    updateHeader(p, 24, 0);
    finish(p, PictureType::TrueColour);
    return common::Outcome::done();
}

namespace {

// Counts every pixel into its histogram cell; false when the user pressed Esc.
bool countColours(const Picture& p, HistogramCell* hist, common::Progress& progress) {
    const uint32_t w = p.width(), h = p.height();
    for (uint32_t r = 0; r < h; ++r) {
        const uint8_t* in = p.storageRow(r);
        for (uint32_t x = 0; x < w; ++x, in += 3) countColour(hist, in[2], in[1], in[0]);
        if (progress.poll(static_cast<int>((uint64_t{r} + 1) * 100 / h))) return false;
    }
    return true;
}

// The picture's colours when there are at most 256 of them (null otherwise). Only looked for
// when few enough cells are in use, so a photograph costs nothing here.
std::unique_ptr<ExactColours> exactColours(const Picture& p, size_t cellsInUse) {
    if (cellsInUse > kMaxPaletteColours) return nullptr;
    auto exact = std::make_unique<ExactColours>();
    for (uint32_t r = 0; r < p.height(); ++r) {
        const uint8_t* in = p.storageRow(r);
        for (uint32_t x = 0; x < p.width(); ++x, in += 3)
            if (!exact->add(rgbOf(in))) return nullptr;
    }
    return exact;
}

// Replaces every pixel by its index; rows pack down in place (output byte x of a row never
// lies past input byte 3x of it).
template <typename IndexOf>
void writeIndices(Picture& p, IndexOf indexOf, common::Progress& progress) {
    const uint32_t w = p.width(), h = p.height();
    const size_t outStride = static_cast<size_t>(document::rowStrideFor(w, 1, 8));
    for (uint32_t r = 0; r < h; ++r) {
        const uint8_t* in = p.storageRow(r);
        uint8_t* out = p.pixels.data() + r * outStride;
        for (uint32_t x = 0; x < w; ++x, in += 3) out[x] = indexOf(in);
        std::fill(out + w, out + outStride, 0);
        progress.poll(static_cast<int>((uint64_t{r} + 1) * 100 / h));
    }
}

}  // namespace

common::Outcome trueColourToPalette(Picture& p, common::Progress& progress) {
    if (!consistent(p, PictureType::TrueColour)) return notPossible();
    std::vector<HistogramCell> histogram;
    try {
        histogram.assign(kHistogramCells, HistogramCell{});
    } catch (const std::bad_alloc&) {
        return common::Outcome::outOfMemory();
    }
    HistogramCell* hist = histogram.data();
    common::ProgressScope scope(progress, msg::kProgressCountColours);
    if (!countColours(p, hist, progress)) return common::Outcome::cancelled();

    progress.open(msg::kProgressChooseColours);
    const size_t cellsInUse = usedCells(hist);
    const std::unique_ptr<ExactColours> exact = exactColours(p, cellsInUse);
    MedianCutPalette palette;
    std::array<uint8_t, kHistogramCells> map;
    if (exact) {
        palette = exact->palette();
    } else {
        if (cellsInUse <= kMaxPaletteColours) {
            palette = paletteOfCells(hist);
        } else {
            palette = medianCut(hist, uint64_t{p.width()} * p.height(), 256, &progress);
            refinePalette(hist, palette);
        }
        // The palette goes into the picture only with the pixels: a cancelled colour
        // assignment leaves the picture as it was, palette included.
        progress.open(msg::kProgressAssignColours);
        if (!buildCellMap(hist, palette, map, &progress)) return common::Outcome::cancelled();
    }

    progress.open(msg::kProgressMakePicture);
    if (exact) {
        writeIndices(
            p, [&](const uint8_t* bgr) { return exact->indexOf(rgbOf(bgr)); }, progress);
    } else {
        writeIndices(
            p, [&](const uint8_t* bgr) { return map[histogramCell(bgr[2], bgr[1], bgr[0])]; },
            progress);
    }
    document::describePicture(p.descriptor, PictureType::Palette, p.width(), p.height());
    // Entries past the ones chosen are black and unused: left as they were, they would show
    // colours of some earlier picture in the saved palette.
    std::fill(p.bitmapInfo.begin() + document::kBitmapHeaderSize, p.bitmapInfo.end(), 0);
    for (unsigned i = 0; i < palette.count; ++i) {
        const PaletteColour& c = palette.colours[i];
        p.setPaletteEntry(i, c.red, c.green, c.blue);
    }
    updateHeader(p, 8, 256);
    finish(p, PictureType::Palette);
    return common::Outcome::done();
}

common::Outcome greyToBlackWhite(Picture& p, uint32_t newWidth, uint32_t newHeight,
                                 ScreenType screen, common::Progress& progress,
                                 const GradationTable& gradation) {
    if (!consistent(p, PictureType::Grey) || !isScreenType(static_cast<int>(screen)))
        return notPossible();
    if (newWidth < 1 || newHeight < 1 || newWidth > kMaxConvertSide || newHeight > kMaxConvertSide)
        return badSize();
    // The new picture is made whole beside the old one and only then takes its place.
    Picture next;
    next.descriptor = p.descriptor;
    next.pictureType = PictureType::BlackWhite;
    if (!document::describePicture(next.descriptor, PictureType::BlackWhite, newWidth, newHeight) ||
        !document::allocatePicture(next))
        return common::Outcome::outOfMemory();
    {
        common::ProgressScope scope(progress, msg::kProgressConvert);
        const GreyImage source{p.pixels.data(), p.stride(), p.width(), p.height()};
        if (!halftonePicture(source, newWidth, newHeight, screen, gradation, next.pixels.data(),
                             next.pixels.size(), next.stride(), &progress))
            return common::Outcome::outOfMemory();
    }
    const BitmapHeader old = document::readBitmapHeader(p.bitmapInfo);
    BitmapHeader h;
    h.width = static_cast<int32_t>(newWidth);
    h.height = static_cast<int32_t>(newHeight);
    h.bitCount = 1;
    h.imageSize = next.descriptor.imageBytes;
    h.xPixelsPerMetre = old.xPixelsPerMetre;
    h.yPixelsPerMetre = old.yPixelsPerMetre;
    h.coloursUsed = 2;
    document::writeBitmapHeader(next.bitmapInfo, h);
    next.setPaletteEntry(0, 0, 0, 0);
    next.setPaletteEntry(1, 255, 255, 255);

    p.descriptor = next.descriptor;
    p.pixels.swap(next.pixels);
    p.undoPixels.swap(next.undoPixels);
    p.maskBits.swap(next.maskBits);
    p.bitmapInfo = next.bitmapInfo;
    p.maskInfo = next.maskInfo;
    p.maskState = 0;
    finish(p, PictureType::BlackWhite);
    return common::Outcome::done();
}

bool conversionOffered(PictureType from, PictureType to) {
    switch (from) {
        case PictureType::BlackWhite:
            return false;
        case PictureType::Grey:
            return to == PictureType::BlackWhite || to == PictureType::TrueColour;
        case PictureType::Palette:
            return to != PictureType::Palette;
        case PictureType::TrueColour:
            return to != PictureType::TrueColour;
    }
    return false;
}

common::Outcome convertPicture(Picture& p, PictureType to, const BlackWhiteOptions& options,
                               common::Progress& progress) {
    if (!p.hasPicture) return notPossible();
    const PictureType from = p.pictureType;
    if (from == to) return common::Outcome::done();
    if (!conversionOffered(from, to)) return notPossible();
    switch (to) {
        case PictureType::Grey:
            return from == PictureType::Palette ? paletteToGrey(p) : trueColourToGrey(p, progress);
        case PictureType::Palette:
            return trueColourToPalette(p, progress);
        case PictureType::TrueColour:
            return paletteToTrueColour(p, progress);
        case PictureType::BlackWhite:
            break;
    }
    const uint32_t w = options.width ? options.width : p.width();
    const uint32_t h = options.height ? options.height : p.height();
    // A size that cannot be used is refused before the picture turns grey.
    if (w > kMaxConvertSide || h > kMaxConvertSide) return badSize();
    if (!isScreenType(static_cast<int>(options.screen))) return notPossible();
    common::Outcome s;
    if (from == PictureType::Palette) s = paletteToGrey(p);
    if (from == PictureType::TrueColour) s = trueColourToGrey(p, progress);
    if (!s.isDone()) return s;
    return greyToBlackWhite(p, w, h, options.screen, progress);
}

}  // namespace vistarel::processing
