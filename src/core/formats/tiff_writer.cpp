#include "core/formats/tiff_writer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/common/bytes.h"
#include "core/common/messages.h"
#include "core/formats/lzw.h"
#include "core/formats/packbits.h"
#include "core/formats/tiff_reader.h"

namespace vistarel::formats {

using document::Picture;
using document::PictureType;

TiffCompression defaultTiffCompression(PictureType type) {
    return type == PictureType::BlackWhite ? TiffCompression::PackBits : TiffCompression::None;
}

namespace {

constexpr uint16_t kShort = 3, kLong = 4, kRational = 5, kAscii = 2;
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
            if (entries_[i].tag == tag) return first_ + 12 * i + 8;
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

}  // namespace

bool writeTiffPicture(const Picture& p, const vector::Drawing& drawing, const WriteOptions& options,
                      common::ByteBlock& out, common::Progress& progress) {
    if (!p.hasPicture || p.width() == 0 || p.height() == 0) return false;
    const PictureType type = p.pictureType;
    const uint32_t samples = document::samplesFor(type);
    const uint32_t bits = document::bitsFor(type);
    if (p.descriptor.samplesPerPixel != samples || p.descriptor.bitsPerSample != bits) return false;
    const uint32_t width = p.width(), height = p.height();
    const size_t bytesPerRow = static_cast<size_t>((uint64_t{width} * samples * bits + 7) / 8);
    if (p.pixels.size() < p.stride() * height) return false;
    const auto compression = static_cast<uint16_t>(options.tiffCompression);
    if (compression != 1 && compression != 5 && compression != 32773) return false;
    const bool rgb = type == PictureType::TrueColour;
    const bool palette = type == PictureType::Palette;
    const bool mask = p.maskState != 0 && p.maskBits.size() >= p.maskStride() * height;

    // Strips of at most 32 KB (at least one row each); PackBits writes a single strip.
    uint32_t rowsPerStrip = height, stripCount = 1;
    if (compression != 32773) {
        rowsPerStrip = static_cast<uint32_t>(std::max<size_t>(1, kStripLimit / bytesPerRow));
        stripCount = (height + rowsPerStrip - 1) / rowsPerStrip;
    }
    const bool several = stripCount > 1;
    const uint32_t objectCount = static_cast<uint32_t>(drawing.objects.size());

    // Tag 32700 is left out for an empty drawing: other readers refuse the file over a tag
    // with no values.
    const bool hasObjects = objectCount > 0;
    // StripByteCounts is required: a single strip carries its count in the entry itself.
    const uint32_t n = 20 + (hasObjects ? 1 : 0) + (palette ? 1 : 0);
    const uint32_t maskDirectory = 12 * n + 14;
    constexpr uint32_t kMaskDirectoryBytes = 2 + 12 * 8 + 4;
    const uint32_t dataStart = mask ? maskDirectory + kMaskDirectoryBytes : maskDirectory;
    const uint32_t xResolution = dataStart;
    const uint32_t yResolution = xResolution + 8;
    const uint32_t bitsList = yResolution + 8;
    const uint32_t software = bitsList + (rgb ? 6 : 0);
    const uint32_t colorMap = software + sizeof kSoftware;
    const uint32_t objects = colorMap + (palette ? 1536 : 0);
    const uint64_t arraysStart = uint64_t{objects} + uint64_t{objectCount} * vector::kRecordSize;
    const uint64_t byteCountsStart = arraysStart + (several ? 4 * uint64_t{stripCount} : 0);
    const uint64_t stripData = byteCountsStart + (several ? 4 * uint64_t{stripCount} : 0);
    if (stripData > 0xFFFFFFFFu) return false;

    common::ProgressScope scope(progress, msg::kSavePicture);
    common::ByteWriter w;
    w.le16(0x4949);
    w.le16(42);
    w.le32(8);

    const uint16_t photometric = rgb ? 2 : palette ? 3 : (p.descriptor.photometric == 0 ? 1 : 0);
    std::vector<Entry> tags = {
        {254, kLong, 1, 0},
        {255, kShort, 1, 1},
        {256, kShort, 1, width},
        {257, kShort, 1, height},
        {277, kShort, 1, samples},
        {278, kLong, 1, rowsPerStrip},
        {259, kShort, 1, compression},
        {262, kShort, 1, photometric},
        {264, kShort, 1, 1},
        {265, kShort, 1, 1},
        {266, kShort, 1, 1},
        {274, kShort, 1, 1},
        {284, kShort, 1, 1},
        {296, kShort, 1, 3},
        {282, kRational, 1, xResolution},
        {283, kRational, 1, yResolution},
        {258, kShort, rgb ? 3u : 1u, rgb ? bitsList : bits},
        {305, kAscii, sizeof kSoftware, software},
        {273, kLong, stripCount, several ? static_cast<uint32_t>(arraysStart) : 0},
    };
    if (palette) tags.push_back({320, kShort, 768, colorMap});
    // Tag 32700 counts records, not SHORTs, and always points at them.
    if (hasObjects) tags.push_back({kTagDrawingObjects, kShort, objectCount, objects});
    tags.push_back({279, kLong, stripCount, several ? static_cast<uint32_t>(byteCountsStart) : 0});
    if (tags.size() != n) return false;
    const WrittenDirectory directory(w, std::move(tags), mask ? maskDirectory : 0);
    const size_t stripOffsetsField = directory.valueField(273);
    const size_t byteCountField = directory.valueField(279);
    const size_t maskBytesPerRow = (size_t{width} + 7) / 8;
    size_t maskOffsetField = 0;
    if (mask)
        maskOffsetField =
            WrittenDirectory(w,
                             {{256, kShort, 1, width},
                              {257, kShort, 1, height},
                              {259, kShort, 1, 1},
                              {262, kShort, 1, 1},
                              {258, kShort, 1, 1},
                              {277, kShort, 1, 1},
                              {273, kLong, 1, 0},
                              {279, kLong, 1, static_cast<uint32_t>(maskBytesPerRow * height)}},
                             0)
                .valueField(273);

    // Resolution in pixels per centimetre.
    const auto header = document::readBitmapHeader(p.bitmapInfo);
    w.le32(static_cast<uint32_t>(std::max(0, header.xPixelsPerMetre) / 100));
    w.le32(1);
    w.le32(static_cast<uint32_t>(std::max(0, header.yPixelsPerMetre) / 100));
    w.le32(1);
    if (rgb)
        for (int i = 0; i < 3; ++i) w.le16(8);
    w.bytes(reinterpret_cast<const uint8_t*>(kSoftware), sizeof kSoftware);
    if (palette) {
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
    if (several) w.fill(0, 8 * size_t{stripCount});

    common::ByteBlock& buf = w.buffer();
    buf.reserve(buf.size() + bytesPerRow * height + bytesPerRow * height / 8 +
                ((size_t{width} + 7) / 8) * height + 4096);
    std::vector<uint8_t> row(bytesPerRow);
    if (compression == 32773) {
        const size_t offset = buf.size();
        common::putLE32(&buf[stripOffsetsField], static_cast<uint32_t>(offset));
        for (uint32_t y = 0; y < height; ++y) {
            scope.poll(static_cast<int>(uint64_t{y + 1} * 100 / height));
            fileRow(p, y, bytesPerRow, rgb, row.data());
            packBitsRow(row, buf);
        }
        if (buf.size() > 0xFFFFFFFFu) return false;
        common::putLE32(&buf[byteCountField], static_cast<uint32_t>(buf.size() - offset));
    } else {
        std::vector<uint8_t> strip;
        LzwEncoder lzw;
        for (uint32_t j = 0; j < stripCount; ++j) {
            const uint32_t first = j * rowsPerStrip;
            const uint32_t rows = std::min(rowsPerStrip, height - first);
            strip.resize(size_t{rows} * bytesPerRow);
            for (uint32_t r = 0; r < rows; ++r)
                fileRow(p, first + r, bytesPerRow, rgb, strip.data() + size_t{r} * bytesPerRow);
            const size_t offset = buf.size();
            if (compression == 5)
                lzw.encode(strip, buf);
            else
                buf.insert(buf.end(), strip.begin(), strip.end());
            if (buf.size() > 0xFFFFFFFFu) return false;
            if (several) {
                common::putLE32(&buf[arraysStart + 4 * size_t{j}], static_cast<uint32_t>(offset));
                common::putLE32(&buf[byteCountsStart + 4 * size_t{j}],
                                static_cast<uint32_t>(buf.size() - offset));
            } else {
                common::putLE32(&buf[stripOffsetsField], static_cast<uint32_t>(offset));
                common::putLE32(&buf[byteCountField], static_cast<uint32_t>(buf.size() - offset));
            }
            if (j + 1 < stripCount) scope.poll(static_cast<int>((j + 1) * 100 / (stripCount - 1)));
        }
    }

    if (mask) {
        common::putLE32(&buf[maskOffsetField], static_cast<uint32_t>(buf.size()));
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* m = p.maskRow(y);
            buf.insert(buf.end(), m, m + maskBytesPerRow);
        }
    }
    if (buf.size() > 0xFFFFFFFFu) return false;
    out = std::move(buf);
    return true;
}

}  // namespace vistarel::formats
