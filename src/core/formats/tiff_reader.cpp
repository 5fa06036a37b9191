#include "core/formats/tiff_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "core/common/endian.h"
#include "core/common/messages.h"
#include "core/formats/ccitt.h"
#include "core/formats/lzw.h"
#include "core/formats/packbits.h"
#include "core/formats/stored_objects.h"

namespace vistarel::formats {

using document::ImageDescriptor;
using document::Picture;
using document::PictureType;

namespace {

// Field types and their element sizes (0: unknown type).
size_t typeSize(uint16_t type) {
    switch (type) {
        case 1:
        case 2:
        case 6:
        case 7:
            return 1;  // BYTE, ASCII, SBYTE, UNDEFINED
        case 3:
        case 8:
            return 2;  // SHORT, SSHORT
        case 4:
        case 9:
        case 11:
            return 4;  // LONG, SLONG, FLOAT
        case 5:
        case 10:
        case 12:
            return 8;  // RATIONAL, SRATIONAL, DOUBLE
        default:
            return 0;
    }
}

struct Entry {
    bool present = false;
    uint16_t type = 0;
    uint32_t count = 0;
    size_t field = 0;  // file position of the 4-byte value field
};

// The tags we use of one directory, every field starting from its default.
struct Directory {
    uint16_t entryCount = 0;
    Entry width, height, bitsPerSample, compression, photometric, stripOffsets, samplesPerPixel,
        rowsPerStrip, stripByteCounts, xResolution, yResolution, planar, resolutionUnit, predictor,
        colorMap, objects;
};

class TiffFile {
public:
    TiffFile(std::span<const uint8_t> data, bool big) : data_(data), big_(big) {}

    size_t size() const { return data_.size(); }
    std::span<const uint8_t> data() const { return data_; }
    bool has(uint64_t pos, uint64_t n) const {
        return pos <= data_.size() && n <= data_.size() - pos;
    }
    uint16_t u16(size_t pos) const {
        return big_ ? common::getBE16(&data_[pos]) : common::getLE16(&data_[pos]);
    }
    uint32_t u32(size_t pos) const {
        return big_ ? common::getBE32(&data_[pos]) : common::getLE32(&data_[pos]);
    }

    // Element i of an entry: in the value field itself when all elements fit in 4 bytes, else
    // at the offset the field holds. False when it is not in the file.
    bool element(const Entry& e, uint32_t i, uint32_t& v) const {
        if (!e.present || i >= e.count) return false;
        const size_t sz = typeSize(e.type);
        if (sz == 0 || sz > 4) {
            v = u32(e.field);
            return i == 0;
        }
        uint64_t pos = e.field;
        if (uint64_t{e.count} * sz > 4) pos = u32(e.field);
        pos += uint64_t{i} * sz;
        if (!has(pos, sz)) return false;
        const size_t p = static_cast<size_t>(pos);
        v = sz == 1 ? data_[p] : sz == 2 ? u16(p) : u32(p);
        return true;
    }
    // The first element, or def when the tag is absent; false when present but unreadable.
    bool scalar(const Entry& e, uint32_t def, uint32_t& v) const {
        if (!e.present) {
            v = def;
            return true;
        }
        return element(e, 0, v);
    }

    bool readDirectory(uint64_t offset, Directory& d, uint32_t& nextOffset) const {
        d = Directory{};
        if (!has(offset, 2)) return false;
        const size_t at = static_cast<size_t>(offset);
        d.entryCount = u16(at);
        if (!has(at + 2, uint64_t{d.entryCount} * 12)) return false;
        for (uint32_t i = 0; i < d.entryCount; ++i) {
            const size_t p = at + 2 + 12 * size_t{i};
            Entry e;
            e.present = true;
            e.type = u16(p + 2);
            e.count = u32(p + 4);
            e.field = p + 8;
            if (e.count == 0) continue;  // a tag without values says nothing
            if (Entry* slot = slotFor(d, u16(p))) *slot = e;
        }
        const size_t after = at + 2 + 12 * size_t{d.entryCount};
        nextOffset = has(after, 4) ? u32(after) : 0;
        return true;
    }

private:
    static Entry* slotFor(Directory& d, uint16_t tag) {
        switch (tag) {
            case 256:
                return &d.width;
            case 257:
                return &d.height;
            case 258:
                return &d.bitsPerSample;
            case 259:
                return &d.compression;
            case 262:
                return &d.photometric;
            case 273:
                return &d.stripOffsets;
            case 277:
                return &d.samplesPerPixel;
            case 278:
                return &d.rowsPerStrip;
            case 279:
                return &d.stripByteCounts;
            case 282:
                return &d.xResolution;
            case 283:
                return &d.yResolution;
            case 284:
                return &d.planar;
            case 296:
                return &d.resolutionUnit;
            case 317:
                return &d.predictor;
            case 320:
                return &d.colorMap;
            case kTagDrawingObjects:
                return &d.objects;
            default:
                return nullptr;
        }
    }

