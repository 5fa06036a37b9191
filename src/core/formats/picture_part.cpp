/*
 * Cuts the masked region out of a picture, codes it as a two-directory TIFF file in memory, and
 * turns such a file back into a part to be placed. On saving, the mask's bounding box fixes the
 * size, the offsets are worked out before the first byte is written, and the blocks then follow in
 * that order: directories, their values, objects, pixel rows, mask rows. The drawing is emptied
 * only once the file has been written. On opening, the TIFF picture reader decodes the file, and
 * the mask decides what stored objects become. The coding functions let a failed allocation pass
 * through; the functions that take a path catch it.
 */
#include "core/formats/picture_part.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/common/bytes.h"
#include "core/common/file_io.h"
#include "core/common/messages.h"
#include "core/formats/registry.h"
#include "core/formats/stored_objects.h"
#include "core/formats/tiff_reader.h"
#include "core/formats/tiff_tags.h"

namespace vistarel::formats {

using common::Outcome;
using common::Reason;
using document::Picture;
using document::PictureType;
using vector::ObjectKind;
using vector::VectorObject;
using namespace tiff;

namespace {

constexpr char kSoftware[] = "Vistarel";  // written with its terminating zero
constexpr uint32_t kMaskEntries = 7;
constexpr uint32_t kColorMapBytes = 3 * 256 * 2;
// Offsets in the file are 32-bit, so no block may lie beyond this.
constexpr uint64_t kMaxFileBytes = 0xFFFFFFFFu;
// 300 dpi, for a picture without a resolution: never a zero rational.
constexpr uint32_t kDefaultPixelsPerCentimetre = 118;

// One directory entry: value holds the value itself when it fits into four bytes, else the file
// offset where the values lie.
struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
};

// A directory with its entries in ascending tag order, as TIFF asks, and the next offset.
void writeDirectory(common::ByteWriter& w, std::vector<Entry> entries, uint32_t next) {
    // Callers may list entries in whatever order reads best; the order in the file is made here.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    w.le16(static_cast<uint16_t>(entries.size()));
    for (const Entry& e : entries) {
        w.le16(e.tag);
        w.le16(e.type);
        w.le32(e.count);
        // A single 16-bit value goes out as 32 bits too: in little-endian order it lands in the
        // first two bytes of the field, where TIFF expects it.
        w.le32(e.value);
    }
    w.le32(next);
}

// A copy of o moved into the part's frame (left column xMin, top picture row top).
VectorObject intoPartFrame(VectorObject o, float left, float top) {
    o.selected = 0;
    switch (o.objectKind()) {
        case ObjectKind::Line:
        case ObjectKind::Polyline:
        case ObjectKind::FreeForm:
            // The count comes with the object and is clamped, so a bad one cannot lead past the
            // points array.
            for (int k = 0; k < std::clamp<int>(o.pointCount, 0, vector::kMaxPoints); ++k) {
                o.points[k].x -= left;
                o.points[k].y -= top;
            }
            break;
        case ObjectKind::Rectangle:
        case ObjectKind::Ellipse:
        case ObjectKind::RectangleTemplate:
        case ObjectKind::EllipseTemplate:
            // Only the position moves. A rectangle's points[1] holds half extents, as in
            // partRectangleOutline, and a shift would change its size.
            o.points[0].x -= left;
            o.points[0].y -= top;
            break;
        default:
            break;
    }
    return o;
}

// Whole pixels per centimetre, rounded down: 11811 per metre gives 118, 2835 gives 28. Anything
// below 100, negative values included, comes to 0 and takes the default.
uint32_t perCentimetre(int32_t perMetre) {
    const auto v = static_cast<uint32_t>(std::max(0, perMetre) / 100);
    return v == 0 ? kDefaultPixelsPerCentimetre : v;
}

}  // namespace

