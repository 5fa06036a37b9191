#include "core/formats/tiff_writer.h"

#include <algorithm>
#include <cstring>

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

void entry(common::ByteWriter& w, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    w.le16(tag);
    w.le16(type);
    w.le32(count);
    w.le32(value);  // a SHORT lands in the first two bytes, as TIFF wants it
}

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
    const uint32_t n = 19 + (hasObjects ? 1 : 0) + (several ? 1 : 0) + (palette ? 1 : 0);
    const uint32_t maskDirectory = 12 * n + 14;
    const uint32_t dataStart = mask ? 12 * n + 104 : 12 * n + 14;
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

    const uint16_t photometric =
        rgb ? 2 : palette ? 3 : (p.descriptor.photometric == 0 ? 1 : 0);
    w.le16(static_cast<uint16_t>(n));
    entry(w, 254, kLong, 1, 0);
    entry(w, 255, kShort, 1, 1);
    entry(w, 256, kShort, 1, width);
    entry(w, 257, kShort, 1, height);
    entry(w, 277, kShort, 1, samples);
    entry(w, 278, kLong, 1, rowsPerStrip);
    entry(w, 259, kShort, 1, compression);
    entry(w, 262, kShort, 1, photometric);
    entry(w, 264, kShort, 1, 1);
    entry(w, 265, kShort, 1, 1);
    entry(w, 266, kShort, 1, 1);
    entry(w, 274, kShort, 1, 1);
    entry(w, 284, kShort, 1, 1);
    entry(w, 296, kShort, 1, 3);
    entry(w, 282, kRational, 1, xResolution);
    entry(w, 283, kRational, 1, yResolution);
    entry(w, 258, kShort, rgb ? 3 : 1, rgb ? bitsList : bits);
    entry(w, 305, kAscii, sizeof kSoftware, software);
    if (palette) entry(w, 320, kShort, 768, colorMap);
    // Tag 32700 counts records, not SHORTs, and always points at them.
    if (hasObjects) entry(w, kTagDrawingObjects, kShort, objectCount, objects);
    const size_t stripOffsetsField = w.size() + 8;
    entry(w, 273, kLong, stripCount, several ? static_cast<uint32_t>(arraysStart) : 0);
    if (several) entry(w, 279, kLong, stripCount, static_cast<uint32_t>(byteCountsStart));
    w.le32(mask ? maskDirectory : 0);

    size_t maskOffsetField = 0;
    if (mask) {
        w.le16(7);
        entry(w, 256, kShort, 1, width);
        entry(w, 257, kShort, 1, height);
        entry(w, 259, kShort, 1, 1);
        entry(w, 262, kShort, 1, 1);
        entry(w, 258, kShort, 1, 1);
        entry(w, 277, kShort, 1, 1);
        maskOffsetField = w.size() + 8;
        entry(w, 273, kLong, 1, 0);
        w.le32(0);
    }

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
        common::putLE32(&buf[stripOffsetsField], static_cast<uint32_t>(buf.size()));
        for (uint32_t y = 0; y < height; ++y) {
            scope.poll(static_cast<int>(uint64_t{y + 1} * 100 / height));
            fileRow(p, y, bytesPerRow, rgb, row.data());
            packBitsRow(row, buf);
        }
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
            if (compression == 5) lzw.encode(strip, buf);
            else buf.insert(buf.end(), strip.begin(), strip.end());
            if (buf.size() > 0xFFFFFFFFu) return false;
            if (several) {
                common::putLE32(&buf[arraysStart + 4 * size_t{j}], static_cast<uint32_t>(offset));
                common::putLE32(&buf[byteCountsStart + 4 * size_t{j}],
                                static_cast<uint32_t>(buf.size() - offset));
            } else {
                common::putLE32(&buf[stripOffsetsField], static_cast<uint32_t>(offset));
            }
            if (j + 1 < stripCount) scope.poll(static_cast<int>((j + 1) * 100 / (stripCount - 1)));
        }
    }

    if (mask) {
        common::putLE32(&buf[maskOffsetField], static_cast<uint32_t>(buf.size()));
        const size_t maskBytesPerRow = (size_t{width} + 7) / 8;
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