    std::span<const uint8_t> data_;
    bool big_;
};

// One image's strips as we decode them.
struct Layout {
    uint32_t width = 0, height = 0;
    uint32_t samples = 1, bits = 1;
    uint32_t compression = 1;
    uint32_t rowsPerStrip = 0;
    size_t bytesPerRow = 0;
    std::vector<uint32_t> stripOffsets;
};

bool supportedCompression(uint32_t c) { return c == 1 || c == 2 || c == 5 || c == 32773; }

// Width, height, samples, bits and compression of a directory, with the rules every image of
// the file follows. False when a field is unreadable or out of range.
bool readGeometry(const TiffFile& f, const Directory& d, Layout& l) {
    uint32_t w, h, spp, comp;
    if (!f.scalar(d.width, 0, w) || !f.scalar(d.height, 0, h) ||
        !f.scalar(d.samplesPerPixel, 1, spp) || !f.scalar(d.compression, 1, comp))
        return false;
    if (w > 0xFFFF || h > 0xFFFF) return false;
    uint32_t bits = 1;
    if (d.bitsPerSample.present) {
        // Every sample must have the same depth; the first one is the picture's.
        if (!f.element(d.bitsPerSample, 0, bits)) return false;
        const uint32_t n = std::min<uint32_t>(d.bitsPerSample.count, spp);
        for (uint32_t i = 1; i < n; ++i) {
            uint32_t b;
            if (!f.element(d.bitsPerSample, i, b) || b != bits) return false;
        }
    }
    if (comp == 2) {
        spp = 1;
        bits = 1;
    }
    l.width = w;
    l.height = h;
    l.samples = spp;
    l.bits = bits;
    l.compression = comp;
    return true;
}

// Strip offsets and rows per strip. At most one strip per row.
bool readStrips(const TiffFile& f, const Directory& d, Layout& l) {
    const Entry& so = d.stripOffsets;
    if (!so.present || (so.type != 3 && so.type != 4)) return false;
    const uint32_t count = so.count;
    if (count == 0 || count > l.height) return false;
    uint32_t rps;
    if (!f.scalar(d.rowsPerStrip, 0, rps)) return false;
    if (rps == 0) rps = (l.height + count - 1) / count;
    l.rowsPerStrip = rps;
    l.stripOffsets.resize(count);
    for (uint32_t j = 0; j < count; ++j) {
        if (!f.element(so, j, l.stripOffsets[j]) || l.stripOffsets[j] > f.size()) return false;
    }
    l.bytesPerRow = static_cast<size_t>((uint64_t{l.width} * l.samples * l.bits + 7) / 8);
    return true;
}

// Rows of strip j: rows per strip, the last strip the rows that are left; none past the
// picture's end.
uint32_t stripRows(const Layout& l, uint32_t j) {
    const uint64_t start = uint64_t{j} * l.rowsPerStrip;
    if (start >= l.height) return 0;
    const uint32_t left = static_cast<uint32_t>(l.height - start);
    return j + 1 == l.stripOffsets.size() ? left : std::min(left, l.rowsPerStrip);
}

// Whether the strips can hold the image at all: no codec yields more than a fixed number of
// bytes per input byte. Keeps a tiny hostile file from making us allocate a huge picture.
bool plausibleSize(const TiffFile& f, const Layout& l) {
    uint64_t input = 0;
    for (uint32_t off : l.stripOffsets) input += f.size() - off;
    const uint64_t need = uint64_t{l.bytesPerRow} * l.height;
    switch (l.compression) {
        case 1:
            return input >= need;
        case 32773:
            return input * 64 >= need;
        case 5:
            return input * 3641 + 4096 >= need;  // a 9-bit code yields at most 4096 bytes
        case 2:
            return input >= l.height;  // a row takes a byte at least
        default:
            return false;
    }
}

// Row decoder over the strips of one image: hands out rows top to bottom.
class StripReader {
public:
    StripReader(const TiffFile& f, const Layout& l) : f_(f), l_(l) {}