bool partBoundingBox(const Picture& p, PartBox& box) {
    if (!p.hasPicture || !p.hasMask() || p.width() == 0 || p.height() == 0) return false;
    const size_t stride = p.maskStride();
    // The scan below reads every row of the mask, so a buffer shorter than its rows is turned away
    // first.
    if (p.maskBits.size() < stride * p.height()) return false;
    const uint32_t w = p.width();
    // The minima start past the last column and row and the maxima at 0, so the first set pixel
    // replaces them. Without one they mean nothing, which is why the flag is checked before the
    // box is filled.
    uint32_t xMin = w, xMax = 0, yMin = p.height(), yMax = 0;
    bool any = false;
    for (uint32_t r = 0; r < p.height(); ++r) {
        const uint8_t* m = p.maskBits.data() + size_t{r} * stride;
        for (uint32_t x = 0; x < w; ++x) {
            // Mask bits run from the highest bit down: column 10 is bit 5 of byte 1.
            if (((m[x >> 3] >> (7 - (x & 7))) & 1) == 0) continue;
            any = true;
            xMin = std::min(xMin, x);
            xMax = std::max(xMax, x);
            yMin = std::min(yMin, r);
            yMax = std::max(yMax, r);
        }
    }
    if (!any) return false;
    // Columns widen to whole mask bytes, so mask rows can be copied without shifting bits. Set
    // columns 13 to 18 give 8 to 23, a width of 16; in a picture 20 columns wide the last four lie
    // outside it.
    box.xMin = xMin / 8 * 8;
    box.xMax = xMax / 8 * 8 + 7;
    box.yMin = yMin;
    box.yMax = yMax;
    return true;
}

