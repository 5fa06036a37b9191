#include "core/formats/tiff_writer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/common/bytes.h"
#include "core/common/messages.h"
#include "core/formats/lzw.h"
#include "core/formats/packbits.h"
#include "core/formats/tiff_tags.h"

namespace vistarel::formats {

using common::Outcome;
using common::Reason;
using document::Picture;
using document::PictureType;
using namespace tiff;

TiffCompression defaultTiffCompression(PictureType type) {
    return type == PictureType::BlackWhite ? TiffCompression::PackBits : TiffCompression::None;
}

namespace {

constexpr char kSoftware[] = "Vistarel";  // written with its terminating zero
constexpr uint32_t kStripLimit = 32768;   // bytes of uncompressed data in one strip

struct Entry {
    uint16_t tag, type;
    uint32_t count, value;  // a SHORT value lands in the first two bytes, as TIFF wants it
};

// Writes a directory with its entries in ascending tag order, as TIFF requires (readers warn
// about or refuse anything else), and the offset of the next directory. Returns where the
// value field of each entry landed, by tag, for offsets and counts known only later.
class WrittenDirectory {
public:
    WrittenDirectory(common::ByteWriter& w, std::vector<Entry> entries, uint32_t nextDirectory)
        : entries_(std::move(entries)) {
        std::sort(entries_.begin(), entries_.end(),
                  [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
        w.le16(static_cast<uint16_t>(entries_.size()));
        first_ = w.size();
        for (const Entry& e : entries_) {
            w.le16(e.tag);
            w.le16(e.type);
            w.le32(e.count);
            w.le32(e.value);
        }
        w.le32(nextDirectory);
    }
    size_t valueField(uint16_t tag) const {
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].tag == tag) return first_ + kEntrySize * i + 8;
        return 0;
    }

private:
    std::vector<Entry> entries_;
    size_t first_ = 0;
};

// Picture row y (0 = top) as the file wants it: unpadded, red before blue.
void fileRow(const Picture& p, uint32_t y, size_t bytesPerRow, bool rgb, uint8_t* row) {
    std::memcpy(row, p.pictureRow(y), bytesPerRow);
    if (rgb)
        for (size_t i = 0; i + 2 < bytesPerRow; i += 3) std::swap(row[i], row[i + 2]);
}

// Where every piece of the file goes, settled before a byte is written: the header, the
// first directory, the mask directory right behind it, then the data area (resolutions,
// bits list, software, colour map, objects, strip arrays) and the strips.
struct FilePlan {
    uint32_t width = 0, height = 0, samples = 1, bits = 1;
    size_t bytesPerRow = 0;
    uint16_t compression = code(TiffCompression::None);
    bool rgb = false, palette = false, mask = false;
    uint32_t rowsPerStrip = 0, stripCount = 1;
    bool several = false;
    uint32_t objectCount = 0;
    uint32_t entryCount = 0;
    uint32_t maskDirectory = 0, xResolution = 0, yResolution = 0, bitsList = 0, software = 0,
             colorMap = 0, objects = 0;
    uint64_t arraysStart = 0, byteCountsStart = 0, stripData = 0;
};

constexpr uint32_t kMaskEntries = 8;
constexpr uint32_t kMaskDirectoryBytes = 2 + kEntrySize * kMaskEntries + 4;
constexpr uint32_t kColorMapBytes = 3 * 256 * 2;
constexpr uint64_t kMaxFileBytes = 0xFFFFFFFFu;  // offsets are 32 bits

Outcome planFile(const Picture& p, const vector::Drawing& drawing, const WriteOptions& options,
                 FilePlan& f) {
    if (!p.hasPicture || p.width() == 0 || p.height() == 0)
        return unwritable(Reason::NotPossibleForPicture);
    const PictureType type = p.pictureType;
    f.samples = document::samplesFor(type);
    f.bits = document::bitsFor(type);
    if (p.descriptor.samplesPerPixel != f.samples || p.descriptor.bitsPerSample != f.bits)
        return unwritable(Reason::NotPossibleForPicture);
    f.width = p.width();
    f.height = p.height();
    f.bytesPerRow = static_cast<size_t>((uint64_t{f.width} * f.samples * f.bits + 7) / 8);
    if (p.pixels.size() < p.stride() * f.height) return unwritable(Reason::NotPossibleForPicture);
    f.compression = static_cast<uint16_t>(options.tiffCompression);
    if (f.compression != code(TiffCompression::None) &&
        f.compression != code(TiffCompression::Lzw) &&
        f.compression != code(TiffCompression::PackBits))
        return unwritable(Reason::UnsupportedVariant);
    f.rgb = type == PictureType::TrueColour;
    f.palette = type == PictureType::Palette;
    f.mask = p.maskState != 0 && p.maskBits.size() >= p.maskStride() * f.height;

    // Strips of at most 32 KB (at least one row each); PackBits writes a single strip.
    f.rowsPerStrip = f.height;
    f.stripCount = 1;
    if (f.compression != code(TiffCompression::PackBits)) {
        f.rowsPerStrip = static_cast<uint32_t>(std::max<size_t>(1, kStripLimit / f.bytesPerRow));
        f.stripCount = (f.height + f.rowsPerStrip - 1) / f.rowsPerStrip;
    }
    f.several = f.stripCount > 1;
    f.objectCount = static_cast<uint32_t>(drawing.objects.size());

    // Tag 32700 is left out for an empty drawing: other readers refuse the file over a tag
    // with no values. StripByteCounts is required: a single strip carries its count in the
    // entry itself.
    f.entryCount = 20 + (f.objectCount > 0 ? 1 : 0) + (f.palette ? 1 : 0);
    f.maskDirectory = kHeaderSize + 2 + kEntrySize * f.entryCount + 4;
    const uint32_t dataStart = f.mask ? f.maskDirectory + kMaskDirectoryBytes : f.maskDirectory;
    f.xResolution = dataStart;
    f.yResolution = f.xResolution + 8;
    f.bitsList = f.yResolution + 8;
    f.software = f.bitsList + (f.rgb ? 6 : 0);
    f.colorMap = f.software + sizeof kSoftware;
    f.objects = f.colorMap + (f.palette ? kColorMapBytes : 0);
    f.arraysStart = uint64_t{f.objects} + uint64_t{f.objectCount} * vector::kRecordSize;
    f.byteCountsStart = f.arraysStart + (f.several ? 4 * uint64_t{f.stripCount} : 0);
    f.stripData = f.byteCountsStart + (f.several ? 4 * uint64_t{f.stripCount} : 0);
    if (f.stripData > kMaxFileBytes) return unwritable(Reason::TooLarge);
    return Outcome::done();
}

// Value fields filled in once the strips and the mask rows have their places.
struct LateFields {
    size_t stripOffsets = 0, byteCounts = 0, maskOffset = 0;
};

// The first directory, and the mask directory behind it.
Outcome writeDirectories(common::ByteWriter& w, const Picture& p, const FilePlan& f,
                         LateFields& late) {
    const uint16_t photometric = f.rgb                           ? kPhotometricRgb
                                 : f.palette                     ? kPhotometricPalette
                                 : p.descriptor.photometric == 0 ? kPhotometricBlackIsZero
                                                                 : kPhotometricWhiteIsZero;
    const uint32_t stripArray = f.several ? static_cast<uint32_t>(f.arraysStart) : 0;
    const uint32_t countArray = f.several ? static_cast<uint32_t>(f.byteCountsStart) : 0;
    std::vector<Entry> tags = {
        {kTagNewSubfileType, kTypeLong, 1, 0},
        {kTagSubfileType, kTypeShort, 1, 1},  // full-resolution image
        {kTagImageWidth, kTypeShort, 1, f.width},
        {kTagImageLength, kTypeShort, 1, f.height},
        {kTagSamplesPerPixel, kTypeShort, 1, f.samples},
        {kTagRowsPerStrip, kTypeLong, 1, f.rowsPerStrip},
        {kTagCompression, kTypeShort, 1, f.compression},
        {kTagPhotometric, kTypeShort, 1, photometric},
        {kTagCellWidth, kTypeShort, 1, 1},
        {kTagCellLength, kTypeShort, 1, 1},
        {kTagFillOrder, kTypeShort, 1, 1},    // most significant bit first
        {kTagOrientation, kTypeShort, 1, 1},  // top row first, left to right
        {kTagPlanarConfiguration, kTypeShort, 1, kPlanarContiguous},
        {kTagResolutionUnit, kTypeShort, 1, kUnitCentimetre},
        {kTagXResolution, kTypeRational, 1, f.xResolution},
        {kTagYResolution, kTypeRational, 1, f.yResolution},
        {kTagBitsPerSample, kTypeShort, f.rgb ? 3u : 1u, f.rgb ? f.bitsList : f.bits},
        {kTagSoftware, kTypeAscii, sizeof kSoftware, f.software},
        {kTagStripOffsets, kTypeLong, f.stripCount, stripArray},
    };
    if (f.palette) tags.push_back({kTagColorMap, kTypeShort, 768, f.colorMap});
    // Tag 32700 counts records, not SHORTs, and always points at them.
    if (f.objectCount > 0)
        tags.push_back({kTagDrawingObjects, kTypeShort, f.objectCount, f.objects});
    tags.push_back({kTagStripByteCounts, kTypeLong, f.stripCount, countArray});
    if (tags.size() != f.entryCount) return unwritable(Reason::WriteFailed);
    const WrittenDirectory directory(w, std::move(tags), f.mask ? f.maskDirectory : 0);
    late.stripOffsets = directory.valueField(kTagStripOffsets);
    late.byteCounts = directory.valueField(kTagStripByteCounts);
    if (!f.mask) return Outcome::done();
    const auto maskBytes = static_cast<uint32_t>((size_t{f.width} + 7) / 8 * f.height);
    const WrittenDirectory maskDirectory(
        w,
        {{kTagImageWidth, kTypeShort, 1, f.width},
         {kTagImageLength, kTypeShort, 1, f.height},
         {kTagCompression, kTypeShort, 1, code(TiffCompression::None)},
         {kTagPhotometric, kTypeShort, 1, kPhotometricBlackIsZero},
         {kTagBitsPerSample, kTypeShort, 1, 1},
         {kTagSamplesPerPixel, kTypeShort, 1, 1},
         {kTagStripOffsets, kTypeLong, 1, 0},
         {kTagStripByteCounts, kTypeLong, 1, maskBytes}},
        0);
    late.maskOffset = maskDirectory.valueField(kTagStripOffsets);
    return Outcome::done();
}

// Everything between the directories and the strips, in file order; the strip arrays are
// zeros until the strips are written.
// 300 dpi, the resolution the program gives pictures that have none.
constexpr uint32_t kDefaultPixelsPerCentimetre = 118;

void writeDataArea(common::ByteWriter& w, const Picture& p, const vector::Drawing& drawing,
                   const FilePlan& f) {
    // Resolution in pixels per centimetre. Readers divide by it: a picture without one (or with
    // less than a pixel per centimetre) gets the program's 300 dpi, never a zero rational.
    const auto header = document::readBitmapHeader(p.bitmapInfo);
    const auto perCentimetre = [](int32_t perMetre) {
        const uint32_t v = static_cast<uint32_t>(std::max(0, perMetre) / 100);
        return v == 0 ? kDefaultPixelsPerCentimetre : v;
    };
    w.le32(perCentimetre(header.xPixelsPerMetre));
    w.le32(1);
    w.le32(perCentimetre(header.yPixelsPerMetre));
    w.le32(1);
    if (f.rgb)
        for (int i = 0; i < 3; ++i) w.le16(8);
    w.bytes(reinterpret_cast<const uint8_t*>(kSoftware), sizeof kSoftware);
    if (f.palette) {
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i) {
                const auto e = p.paletteEntry(i);
                const uint8_t v = c == 0 ? e.red : c == 1 ? e.green : e.blue;
                w.le16(static_cast<uint16_t>(v * 257));
            }
    }
    uint8_t record[vector::kRecordSize];
    for (const auto& o : drawing.objects) {
        vector::VectorObject copy = o;
        copy.selected = 0;
        vector::encodeObject(copy, record);
        w.bytes(record, sizeof record);
    }
    if (f.several) w.fill(0, 8 * size_t{f.stripCount});
}

// Where the strips went, filled in once they are written.
struct StripPlaces {
    std::vector<uint32_t> offsets, counts;
};

// PackBits: one strip of every row, each row coded on its own.
bool writePackBitsStrip(const Picture& p, const FilePlan& f, common::ByteSink& out,
                        StripPlaces& places, common::ProgressScope& scope) {
    std::vector<uint8_t> row(f.bytesPerRow);
    const uint64_t offset = out.size();
    for (uint32_t y = 0; y < f.height; ++y) {
        scope.poll(static_cast<int>(uint64_t{y + 1} * 100 / f.height));
        fileRow(p, y, f.bytesPerRow, f.rgb, row.data());
        packBitsRow(row, out.buffer());
        if (!out.drain()) return false;
    }
    if (out.size() > kMaxFileBytes) return false;
    places.offsets.push_back(static_cast<uint32_t>(offset));
    places.counts.push_back(static_cast<uint32_t>(out.size() - offset));
    return true;
}

// Uncompressed or LZW: strips of rowsPerStrip rows.
bool writeStrips(const Picture& p, const FilePlan& f, common::ByteSink& out, StripPlaces& places,
                 common::ProgressScope& scope) {
    std::vector<uint8_t> strip;
    LzwEncoder lzw;
    places.offsets.reserve(f.stripCount);
    places.counts.reserve(f.stripCount);
    for (uint32_t j = 0; j < f.stripCount; ++j) {
        const uint32_t first = j * f.rowsPerStrip;
        const uint32_t rows = std::min(f.rowsPerStrip, f.height - first);
        strip.resize(size_t{rows} * f.bytesPerRow);
        for (uint32_t r = 0; r < rows; ++r)
            fileRow(p, first + r, f.bytesPerRow, f.rgb, strip.data() + size_t{r} * f.bytesPerRow);
        const uint64_t offset = out.size();
        if (f.compression == code(TiffCompression::Lzw))
            lzw.encode(strip, out.buffer());
        else
            out.buffer().insert(out.buffer().end(), strip.begin(), strip.end());
        if (out.size() > kMaxFileBytes || !out.drain()) return false;
        places.offsets.push_back(static_cast<uint32_t>(offset));
        places.counts.push_back(static_cast<uint32_t>(out.size() - offset));
        if (j + 1 < f.stripCount) scope.poll(static_cast<int>((j + 1) * 100 / (f.stripCount - 1)));
    }
    return true;
}

// The strips' offsets and byte counts: in the arrays (several strips) or in the entries
// themselves (one strip).
void placeStrips(const FilePlan& f, const LateFields& late, const StripPlaces& places,
                 common::ByteSink& out) {
    if (!f.several) {
        out.patchLE32(late.stripOffsets, places.offsets.at(0));
        out.patchLE32(late.byteCounts, places.counts.at(0));
        return;
    }
    std::vector<uint8_t> array(4 * places.offsets.size());
    for (size_t j = 0; j < places.offsets.size(); ++j)
        common::putLE32(&array[4 * j], places.offsets[j]);
    (void)out.patch(f.arraysStart, array);
    for (size_t j = 0; j < places.counts.size(); ++j)
        common::putLE32(&array[4 * j], places.counts[j]);
    (void)out.patch(f.byteCountsStart, array);
}

// The mask's rows, top first, unpadded and uncompressed, at the end of the file.
bool appendMaskRows(const Picture& p, const FilePlan& f, const LateFields& late,
                    common::ByteSink& out) {
    const size_t maskBytesPerRow = (size_t{f.width} + 7) / 8;
    out.patchLE32(late.maskOffset, static_cast<uint32_t>(out.size()));
    for (uint32_t y = 0; y < f.height; ++y) {
        const uint8_t* m = p.maskRow(y);
        out.buffer().insert(out.buffer().end(), m, m + maskBytesPerRow);
        if (!out.drain()) return false;
    }
    return true;
}

}  // namespace