    enum class Result { Row, Failed, BadCcitt };

    Result next(uint8_t* row) {
        while (rowsLeft_ == 0) {
            if (strip_ >= l_.stripOffsets.size()) return Result::Failed;
            startStrip(strip_++);
        }
        --rowsLeft_;
        const std::span<uint8_t> out(row, l_.bytesPerRow);
        switch (l_.compression) {
            case 1:
                if (in_.size() - pos_ < out.size()) return Result::Failed;
                std::memcpy(row, in_.data() + pos_, out.size());
                pos_ += out.size();
                return Result::Row;
            case 32773:
                return packBitsDecodeRow(in_, pos_, out) ? Result::Row : Result::Failed;
            case 5:
                return lzw_.read(out) == LzwStatus::Ok ? Result::Row : Result::Failed;
            case 2: {
                const CcittResult r = ccittDecode(in_, pos_, row, out.size(), l_.width, 1);
                if (r.status == CcittResult::BadCode) {
                    ccittCode_ = r.code;
                    return Result::BadCcitt;
                }
                return r.status == CcittResult::Ok ? Result::Row : Result::Failed;
            }
            default:
                return Result::Failed;
        }
    }
    int ccittCode() const { return ccittCode_; }

private:
    void startStrip(uint32_t j) {
        in_ = f_.data().subspan(l_.stripOffsets[j]);
        pos_ = 0;
        rowsLeft_ = stripRows(l_, j);
        if (l_.compression == 5) lzw_ = LzwDecoder(in_);
    }