Outcome writePicturePart(const Picture& p, const vector::Drawing& drawing, common::ByteBlock& out,
                         common::Progress& progress) {
    if (!p.hasPicture) return unwritable(Reason::NotPossibleForPicture);
    const PictureType type = p.pictureType;
    const uint32_t samples = document::samplesFor(type);
    const uint32_t bits = document::bitsFor(type);
    // The row copies below rely on the type's sample layout and on a full pixel buffer, so a
    // picture whose descriptor or buffer disagrees with its type is refused.
    if (p.descriptor.samplesPerPixel != samples || p.descriptor.bitsPerSample != bits ||
        p.pixels.size() < p.stride() * p.height())
        return unwritable(Reason::NotPossibleForPicture);
    common::ProgressScope scope(progress, msg::kSavePart);
    PartBox box;
    if (!partBoundingBox(p, box)) return unwritable(Reason::NotPossibleForPicture);
    scope.poll(50);
    const uint32_t W = box.width(), H = box.height();
    const bool rgb = type == PictureType::TrueColour;
    const bool palette = type == PictureType::Palette;
    const uint32_t objectCount = static_cast<uint32_t>(drawing.objects.size());

    // Must equal the number of entries put into the first directory below, since each later offset
    // is built on it. A new tag needs its 12 bytes counted here.
    const uint32_t n = 11 + (palette ? 1 : 0) + (objectCount > 0 ? 1 : 0);
    // A directory takes 2 bytes for its count, 12 for each entry and 4 for the next offset. After
    // the 8-byte header the first one ends at 12 * n + 14; the mask's seven entries take 90 more,
    // which gives 12 * n + 104. A true-colour part without objects has n = 11: mask directory at
    // 146, resolutions at 236 and 244, bits list at 252, software text at 258, pixels at 267.
    const uint32_t maskDirectory = 12 * n + 14;
    const uint32_t xResolution = 12 * n + 104;
    const uint32_t yResolution = xResolution + 8;
    const uint32_t bitsList = yResolution + 8;
    const uint32_t software = bitsList + (rgb ? 6 : 0);
    const uint32_t colorMap = software + sizeof kSoftware;
    const uint32_t objects = colorMap + (palette ? kColorMapBytes : 0);
    const uint64_t pixelStart = uint64_t{objects} + uint64_t{objectCount} * vector::kRecordSize;
    // The division is exact, as the box is a multiple of 8 columns wide.
    const uint64_t rowBytes = bits == 1 ? W / 8 : uint64_t{W} * samples;
    const uint64_t maskRowBytes = W / 8;
    const uint64_t maskStart = pixelStart + rowBytes * H;
    // Sizes are summed in 64 bits and tested here, before the two start offsets are narrowed to 32
    // bits for the directories.
    if (maskStart + maskRowBytes * H > kMaxFileBytes) return unwritable(Reason::TooLarge);

    const uint16_t photometric = rgb                             ? kPhotometricRgb
                                 : palette                       ? kPhotometricPalette
                                 : p.descriptor.photometric == 0 ? kPhotometricBlackIsZero
                                                                 : kPhotometricWhiteIsZero;
    common::ByteWriter w;
    w.reserve(static_cast<size_t>(maskStart + maskRowBytes * H));
    w.le16(kLittleEndian);
    w.le16(kVersion);
    w.le32(kHeaderSize);
    std::vector<Entry> tags = {
        {kTagImageWidth, kTypeShort, 1, W},
        {kTagImageLength, kTypeShort, 1, H},
        {kTagCompression, kTypeShort, 1, code(TiffCompression::None)},
        {kTagResolutionUnit, kTypeShort, 1, kUnitCentimetre},
        {kTagXResolution, kTypeRational, 1, xResolution},
        {kTagYResolution, kTypeRational, 1, yResolution},
        {kTagPhotometric, kTypeShort, 1, photometric},
        {kTagBitsPerSample, kTypeShort, rgb ? 3u : 1u, rgb ? bitsList : bits},
        {kTagSamplesPerPixel, kTypeShort, 1, samples},
        {kTagSoftware, kTypeAscii, sizeof kSoftware, software},
        {kTagStripOffsets, kTypeLong, 1, static_cast<uint32_t>(pixelStart)},
    };
    if (palette) tags.push_back({kTagColorMap, kTypeShort, 768, colorMap});
    if (objectCount > 0) tags.push_back({kTagDrawingObjects, kTypeShort, objectCount, objects});
    writeDirectory(w, std::move(tags), maskDirectory);
    // The mask's directory ends the chain with a next offset of 0. It has the part's width and
    // height, which the reader requires before it takes the image as a mask.
    writeDirectory(w,
                   {{kTagImageWidth, kTypeShort, 1, W},
                    {kTagImageLength, kTypeShort, 1, H},
                    {kTagCompression, kTypeShort, 1, code(TiffCompression::None)},
                    {kTagPhotometric, kTypeShort, 1, kPhotometricBlackIsZero},
                    {kTagBitsPerSample, kTypeShort, 1, 1},
                    {kTagSamplesPerPixel, kTypeShort, 1, 1},
                    {kTagStripOffsets, kTypeLong, 1, static_cast<uint32_t>(maskStart)}},
                   0);

    // From here on the blocks must be written in the order in which their offsets were added up
    // above.
    const auto header = document::readBitmapHeader(p.bitmapInfo);
    w.le32(perCentimetre(header.xPixelsPerMetre));
    w.le32(1);
    w.le32(perCentimetre(header.yPixelsPerMetre));
    w.le32(1);
    if (rgb)
        for (int i = 0; i < 3; ++i) w.le16(8);
    w.bytes(reinterpret_cast<const uint8_t*>(kSoftware), sizeof kSoftware);
    if (palette) {
        // TIFF wants the colour map as all reds, then all greens, then all blues, not as triples.
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i) {
                const auto e = p.paletteEntry(i);
                const uint8_t v = c == 0 ? e.red : c == 1 ? e.green : e.blue;
                // Times 257 spreads 8 bits over the full 16: 255 becomes 65535 and 128 becomes
                // 32896.
                w.le16(static_cast<uint16_t>(v * 257));
            }
    }
    // The objects in the part's frame: top is the part's top row counted from the top.
    const float left = static_cast<float>(box.xMin);
    // Memory rows count from the bottom: with 100 rows and yMax 79, 20 rows lie above the part, so
    // top is 20.
    const float top = static_cast<float>(p.height() - 1 - box.yMax);
    uint8_t record[vector::kRecordSize];
    for (const auto& o : drawing.objects) {
        vector::encodeObject(intoPartFrame(o, left, top), record);
        w.bytes(record, sizeof record);
    }
    // The offsets are already in the directories. If the bytes written so far do not end where the
    // pixels were announced, the file would point to wrong places, so it is given up.
    if (w.size() != pixelStart) return unwritable(Reason::WriteFailed);

    // Pixel rows, top first, red before blue; columns right of the picture are 0.
    const size_t bytesPerPixel = bits == 1 ? 0 : samples;
    const size_t pictureRowBytes =
        bits == 1 ? (size_t{p.width()} + 7) / 8 : size_t{p.width()} * samples;
    const size_t first = bits == 1 ? box.xMin / 8 : size_t{box.xMin} * bytesPerPixel;
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    // Runs from yMax down to yMin inclusive; testing before the decrement lets the unsigned
    // counter finish even when yMin is 0.
    for (uint32_t r = box.yMax + 1; r-- > box.yMin;) {
        std::fill(row.begin(), row.end(), 0);
        const uint8_t* src = p.storageRow(r);
        // The box may reach past the picture, so only bytes the picture has are copied. For true
        // colour, 20 columns wide with a box of 8 to 23, the row holds 48 bytes but 60 - 24 = 36
        // are there; the other 12 stay 0. The subtraction cannot wrap, since xMin lies inside the
        // picture.
        const size_t take = std::min(row.size(), pictureRowBytes - first);
        std::memcpy(row.data(), src + first, take);
        if (rgb)
            for (size_t i = 0; i + 2 < row.size(); i += 3) std::swap(row[i], row[i + 2]);
        w.bytes(row.data(), row.size());
        scope.poll(50 + static_cast<int>(uint64_t{30} * (box.yMax - r) / H));
    }
    // Mask rows, top first; bits right of the picture are cleared.
    std::vector<uint8_t> maskRow(static_cast<size_t>(maskRowBytes));
    const size_t maskStride = p.maskStride();
    for (uint32_t r = box.yMax + 1; r-- > box.yMin;) {
        const uint8_t* m = p.maskBits.data() + size_t{r} * maskStride + box.xMin / 8;
        std::memcpy(maskRow.data(), m, maskRow.size());
        // In the same example columns 20 to 23 clear the low four bits of the second mask byte.
        // The loop does not run when the box ends inside the picture.
        for (uint32_t x = std::max(p.width(), box.xMin); x <= box.xMax; ++x)
            maskRow[(x - box.xMin) >> 3] &= static_cast<uint8_t>(~(0x80u >> ((x - box.xMin) & 7)));
        w.bytes(maskRow.data(), maskRow.size());
        scope.poll(80 + static_cast<int>(uint64_t{20} * (box.yMax - r) / H));
    }
    // Handed over only at the end, so a refusal leaves out as it was.
    out = std::move(w.buffer());
    return Outcome::done();
}