Outcome writeTiffPicture(const Picture& p, const vector::Drawing& drawing,
                         const WriteOptions& options, common::ByteSink& out,
                         common::Progress& progress) {
    FilePlan f;
    if (auto r = planFile(p, drawing, options, f); !r.isDone()) return r;

    common::ProgressScope scope(progress, msg::kSavePicture);
    common::ByteWriter w;
    w.le16(kLittleEndian);
    w.le16(kVersion);
    w.le32(kHeaderSize);  // the first directory follows the header
    LateFields late;
    if (auto r = writeDirectories(w, p, f, late); !r.isDone()) return r;
    writeDataArea(w, p, drawing, f);
    out.buffer().insert(out.buffer().end(), w.buffer().begin(), w.buffer().end());

    StripPlaces places;
    const bool written = f.compression == code(TiffCompression::PackBits)
                             ? writePackBitsStrip(p, f, out, places, scope)
                             : writeStrips(p, f, out, places, scope);
    if (out.failed()) return unwritable(Reason::WriteFailed);
    if (!written) return unwritable(Reason::TooLarge);
    placeStrips(f, late, places, out);
    if (f.mask && !appendMaskRows(p, f, late, out)) return unwritable(Reason::WriteFailed);
    if (out.size() > kMaxFileBytes) return unwritable(Reason::TooLarge);
    if (out.failed()) return unwritable(Reason::WriteFailed);
    return Outcome::done();
}

Outcome writeTiffPicture(const Picture& p, const vector::Drawing& drawing,
                         const WriteOptions& options, common::ByteBlock& out,
                         common::Progress& progress) {
    return writeToMemory(writeTiffPicture, p, drawing, options, out, progress);
}

}  // namespace vistarel::formats