    const TiffFile& f_;
    const Layout& l_;
    uint32_t strip_ = 0;
    uint32_t rowsLeft_ = 0;
    std::span<const uint8_t> in_;
    size_t pos_ = 0;
    LzwDecoder lzw_{{}};
    int ccittCode_ = 0;
};

void undoPredictor(uint8_t* row, size_t bytes, size_t samples) {
    for (size_t i = samples; i < bytes; ++i)
        row[i] = static_cast<uint8_t>(row[i] + row[i - samples]);
}

int32_t pixelsPerMetre(uint32_t unit, uint32_t num, uint32_t den) {
    if (unit == 3)
        return static_cast<int32_t>(std::min<uint64_t>(uint64_t{num} * 100 / den, 0x7FFFFFFF));
    // 39.37 inches a metre, truncated. The product is taken in extended precision as the
    // program has always computed it: 300 dpi gives 11810, where a rounded double would give
    // 11811.
    const long double v = static_cast<long double>(39.37) * num / den;
    return v >= 2147483647.0L ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(v);
}

void readRational(const TiffFile& f, const Entry& e, uint32_t& offsetField, uint32_t& num,
                  uint32_t& den) {
    num = 0;
    den = 1;
    offsetField = e.present ? f.u32(e.field) : 0;
    if (offsetField != 0 && f.has(offsetField, 8)) {
        num = f.u32(offsetField);
        den = f.u32(offsetField + 4);
    }
    if (num == 0 || den == 0) num = den = 1;
}

void greyPalette(Picture& p, uint32_t bits) {
    const uint32_t n = 1u << bits;
    for (uint32_t i = 0; i < n; ++i) {
        const auto v = static_cast<uint8_t>(i * 255 / (n - 1));
        p.setPaletteEntry(i, v, v, v);
    }
}

bool readColorMap(const TiffFile& f, const Entry& e, uint32_t bits, Picture& p) {
    const uint32_t n = 1u << bits;
    if (!e.present || e.count < 3 * n) return false;
    std::vector<uint32_t> v(3 * n);
    uint32_t largest = 0;
    for (uint32_t i = 0; i < 3 * n; ++i) {
        if (!f.element(e, i, v[i])) return false;
        largest = std::max(largest, v[i]);
    }
    const int shift = largest < 256 ? 0 : 8;
    for (uint32_t i = 0; i < n; ++i)
        p.setPaletteEntry(i, static_cast<uint8_t>(v[i] >> shift),
                          static_cast<uint8_t>(v[n + i] >> shift),
                          static_cast<uint8_t>(v[2 * n + i] >> shift));
    return true;
}

void writeInfoHeader(std::array<uint8_t, document::kBitmapInfoSize>& info, const ImageDescriptor& d,
                     uint16_t bitCount, uint32_t coloursUsed, uint32_t coloursImportant) {
    document::BitmapHeader h;
    h.width = d.width;
    h.height = d.height;
    h.bitCount = bitCount;
    h.imageSize = d.imageBytes;
    h.xPixelsPerMetre =
        pixelsPerMetre(d.resolutionUnit, d.xResolutionNumerator, d.xResolutionDenominator);
    h.yPixelsPerMetre =
        pixelsPerMetre(d.resolutionUnit, d.yResolutionNumerator, d.yResolutionDenominator);
    h.coloursUsed = coloursUsed;
    h.coloursImportant = coloursImportant;
    document::writeBitmapHeader(info, h);
}

// The mask directory, when it fits the picture: its size, one sample of one bit, a codec we
// read and strips. Anything else (another page of a multi-page file) is ignored.
bool readMask(const TiffFile& f, uint32_t offset, Picture& p) {
    Directory d;
    uint32_t ignored;
    if (!f.readDirectory(offset, d, ignored)) return false;
    Layout l;
    if (!readGeometry(f, d, l) || l.width != p.width() || l.height != p.height() ||
        l.samples != 1 || l.bits != 1 || !supportedCompression(l.compression) ||
        !readStrips(f, d, l) || !plausibleSize(f, l))
        return false;
    std::vector<uint8_t> row(l.bytesPerRow);
    document::PixelBytes mask(p.maskBits.size());
    const size_t stride = p.maskStride();
    StripReader strips(f, l);
    for (uint32_t y = 0; y < l.height; ++y) {
        if (strips.next(row.data()) != StripReader::Result::Row) return false;
        std::memcpy(mask.data() + (l.height - 1 - y) * stride, row.data(), l.bytesPerRow);
    }
    p.maskBits = std::move(mask);

    ImageDescriptor& md = p.maskDescriptor;
    md = ImageDescriptor{};
    md.width = static_cast<uint16_t>(l.width);
    md.height = static_cast<uint16_t>(l.height);
    md.samplesPerPixel = 1;
    md.bitsPerSample = 1;
    md.compression = static_cast<uint16_t>(l.compression);
    md.entryCount = d.entryCount;
    md.rowsPerStrip = l.rowsPerStrip;
    md.stripCount = static_cast<uint32_t>(l.stripOffsets.size());
    md.stripOffsets = f.u32(d.stripOffsets.field);
    md.imageBytes = static_cast<uint32_t>(stride * l.height);
    md.xResolutionNumerator = md.xResolutionDenominator = 1;
    md.yResolutionNumerator = md.yResolutionDenominator = 1;
    p.maskState = 1;
    writeInfoHeader(p.maskInfo, md, 1, 2, 0);
    std::fill(p.maskInfo.begin() + document::kBitmapHeaderSize, p.maskInfo.end(), 0);
    p.maskInfo[document::kBitmapHeaderSize + 4] = 255;
    p.maskInfo[document::kBitmapHeaderSize + 5] = 255;
    p.maskInfo[document::kBitmapHeaderSize + 6] = 255;
    return true;
}

bool refuse(PictureFile& out, const char* message = "") {
    document::freePicture(out.picture);
    out.objects.clear();
    out.message = message;
    return false;
}

}  // namespace

bool readTiffPicture(std::span<const uint8_t> file, PictureFile& out, common::Progress& progress,
                     const TiffReadOptions& options) {
    out.objects.clear();
    out.message.clear();
    document::freePicture(out.picture);
    if (file.size() < 8) return refuse(out);
    const uint16_t order = common::getLE16(file.data());
    if (order != 0x4949 && order != 0x4D4D) return refuse(out);
    const TiffFile f(file, order == 0x4D4D);
    if (f.u16(2) != 42) return refuse(out);
    const uint32_t firstOffset = f.u32(4);

    Directory dir;
    uint32_t nextOffset = 0;
    if (!f.readDirectory(firstOffset, dir, nextOffset)) return refuse(out);

    // Stored objects: the count field says how many records; the value field is always the
    // offset of the first one, whatever the count.
    const uint32_t objectCount = dir.objects.present ? dir.objects.count : 0;
    const uint32_t objectOffset = dir.objects.present ? f.u32(dir.objects.field) : 0;
    const bool conflict = options.existingObjects > 0 && (nextOffset != 0 || objectCount != 0);

    Layout l;
    if (!readGeometry(f, dir, l)) return refuse(out);
    Picture& p = out.picture;
    ImageDescriptor d;
    d.byteOrder = order;
    d.entryCount = dir.entryCount;
    d.firstDirectoryOffset = firstOffset;
    d.vectorCount = static_cast<uint16_t>(std::min<uint32_t>(objectCount, 0xFFFF));
    d.vectorOffset = objectOffset;
    d.width = static_cast<uint16_t>(l.width);
    d.height = static_cast<uint16_t>(l.height);

    std::vector<vector::VectorObject> objects;
    const bool wantObjects = objectCount > 0 && !conflict;
    if (l.width == 0 || l.height == 0) {
        // No picture: the file carries only drawing objects (or nothing).
        if (wantObjects) readStoredObjects(file, objectOffset, objectCount, 0, 0, 0, objects);
        p.descriptor = d;
        out.objects = std::move(objects);
        if (conflict) out.message = msg::kVectorsPresent;
        return true;
    }

    if (!supportedCompression(l.compression)) return refuse(out);
    uint32_t planar, predictor, photometric, unit;
    if (!f.scalar(dir.planar, 1, planar)) return refuse(out);
    if (l.samples > 1 && planar != 1) return refuse(out, msg::kPlanarConfig);
    const bool oneSample = l.samples == 1 && (l.bits == 1 || l.bits == 4 || l.bits == 8);
    const bool rgb = l.samples == 3 && l.bits == 8;
    if (!oneSample && !rgb) return refuse(out);
    // Without the tag: red, green, blue for three samples, black is zero otherwise (white is
    // zero for fax data).
    const uint32_t defaultPhotometric = rgb ? 2 : (l.compression == 2 ? 0 : 1);
    if (!f.scalar(dir.photometric, defaultPhotometric, photometric) || photometric > 3 ||
        (rgb && photometric != 2))
        return refuse(out);
    if (!f.scalar(dir.predictor, 1, predictor) || (predictor != 1 && predictor != 2) ||
        (predictor == 2 && l.bits != 8))
        return refuse(out);
    if (!f.scalar(dir.resolutionUnit, 0, unit)) return refuse(out);
    if (!readStrips(f, dir, l) || !plausibleSize(f, l)) return refuse(out);

    PictureType type = l.bits == 1        ? PictureType::BlackWhite
                       : rgb              ? PictureType::TrueColour
                       : photometric == 3 ? PictureType::Palette
                                          : PictureType::Grey;
    const uint64_t stride = document::rowStrideFor(l.width, l.samples, l.bits);
    if (stride * l.height > document::kMaxPixelBytes) return refuse(out);

    d.samplesPerPixel = static_cast<uint16_t>(l.samples);
    d.bitsPerSample = static_cast<uint16_t>(l.bits);
    d.bitsPerSampleValue = dir.bitsPerSample.present ? f.u32(dir.bitsPerSample.field) : 0;
    d.compression = static_cast<uint16_t>(l.compression);
    d.photometric = static_cast<uint16_t>(photometric);
    d.rowsPerStrip = l.rowsPerStrip;
    d.stripOffsets = f.u32(dir.stripOffsets.field);
    d.stripCount = static_cast<uint32_t>(l.stripOffsets.size());
    d.stripByteCounts = dir.stripByteCounts.present ? f.u32(dir.stripByteCounts.field) : 0;
    d.stripByteCountsType = dir.stripByteCounts.type;
    d.colorMapOffset = dir.colorMap.present ? f.u32(dir.colorMap.field) : 0;
    d.planarConfiguration = static_cast<uint16_t>(planar);
    d.predictor = static_cast<uint16_t>(predictor);
    d.resolutionUnit = static_cast<uint16_t>(unit);
    d.imageBytes = static_cast<uint32_t>(stride * l.height);
    uint32_t xOffset, yOffset;
    readRational(f, dir.xResolution, xOffset, d.xResolutionNumerator, d.xResolutionDenominator);
    readRational(f, dir.yResolution, yOffset, d.yResolutionNumerator, d.yResolutionDenominator);

    p.descriptor = d;
    p.pictureType = type;
    if (!document::allocatePicture(p)) return refuse(out, msg::kOutOfMemory);

    // Palette data needs its colour map; read it before the pixels.
    std::fill(p.bitmapInfo.begin(), p.bitmapInfo.end(), 0);
    uint32_t coloursImportant = 0;
    if (type == PictureType::Palette) {
        if (!readColorMap(f, dir.colorMap, l.bits, p)) return refuse(out);
        coloursImportant = std::min<uint32_t>(1u << l.bits, 236);
    } else if (type != PictureType::TrueColour) {
        greyPalette(p, l.bits);
    }
    writeInfoHeader(p.bitmapInfo, p.descriptor, type == PictureType::TrueColour ? 24 : l.bits,
                    type == PictureType::TrueColour ? 0 : 1u << l.bits, coloursImportant);

    // Rows arrive top first; each goes straight to its place in the bottom-up buffer.
    const bool invert = photometric == 0 && type != PictureType::Palette;
    std::vector<uint8_t> row(l.bytesPerRow);
    {
        common::ProgressScope scope(progress, msg::kOpenPicture);
        StripReader strips(f, l);
        for (uint32_t y = 0; y < l.height; ++y) {
            const StripReader::Result r = strips.next(row.data());
            if (r == StripReader::Result::Failed) return refuse(out);
            if (r == StripReader::Result::BadCcitt) {
                // The rows before the bad code and what was decoded of its row stay; the rest
                // is left as empty rows.
                char text[40];
                std::snprintf(text, sizeof text, msg::kCcittCodeFormat, strips.ccittCode());
                out.message = text;
                for (uint32_t k = y; k < l.height; ++k) {
                    if (k > y) std::fill(row.begin(), row.end(), 0);
                    if (invert)
                        for (auto& b : row) b = static_cast<uint8_t>(~b);
                    std::memcpy(p.pictureRow(k), row.data(), row.size());
                }
                break;
            }
            if (predictor == 2) undoPredictor(row.data(), row.size(), l.samples);
            if (rgb)
                for (size_t i = 0; i + 2 < row.size(); i += 3) std::swap(row[i], row[i + 2]);
            if (invert)
                for (auto& b : row) b = static_cast<uint8_t>(~b);
            std::memcpy(p.pictureRow(y), row.data(), row.size());
            scope.poll(static_cast<int>(uint64_t{y + 1} * 100 / l.height));
        }
    }
    if (type == PictureType::BlackWhite || type == PictureType::Grey) p.descriptor.photometric = 0;

    if (nextOffset != 0 && !conflict) readMask(f, nextOffset, p);
    if (l.bits == 4 && !document::expandFourBit(p)) return refuse(out, msg::kOutOfMemory);
    if (wantObjects) readStoredObjects(file, objectOffset, objectCount, 0, 0, 0, objects);
    out.objects = std::move(objects);
    if (conflict) out.message = msg::kVectorsPresent;
    return true;
}

bool readTiffFile(std::span<const uint8_t> file, PictureFile& out, common::Progress& progress) {
    return readTiffPicture(file, out, progress, TiffReadOptions{});
}

}  // namespace vistarel::formats