Outcome savePicturePart(const std::string& path, Picture& picture, vector::Drawing& drawing,
                        common::Progress& progress) {
    if (common::upperExtension(path) != ".TIF")
        return Outcome::refused(Reason::UnknownFormat, msg::kFormatNotOffered);
    common::ByteBlock bytes;
    Outcome written;
    try {
        written = writePicturePart(picture, drawing, bytes, progress);
    } catch (const std::bad_alloc&) {
        written = Outcome::outOfMemory();
    }
    // Closed whether the coding succeeded, was refused or ran out of memory.
    progress.close();
    // Leaving here, or when the file cannot be written, keeps the drawing and its modified flag,
    // so the user can save again.
    if (!written.isDone()) return written;
    if (!common::writeFileAtomically(path, bytes))
        return Outcome::refused(Reason::WriteFailed, msg::kSaveFailed);
    // The part took the drawing with it.
    drawing.clear();
    picture.drawingModified = false;
    return Outcome::done();
}

// A part of 100 by 40 at scroll position (10, 5) gives the centre (60, 25) and half extents (50,
// 20).
VectorObject partRectangleOutline(uint32_t width, uint32_t height, int scrollX, int scrollY) {
    VectorObject o;
    o.kind = static_cast<int16_t>(ObjectKind::Rectangle);
    o.prevLink = o.nextLink = -1;
    o.selected = 0;
    o.rotation = 0;
    o.rounded = 0;
    o.pointCount = 2;
    o.fillColour = vector::kNoColour;
    o.points[0] = {0.5f * static_cast<float>(width) + static_cast<float>(scrollX),
                   0.5f * static_cast<float>(height) + static_cast<float>(scrollY)};
    o.points[1] = {0.5f * static_cast<float>(width), 0.5f * static_cast<float>(height)};
    return o;
}

