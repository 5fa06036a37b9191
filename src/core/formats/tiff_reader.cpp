// The TIFF reader in the order it works: header, first directory, the layout of the strips,
// the sample layout and what the picture becomes, the picture's buffers, the rows, then the
// extras of our own files (mask directory, stored objects). Every step either hands on what
// it found or refuses with its reason; nothing reaches the caller's picture before the end.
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
#include "core/formats/tiff_tags.h"

namespace vistarel::formats {

using common::Outcome;
using common::Reason;
using document::ImageDescriptor;
using document::Picture;
using document::PictureType;
using namespace tiff;

namespace {

constexpr uint32_t kNone = code(TiffCompression::None);
constexpr uint32_t kCcitt = code(TiffCompression::CcittHuffman);
constexpr uint32_t kLzw = code(TiffCompression::Lzw);
constexpr uint32_t kPackBits = code(TiffCompression::PackBits);

// Element size of a field type (0: a type we do not know).
size_t typeSize(uint16_t type) {
    switch (type) {
        case kTypeByte:
        case kTypeAscii:
        case kTypeSByte:
        case kTypeUndefined:
            return 1;
        case kTypeShort:
        case kTypeSShort:
            return 2;
        case kTypeLong:
        case kTypeSLong:
        case kTypeFloat:
            return 4;
        case kTypeRational:
        case kTypeSRational:
        case kTypeDouble:
            return 8;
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
        colorMap, tileOffsets, objects;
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

    // False when the directory or its entries lie past the end of the file.
    bool readDirectory(uint64_t offset, Directory& d, uint32_t& nextOffset) const {
        d = Directory{};
        if (!has(offset, 2)) return false;
        const size_t at = static_cast<size_t>(offset);
        d.entryCount = u16(at);
        if (!has(at + 2, uint64_t{d.entryCount} * kEntrySize)) return false;
        for (uint32_t i = 0; i < d.entryCount; ++i) {
            const size_t p = at + 2 + kEntrySize * size_t{i};
            Entry e;
            e.present = true;
            e.type = u16(p + 2);
            e.count = u32(p + 4);
            e.field = p + 8;
            if (e.count == 0) continue;  // a tag without values says nothing
            if (Entry* slot = slotFor(d, u16(p))) *slot = e;
        }
        const size_t after = at + 2 + kEntrySize * size_t{d.entryCount};
        nextOffset = has(after, 4) ? u32(after) : 0;
        return true;
    }

private:
    static Entry* slotFor(Directory& d, uint16_t tag) {
        switch (tag) {
            case kTagImageWidth:
                return &d.width;
            case kTagImageLength:
                return &d.height;
            case kTagBitsPerSample:
                return &d.bitsPerSample;
            case kTagCompression:
                return &d.compression;
            case kTagPhotometric:
                return &d.photometric;
            case kTagStripOffsets:
                return &d.stripOffsets;
            case kTagSamplesPerPixel:
                return &d.samplesPerPixel;
            case kTagRowsPerStrip:
                return &d.rowsPerStrip;
            case kTagStripByteCounts:
                return &d.stripByteCounts;
            case kTagXResolution:
                return &d.xResolution;
            case kTagYResolution:
                return &d.yResolution;
            case kTagPlanarConfiguration:
                return &d.planar;
            case kTagResolutionUnit:
                return &d.resolutionUnit;
            case kTagPredictor:
                return &d.predictor;
            case kTagColorMap:
                return &d.colorMap;
            case kTagTileOffsets:
                return &d.tileOffsets;
            case kTagDrawingObjects:
                return &d.objects;
            default:
                return nullptr;
        }
    }

    std::span<const uint8_t> data_;
    bool big_;
};

Outcome refuse(Reason reason) { return unreadable(reason); }

// One image's strips as we decode them.
struct Layout {
    uint32_t width = 0, height = 0;
    uint32_t samples = 1, bits = 1;
    uint32_t compression = kNone;
    uint32_t rowsPerStrip = 0;
    size_t bytesPerRow = 0;
    std::vector<uint32_t> stripOffsets;
};

bool supportedCompression(uint32_t c) {
    return c == kNone || c == kCcitt || c == kLzw || c == kPackBits;
}

// Width, height, samples, bits and compression of a directory, with the rules every image of
// the file follows.
Outcome readGeometry(const TiffFile& f, const Directory& d, Layout& l) {
    uint32_t w, h, spp, comp;
    if (!f.scalar(d.width, 0, w) || !f.scalar(d.height, 0, h) ||
        !f.scalar(d.samplesPerPixel, 1, spp) || !f.scalar(d.compression, kNone, comp))
        return refuse(Reason::CorruptData);
    if (w > 0xFFFF || h > 0xFFFF) return refuse(Reason::TooLarge);
    uint32_t bits = 1;
    if (d.bitsPerSample.present) {
        // Every sample must have the same depth; the first one is the picture's.
        if (!f.element(d.bitsPerSample, 0, bits)) return refuse(Reason::CorruptData);
        const uint32_t n = std::min<uint32_t>(d.bitsPerSample.count, spp);
        for (uint32_t i = 1; i < n; ++i) {
            uint32_t b;
            if (!f.element(d.bitsPerSample, i, b)) return refuse(Reason::CorruptData);
            if (b != bits) return refuse(Reason::UnsupportedVariant);
        }
    }
    if (comp == kCcitt) {
        spp = 1;
        bits = 1;
    }
    l.width = w;
    l.height = h;
    l.samples = spp;
    l.bits = bits;
    l.compression = comp;
    return Outcome::done();
}

// Strip offsets and rows per strip. At most one strip per row.
Outcome readStrips(const TiffFile& f, const Directory& d, Layout& l) {
    const Entry& so = d.stripOffsets;
    if (!so.present)
        return refuse(d.tileOffsets.present ? Reason::UnsupportedVariant : Reason::CorruptData);
    if (so.type != kTypeShort && so.type != kTypeLong) return refuse(Reason::CorruptData);
    const uint32_t count = so.count;
    if (count == 0 || count > l.height) return refuse(Reason::CorruptData);
    uint32_t rps;
    if (!f.scalar(d.rowsPerStrip, 0, rps)) return refuse(Reason::CorruptData);
    if (rps == 0) rps = (l.height + count - 1) / count;
    l.rowsPerStrip = rps;
    l.stripOffsets.resize(count);
    for (uint32_t j = 0; j < count; ++j) {
        if (!f.element(so, j, l.stripOffsets[j]) || l.stripOffsets[j] > f.size())
            return refuse(Reason::Truncated);
    }
    l.bytesPerRow = static_cast<size_t>((uint64_t{l.width} * l.samples * l.bits + 7) / 8);
    return Outcome::done();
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
uint64_t stripInput(const TiffFile& f, const Layout& l) {
    uint64_t input = 0;
    for (uint32_t off : l.stripOffsets) input += f.size() - off;
    return input;
}

bool plausibleSize(const TiffFile& f, const Layout& l) {
    const uint64_t input = stripInput(f, l);
    const uint64_t need = uint64_t{l.bytesPerRow} * l.height;
    switch (l.compression) {
        case kNone:
            return input >= need;
        case kPackBits:
            return input * 64 >= need;
        case kLzw:
            return input * 3641 + 4096 >= need;  // a 9-bit code yields at most 4096 bytes
        case kCcitt:
            return input >= l.height;  // a row takes a byte at least
        default:
            return false;
    }
}

// Row decoder over the strips of one image: hands out rows top to bottom.
class StripReader {
public:
    StripReader(const TiffFile& f, const Layout& l) : f_(f), l_(l) {}

    // The file offset below which the rows still to come need nothing: the decoder's place in
    // the current strip or the start of a later strip, whichever is lower (strips need not lie
    // in file order).
    uint64_t position() {
        if (laterStart_.empty()) {
            // The lowest start of strips j and after, for every j; the end for none.
            const size_t n = l_.stripOffsets.size();
            laterStart_.assign(n + 1, f_.size());
            for (size_t j = n; j-- > 0;)
                laterStart_[j] = std::min<uint64_t>(laterStart_[j + 1], l_.stripOffsets[j]);
        }
        uint64_t at = laterStart_[strip_];
        if (strip_ > 0) {
            const size_t inside = l_.compression == kLzw ? lzw_.consumed() : pos_;
            at = std::min<uint64_t>(at, l_.stripOffsets[strip_ - 1] + uint64_t{inside});
        }
        return at;
    }

    enum class Result { Row, BadCcitt, Truncated, Corrupt };

    Result next(uint8_t* row) {
        while (rowsLeft_ == 0) {
            if (strip_ >= l_.stripOffsets.size()) return Result::Truncated;
            startStrip(strip_++);
        }
        --rowsLeft_;
        const std::span<uint8_t> out(row, l_.bytesPerRow);
        switch (l_.compression) {
            case kNone:
                if (in_.size() - pos_ < out.size()) return Result::Truncated;
                std::memcpy(row, in_.data() + pos_, out.size());
                pos_ += out.size();
                return Result::Row;
            case kPackBits:
                return packBitsDecodeRow(in_, pos_, out) ? Result::Row : Result::Truncated;
            case kLzw:
                switch (lzw_.read(out)) {
                    case LzwStatus::Ok:
                        return Result::Row;
                    case LzwStatus::Corrupt:
                        return Result::Corrupt;
                    case LzwStatus::Truncated:
                        return Result::Truncated;
                }
                return Result::Corrupt;
            case kCcitt: {
                const CcittResult r = ccittDecode(in_, pos_, row, out.size(), l_.width, 1);
                if (r.status == CcittResult::BadCode) {
                    ccittCode_ = r.code;
                    return Result::BadCcitt;
                }
                return r.status == CcittResult::Ok ? Result::Row : Result::Truncated;
            }
            default:
                return Result::Corrupt;
        }
    }
    int ccittCode() const { return ccittCode_; }

private:
    void startStrip(uint32_t j) {
        in_ = f_.data().subspan(l_.stripOffsets[j]);
        pos_ = 0;
        rowsLeft_ = stripRows(l_, j);
        if (l_.compression == kLzw) lzw_.restart(in_);
    }

    const TiffFile& f_;
    const Layout& l_;
    uint32_t strip_ = 0;
    uint32_t rowsLeft_ = 0;
    std::span<const uint8_t> in_;
    size_t pos_ = 0;
    LzwDecoder lzw_{{}};
    int ccittCode_ = 0;
    std::vector<uint64_t> laterStart_;
};

void undoPredictor(uint8_t* row, size_t bytes, size_t samples) {
    for (size_t i = samples; i < bytes; ++i)
        row[i] = static_cast<uint8_t>(row[i] + row[i - samples]);
}

int32_t pixelsPerMetre(uint32_t unit, uint32_t num, uint32_t den) {
    if (unit == kUnitCentimetre)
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
    if (!readGeometry(f, d, l).isDone() || l.width != p.width() || l.height != p.height() ||
        l.samples != 1 || l.bits != 1 || !supportedCompression(l.compression) ||
        !readStrips(f, d, l).isDone() || !plausibleSize(f, l))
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

// What the samples of the first image mean, once checked.
struct SampleLayout {
    PictureType type = PictureType::Grey;
    uint32_t planar = kPlanarContiguous;
    uint32_t predictor = kPredictorNone;
    uint32_t photometric = kPhotometricBlackIsZero;
    uint32_t unit = 0;
    bool rgb = false;
};

// The sample layouts we read: 1, 4 or 8 bits of one sample, 8 bits of three (RGB), side by
// side, with or without horizontal differencing of 8-bit samples.
Outcome checkSamples(const TiffFile& f, const Directory& dir, const Layout& l, SampleLayout& s) {
    if (!supportedCompression(l.compression)) return refuse(Reason::UnsupportedVariant);
    if (!f.scalar(dir.planar, kPlanarContiguous, s.planar)) return refuse(Reason::CorruptData);
    if (l.samples > 1 && s.planar != kPlanarContiguous)
        return Outcome::refused(Reason::UnsupportedVariant, msg::kPlanarConfig);
    const bool oneSample = l.samples == 1 && (l.bits == 1 || l.bits == 4 || l.bits == 8);
    s.rgb = l.samples == 3 && l.bits == 8;
    if (!oneSample && !s.rgb) return refuse(Reason::UnsupportedVariant);
    // Without the tag: red, green, blue for three samples, black is zero otherwise (white is
    // zero for fax data).
    const uint32_t defaultPhotometric = s.rgb                     ? kPhotometricRgb
                                        : l.compression == kCcitt ? kPhotometricWhiteIsZero
                                                                  : kPhotometricBlackIsZero;
    if (!f.scalar(dir.photometric, defaultPhotometric, s.photometric))
        return refuse(Reason::CorruptData);
    if (s.photometric > kPhotometricPalette || (s.rgb && s.photometric != kPhotometricRgb))
        return refuse(Reason::UnsupportedVariant);
    if (!f.scalar(dir.predictor, kPredictorNone, s.predictor)) return refuse(Reason::CorruptData);
    if ((s.predictor != kPredictorNone && s.predictor != kPredictorHorizontal) ||
        (s.predictor == kPredictorHorizontal && l.bits != 8))
        return refuse(Reason::UnsupportedVariant);
    if (!f.scalar(dir.resolutionUnit, 0, s.unit)) return refuse(Reason::CorruptData);
    s.type = l.bits == 1                            ? PictureType::BlackWhite
             : s.rgb                                ? PictureType::TrueColour
             : s.photometric == kPhotometricPalette ? PictureType::Palette
                                                    : PictureType::Grey;
    return Outcome::done();
}

// The descriptor fields of the first directory, as the file has them.
void describeFromFile(const TiffFile& f, const Directory& dir, const Layout& l,
                      const SampleLayout& s, uint64_t stride, ImageDescriptor& d) {
    d.samplesPerPixel = static_cast<uint16_t>(l.samples);
    d.bitsPerSample = static_cast<uint16_t>(l.bits);
    d.bitsPerSampleValue = dir.bitsPerSample.present ? f.u32(dir.bitsPerSample.field) : 0;
    d.compression = static_cast<uint16_t>(l.compression);
    d.photometric = static_cast<uint16_t>(s.photometric);
    d.rowsPerStrip = l.rowsPerStrip;
    d.stripOffsets = f.u32(dir.stripOffsets.field);
    d.stripCount = static_cast<uint32_t>(l.stripOffsets.size());
    d.stripByteCounts = dir.stripByteCounts.present ? f.u32(dir.stripByteCounts.field) : 0;
    d.stripByteCountsType = dir.stripByteCounts.type;
    d.colorMapOffset = dir.colorMap.present ? f.u32(dir.colorMap.field) : 0;
    d.planarConfiguration = static_cast<uint16_t>(s.planar);
    d.predictor = static_cast<uint16_t>(s.predictor);
    d.resolutionUnit = static_cast<uint16_t>(s.unit);
    d.imageBytes = static_cast<uint32_t>(stride * l.height);
    uint32_t xOffset, yOffset;
    readRational(f, dir.xResolution, xOffset, d.xResolutionNumerator, d.xResolutionDenominator);
    readRational(f, dir.yResolution, yOffset, d.yResolutionNumerator, d.yResolutionDenominator);
}

// Buffers, palette and bitmap header of the new picture; palette data needs its colour map.
Outcome preparePicture(const TiffFile& f, const Directory& dir, const Layout& l,
                       const SampleLayout& s, Picture& p) {
    if (!document::allocatePicture(p)) return Outcome::outOfMemory();
    std::fill(p.bitmapInfo.begin(), p.bitmapInfo.end(), 0);
    uint32_t coloursImportant = 0;
    if (s.type == PictureType::Palette) {
        if (!readColorMap(f, dir.colorMap, l.bits, p)) return refuse(Reason::CorruptData);
        coloursImportant = std::min<uint32_t>(1u << l.bits, 236);
    } else if (s.type != PictureType::TrueColour) {
        greyPalette(p, l.bits);
    }
    const bool tc = s.type == PictureType::TrueColour;
    writeInfoHeader(p.bitmapInfo, p.descriptor, tc ? 24 : l.bits, tc ? 0 : 1u << l.bits,
                    coloursImportant);
    return Outcome::done();
}

// The rows, top first, each straight to its place in the bottom-up buffer: predictor undone,
// red and blue swapped, white-is-zero data turned over. A bad fax code ends the picture with
// a notice; the rows after it stay empty. The file's bytes are let go as the rows are done.
Outcome readPixels(const TiffFile& f, const Layout& l, const SampleLayout& s, Picture& p,
                   common::Progress& progress, std::string& notice,
                   const common::ReleaseHint& release) {
    const bool invert = s.photometric == kPhotometricWhiteIsZero && s.type != PictureType::Palette;
    std::vector<uint8_t> row(l.bytesPerRow);
    common::ProgressScope scope(progress, msg::kOpenPicture);
    StripReader strips(f, l);
    for (uint32_t y = 0; y < l.height; ++y) {
        const StripReader::Result r = strips.next(row.data());
        if (r == StripReader::Result::Truncated) return refuse(Reason::Truncated);
        if (r == StripReader::Result::Corrupt) return refuse(Reason::CorruptData);
        if (r == StripReader::Result::BadCcitt) {
            // The rows before the bad code and what was decoded of its row stay.
            char text[40];
            std::snprintf(text, sizeof text, msg::kCcittCodeFormat, strips.ccittCode());
            notice = text;
            for (uint32_t k = y; k < l.height; ++k) {
                if (k > y) std::fill(row.begin(), row.end(), 0);
                if (invert)
                    for (auto& b : row) b = static_cast<uint8_t>(~b);
                std::memcpy(p.pictureRow(k), row.data(), row.size());
            }
            break;
        }
        if (s.predictor == kPredictorHorizontal) undoPredictor(row.data(), row.size(), l.samples);
        if (s.rgb)
            for (size_t i = 0; i + 2 < row.size(); i += 3) std::swap(row[i], row[i + 2]);
        if (invert)
            for (auto& b : row) b = static_cast<uint8_t>(~b);
        std::memcpy(p.pictureRow(y), row.data(), row.size());
        scope.poll(static_cast<int>(uint64_t{y + 1} * 100 / l.height));
        if (release) release(f.data().data() + strips.position());
    }
    return Outcome::done();
}

// Header and first directory. The stored objects are named by the count and value fields of
// their tag: how many records, and the offset of the first one whatever the count.
struct FirstDirectory {
    uint16_t order = kLittleEndian;
    uint32_t offset = 0;
    Directory dir;
    uint32_t nextOffset = 0;  // the mask directory of our files
    uint32_t objectCount = 0;
    uint32_t objectOffset = 0;
};

Outcome readFirstDirectory(std::span<const uint8_t> file, FirstDirectory& first) {
    if (file.size() < kHeaderSize) return refuse(Reason::Truncated);
    first.order = common::getLE16(file.data());
    if (first.order != kLittleEndian && first.order != kBigEndian)
        return refuse(Reason::CorruptData);
    const TiffFile f(file, first.order == kBigEndian);
    const uint16_t version = f.u16(2);
    if (version == kBigTiffVersion) return refuse(Reason::UnsupportedVariant);
    if (version != kVersion) return refuse(Reason::CorruptData);
    first.offset = f.u32(4);
    if (!f.readDirectory(first.offset, first.dir, first.nextOffset))
        return refuse(Reason::Truncated);
    const Entry& objects = first.dir.objects;
    first.objectCount = objects.present ? objects.count : 0;
    first.objectOffset = objects.present ? f.u32(objects.field) : 0;
    return Outcome::done();
}

Outcome failed(PictureFile& out, Outcome why) {
    document::freePicture(out.picture);
    out.objects.clear();
    out.notice.clear();
    return why;
}

}  // namespace

Outcome readTiffPicture(std::span<const uint8_t> file, PictureFile& out, common::Progress& progress,
                        const TiffReadOptions& options) {
    out.objects.clear();
    out.notice.clear();
    document::freePicture(out.picture);
    FirstDirectory first;
    if (auto r = readFirstDirectory(file, first); !r.isDone()) return failed(out, r);
    const TiffFile f(file, first.order == kBigEndian);
    const Directory& dir = first.dir;
    // Objects already in the drawing keep the file's mask and objects out.
    const bool conflict =
        options.existingObjects > 0 && (first.nextOffset != 0 || first.objectCount != 0);
    const bool wantObjects = first.objectCount > 0 && !conflict;

    Layout l;
    if (auto r = readGeometry(f, dir, l); !r.isDone()) return failed(out, r);
    Picture& p = out.picture;
    ImageDescriptor d;
    d.byteOrder = first.order;
    d.entryCount = dir.entryCount;
    d.firstDirectoryOffset = first.offset;
    d.vectorCount = static_cast<uint16_t>(std::min<uint32_t>(first.objectCount, 0xFFFF));
    d.vectorOffset = first.objectOffset;
    d.width = static_cast<uint16_t>(l.width);
    d.height = static_cast<uint16_t>(l.height);

    std::vector<vector::VectorObject> objects;
    if (l.width == 0 || l.height == 0) {
        // No picture: the file carries only drawing objects (or nothing).
        if (wantObjects)
            readStoredObjects(file, first.objectOffset, first.objectCount, 0, 0, 0, objects);
        p.descriptor = d;
        out.objects = std::move(objects);
        if (conflict) out.notice = msg::kVectorsPresent;
        return Outcome::done();
    }

    SampleLayout s;
    if (auto r = checkSamples(f, dir, l, s); !r.isDone()) return failed(out, r);
    if (options.refuseFourBit && l.bits == 4)
        return failed(out, Outcome::refused(Reason::UnsupportedVariant, msg::kFourBitPart));
    if (auto r = readStrips(f, dir, l); !r.isDone()) return failed(out, r);
    const uint64_t stride = document::rowStrideFor(l.width, l.samples, l.bits);
    if (stride * l.height > document::kMaxPixelBytes) return failed(out, refuse(Reason::TooLarge));
    if (!plausibleSize(f, l)) return failed(out, refuse(Reason::Truncated));
    // A bad fax code ends the picture with the rest left empty, which pads it: a large picture
    // must come with codes that could fill it. No code stands for more than 1664 pixels in 6
    // bits, so a byte yields at most 2219 pixels.
    const uint64_t pixels = uint64_t{l.width} * l.height;
    if (l.compression == kCcitt &&
        !common::fillable(out.limits, pixels, pixels, stripInput(f, l) * 2219))
        return failed(out, dataTooShort());

    describeFromFile(f, dir, l, s, stride, d);
    p.descriptor = d;
    p.pictureType = s.type;
    if (auto r = preparePicture(f, dir, l, s, p); !r.isDone()) return failed(out, r);
    // The mask and the objects before the rows, wherever they lie in the file: the rows are
    // then the last thing read, and their bytes can go as they are done.
    if (first.nextOffset != 0 && !conflict) readMask(f, first.nextOffset, p);
    if (wantObjects)
        readStoredObjects(file, first.objectOffset, first.objectCount, 0, 0, 0, objects);
    if (auto r = readPixels(f, l, s, p, progress, out.notice, out.release); !r.isDone())
        return failed(out, r);
    // The rows are black-is-zero now. The descriptor says so with 0, the program's own
    // convention for black-and-white and grey pictures (not TIFF's white-is-zero).
    if (s.type == PictureType::BlackWhite || s.type == PictureType::Grey)
        p.descriptor.photometric = 0;

    if (l.bits == 4 && !document::expandFourBit(p)) return failed(out, Outcome::outOfMemory());
    out.objects = std::move(objects);
    if (conflict) out.notice = msg::kVectorsPresent;
    return Outcome::done();
}

Outcome readTiffFile(std::span<const uint8_t> file, PictureFile& out, common::Progress& progress) {
    return readTiffPicture(file, out, progress, TiffReadOptions{});
}

}  // namespace vistarel::formats