Outcome readPicturePart(std::span<const uint8_t> file, PicturePart& out, common::Progress& progress,
                        const PartReadOptions& options) {
    // Emptied first, so a refusal does not leave an earlier part behind.
    out = PicturePart{};
    PictureFile in;
    in.limits = options.limits;
    TiffReadOptions tiffOptions;
    tiffOptions.refuseFourBit = true;
    Outcome read = readTiffPicture(file, in, progress, tiffOptions);
    progress.close();
    if (!read.isDone()) return std::move(read).withDefaultMessage(msg::kCannotRead);
    // A file without pixels gives no part to place.
    if (!in.picture.hasPicture) return unreadable(Reason::UnsupportedVariant);

    std::vector<VectorObject> stored;
    const auto& d = in.picture.descriptor;
    // If the objects cannot be read, whatever was gathered is dropped and the part still opens
    // with its pixels.
    if (d.vectorCount > 0 &&
        !readStoredObjects(file, d.vectorOffset, d.vectorCount, static_cast<float>(options.scrollX),
                           static_cast<float>(options.scrollY), 0, stored))
        stored.clear();
    // Worked out while the picture is still here; it is moved into the part further down, and d
    // refers into it as well.
    const auto rectangle = partRectangleOutline(in.picture.width(), in.picture.height(),
                                                options.scrollX, options.scrollY);
    // With a mask the stored objects describe the part's outline. Without one they are plain
    // drawing objects, and the outline stays empty until the rectangle fills it.
    if (in.picture.hasMask()) {
        out.outline = std::move(stored);
    } else {
        out.drawingObjects = std::move(stored);
    }
    // A part whose own outline did not come with it is shown by its rectangle.
    if (out.outline.empty()) out.outline.push_back(rectangle);
    out.image = std::move(in.picture);
    document::discardUndo(out.image);
    return Outcome::done();
}

Outcome openPicturePart(const std::string& path, PictureType pictureType, PicturePart& out,
                        common::Progress& progress, const PartReadOptions& options) {
    out = PicturePart{};
    if (common::upperExtension(path) != ".TIF") return unreadable(Reason::UnknownFormat);
    common::ByteBlock bytes;
    try {
        if (!common::readWholeFile(path, bytes)) return unreadable(Reason::ReadFailed);
        if (auto r = readPicturePart(bytes, out, progress, options); !r.isDone()) return r;
    } catch (const std::bad_alloc&) {
        // An allocation may fail halfway through decoding, before readPicturePart closes the
        // progress, so both the half-filled part and the progress are dealt with here.
        out = PicturePart{};
        progress.close();
        return Outcome::outOfMemory();
    }
    // The type is known only after decoding, so an unsuitable part is read in full and then
    // dropped.
    if (out.image.pictureType != pictureType) {
        out = PicturePart{};
        return Outcome::refused(Reason::NotPossibleForPicture, msg::kPartIncompatible);
    }
    return Outcome::done();
}

}  // namespace vistarel::formats
