#include "core/document/clipboard_dib.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/common/bytes.h"
#include "core/common/endian.h"

namespace vistarel::document {

namespace {

using common::getLE16;
using common::getLE32;
using common::Outcome;
using common::Reason;

constexpr uint32_t kRgb = 0;  // uncompressed
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitFields = 3;  // uncompressed, channels given by masks

// One colour channel of a 16- or 32-bit pixel, given by its mask.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int width = 0;

    bool set(uint32_t m) {
        mask = m;
        if (m == 0) return false;
        shift = 0;
        while (!((m >> shift) & 1)) ++shift;
        const uint32_t v = m >> shift;
        width = 0;
        while (width < 32 && ((v >> width) & 1)) ++width;
        // Channels must be one run of bits.
        return width == 32 || (v >> width) == 0;
    }
    // Scales the channel to 8 bits by repeating its bits (31 -> 255, 1 -> 8 for 5 bits).
    uint8_t value(uint32_t pixel) const {
        const uint32_t v = (pixel & mask) >> shift;
        if (width >= 8) return static_cast<uint8_t>(v >> (width - 8));
        uint32_t out = 0;
        int filled = 0;
        while (filled < 8) {
            out = (out << width) | v;
            filled += width;
        }
        return static_cast<uint8_t>(out >> (filled - 8));
    }
};

struct DibHeader {
    uint32_t headerSize = 0;
    uint32_t width = 0, height = 0;
    bool topDown = false;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    int32_t xPixelsPerMetre = 0, yPixelsPerMetre = 0;
    uint32_t paletteEntries = 0;  // entries we take into the picture
    uint64_t paletteOffset = 0;   // from the header start
    uint64_t paletteBytes = 0;    // bytes the palette occupies in the block
    uint32_t entrySize = 4;       // B G R 0; the old 12-byte header has B G R
    Channel red, green, blue;
};

bool acceptedHeaderSize(uint32_t s) {
    return s == 12 || s == 40 || s == 52 || s == 56 || s == 108 || s == 124;
}

Outcome refuse(Reason reason) { return Outcome::refused(reason); }

// The old 12-byte form: 16-bit sizes, no compression, a full palette of 3-byte entries
// (shorter when the pixel rows start earlier).
Outcome parseCoreHeader(std::span<const uint8_t> dib, uint64_t pixelOffset, DibHeader& h) {
    const uint8_t* b = dib.data();
    h.width = getLE16(b + 4);
    h.height = getLE16(b + 6);
    h.bitCount = getLE16(b + 10);
    if (h.width == 0 || h.height == 0) return refuse(Reason::CorruptData);
    if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 24)
        return refuse(Reason::UnsupportedVariant);
    h.compression = kRgb;
    h.entrySize = 3;
    h.paletteOffset = 12;
    if (h.bitCount <= 8) {
        h.paletteEntries = 1u << h.bitCount;
        if (pixelOffset != kPixelsBehindPalette && pixelOffset >= h.paletteOffset &&
            pixelOffset < h.paletteOffset + 3ull * h.paletteEntries)
            h.paletteEntries = static_cast<uint32_t>((pixelOffset - h.paletteOffset) / 3);
    }
    h.paletteBytes = 3ull * h.paletteEntries;
    if (h.paletteOffset + h.paletteBytes > dib.size()) return refuse(Reason::Truncated);
    return Outcome::done();
}

// Channel masks of 16- and 32-bit pixels: given behind a 40-byte header or inside a longer
// one with BITFIELDS, else the defaults 5-5-5 and 8-8-8.
Outcome parseMasks(std::span<const uint8_t> dib, DibHeader& h) {
    const uint8_t* b = dib.data();
    uint32_t masks[3] = {0, 0, 0};
    if (h.compression == kBitFields) {
        // A 40-byte header is followed by the three masks; longer headers hold them.
        if (dib.size() < 52) return refuse(Reason::Truncated);
        for (int i = 0; i < 3; ++i) masks[i] = getLE32(b + 40 + 4 * i);
        if (h.headerSize == 40) h.paletteOffset = 52;
    } else if (h.bitCount == 16) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else {
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    }
    if (h.bitCount == 16 && ((masks[0] | masks[1] | masks[2]) >> 16) != 0)
        return refuse(Reason::CorruptData);
    if (!h.red.set(masks[0]) || !h.green.set(masks[1]) || !h.blue.set(masks[2]))
        return refuse(Reason::CorruptData);
    return Outcome::done();
}

Outcome parseHeader(std::span<const uint8_t> dib, uint64_t pixelOffset, DibHeader& h) {
    if (dib.size() < 4) return refuse(Reason::Truncated);
    const uint8_t* b = dib.data();
    h.headerSize = getLE32(b);
    if (!acceptedHeaderSize(h.headerSize)) return refuse(Reason::UnsupportedVariant);
    if (dib.size() < h.headerSize) return refuse(Reason::Truncated);
    if (h.headerSize == 12) return parseCoreHeader(dib, pixelOffset, h);
    const auto width = static_cast<int32_t>(getLE32(b + 4));
    const int64_t height = static_cast<int32_t>(getLE32(b + 8));
    if (width <= 0 || height == 0) return refuse(Reason::CorruptData);
    if (width > 0xFFFF || height < -0xFFFF || height > 0xFFFF) return refuse(Reason::TooLarge);
    h.width = static_cast<uint32_t>(width);
    h.topDown = height < 0;
    h.height = static_cast<uint32_t>(height < 0 ? -height : height);
    h.bitCount = getLE16(b + 14);
    h.compression = getLE32(b + 16);
    h.xPixelsPerMetre = static_cast<int32_t>(getLE32(b + 24));
    h.yPixelsPerMetre = static_cast<int32_t>(getLE32(b + 28));
    const uint32_t coloursUsed = getLE32(b + 32);

    switch (h.bitCount) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            return refuse(Reason::UnsupportedVariant);
    }
    const bool packed = h.bitCount == 16 || h.bitCount == 32;
    const bool rle =
        (h.compression == kRle8 && h.bitCount == 8) || (h.compression == kRle4 && h.bitCount == 4);
    if (!(h.compression == kRgb || (h.compression == kBitFields && packed) || rle))
        return refuse(Reason::UnsupportedVariant);
    // Run-length data is only defined bottom-up.
    if (rle && h.topDown) return refuse(Reason::CorruptData);

    h.paletteOffset = h.headerSize;
    if (packed) {
        if (auto r = parseMasks(dib, h); !r.isDone()) return r;
    }

    if (h.bitCount <= 8) {
        const uint32_t full = 1u << h.bitCount;
        // A shorter palette is fine; a longer one cannot be indexed and is refused.
        if (coloursUsed > full) return refuse(Reason::CorruptData);
        h.paletteEntries = coloursUsed == 0 ? full : coloursUsed;
        h.paletteBytes = 4ull * h.paletteEntries;
    } else {
        // Optional colour table of true-colour bitmaps: skipped, never used.
        h.paletteEntries = 0;
        h.paletteBytes = 4ull * coloursUsed;
    }
    if (h.paletteOffset + 4ull * h.paletteEntries > dib.size()) return refuse(Reason::Truncated);
    return Outcome::done();
}

uint64_t dibStride(uint32_t width, uint16_t bitCount) {
    return ((uint64_t{width} * bitCount + 31) / 32) * 4;
}

int luminance(const PaletteEntry& e) { return 299 * e.red + 587 * e.green + 114 * e.blue; }

// Header fields as this program keeps them: 40 bytes, upright, uncompressed, colours used
// matching the palette it carries, image size = stride x height.
void writeCanonicalHeader(Picture& p, int32_t xPpm, int32_t yPpm) {
    if (xPpm == 0 || yPpm == 0) xPpm = yPpm = kDefaultPixelsPerMetre;
    fillHeader(p, xPpm, yPpm);
}

void convertPackedRow(const DibHeader& h, const uint8_t* src, uint8_t* dst) {
    const size_t bytesPerPixel = h.bitCount / 8;
    for (uint32_t x = 0; x < h.width; ++x) {
        const uint8_t* s = src + x * bytesPerPixel;
        const uint32_t px = h.bitCount == 16 ? getLE16(s) : getLE32(s);
        dst[3 * x] = h.blue.value(px);
        dst[3 * x + 1] = h.green.value(px);
        dst[3 * x + 2] = h.red.value(px);
    }
}

// Run-length coded 4- and 8-bit rows into the (cleared) storage rows of the picture.
// Pixels a file never sets stay 0; runs are clipped to the row, rows to the picture.
void decodeRle(const DibHeader& h, std::span<const uint8_t> data, Picture& p,
               common::Progress* progress, const common::ReleaseHint& release) {
    const bool four = h.bitCount == 4;
    size_t pos = 0;
    uint64_t x = 0;
    uint32_t y = 0;  // storage rows, bottom first
    auto put = [&](uint8_t v) {
        if (x < h.width && y < h.height) {
            uint8_t* row = p.storageRow(y);
            if (four) {
                uint8_t& b = row[x / 2];
                b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | (v & 0x0F))
                            : static_cast<uint8_t>((b & 0x0F) | (v << 4));
            } else {
                row[x] = v;
            }
        }
        ++x;
    };
    auto nextRow = [&] {
        x = 0;
        ++y;
        if (progress)
            progress->poll(static_cast<int>(uint64_t{std::min(y, h.height)} * 100 / h.height));
        release(data.data() + pos);
    };
    while (y < h.height && data.size() - pos >= 2) {
        const uint8_t n = data[pos], v = data[pos + 1];
        pos += 2;
        if (n > 0) {
            for (uint32_t i = 0; i < n; ++i) put(four ? ((i & 1) ? v & 0x0F : v >> 4) : v);
        } else if (v == 0) {
            nextRow();
        } else if (v == 1) {
            return;
        } else if (v == 2) {
            if (data.size() - pos < 2) return;
            x += data[pos];
            const uint32_t dy = data[pos + 1];
            pos += 2;
            for (uint32_t i = 0; i < dy && y < h.height; ++i) {
                const uint64_t keepX = x;
                nextRow();
                x = keepX;
            }
        } else {
            const size_t bytes = four ? (v + 1u) / 2 : v;
            if (data.size() - pos < bytes) return;
            for (uint32_t i = 0; i < v; ++i) {
                const uint8_t b = data[pos + (four ? i / 2 : i)];
                put(four ? ((i & 1) ? b & 0x0F : b >> 4) : b);
            }
            pos += (bytes + 1) & ~size_t{1};  // absolute runs are padded to 16 bits
            if (pos > data.size()) return;
        }
    }
}

// Uncompressed rows, bottom-up or top-down, into the storage rows; 16- and 32-bit pixels
// through their channel masks. The rows are taken in file order, so the bytes behind can go.
void copyRows(const DibHeader& h, const uint8_t* pixels, uint64_t srcStride, Picture& p,
              common::Progress* progress, const common::ReleaseHint& release) {
    const size_t stride = p.stride();
    for (uint32_t fileRow = 0; fileRow < h.height; ++fileRow) {
        const uint32_t r = h.topDown ? h.height - 1 - fileRow : fileRow;
        const uint8_t* src = pixels + fileRow * srcStride;
        uint8_t* dst = p.storageRow(r);
        if (h.bitCount == 16 || h.bitCount == 32)
            convertPackedRow(h, src, dst);
        else
            std::memcpy(dst, src, std::min<size_t>(stride, srcStride));
        if (progress) progress->poll(static_cast<int>((uint64_t{fileRow} + 1) * 100 / h.height));
        release(src + srcStride);
    }
}

// After the palette is in: black-and-white rows turned to 1 = white, 4-bit rows widened to
// bytes, and an 8-bit bitmap with a grey ramp taken as a grey picture.
Outcome settleType(const DibHeader& h, Picture& p) {
    if (h.bitCount == 1) {
        // Our black-and-white rows are 1 = white. A bitmap whose first colour is the brighter
        // one stores the opposite, so its bits are turned over rather than shown inverted.
        if (luminance(p.paletteEntry(0)) > luminance(p.paletteEntry(1))) {
            for (size_t i = 0; i < p.descriptor.imageBytes; ++i) p.pixels[i] ^= 0xFF;
        }
        fillDefaultPalette(p);
    } else if (h.bitCount == 4) {
        if (!expandFourBit(p)) return Outcome::outOfMemory();
    } else if (h.bitCount == 8 && isGreyRamp(p)) {
        p.pictureType = PictureType::Grey;
        p.descriptor.photometric = 0;
    }
    return Outcome::done();
}

// The most pixels run-length data sets: two bytes make a run of up to 255; an absolute run
// takes a byte per pixel at least; a jump sets none.
uint64_t mostRlePixels(uint64_t dataBytes) { return dataBytes / 2 * 255; }

Outcome decodeInto(std::span<const uint8_t> dib, uint64_t pixelOffset, Picture& p,
                   common::Progress* progress, const common::ReadLimits& limits,
                   const common::ReleaseHint& release) {
    DibHeader h;
    if (auto r = parseHeader(dib, pixelOffset, h); !r.isDone()) return r;
    if (pixelOffset == kPixelsBehindPalette) pixelOffset = h.paletteOffset + h.paletteBytes;
    const bool rle = h.compression == kRle8 || h.compression == kRle4;
    const uint64_t srcStride = dibStride(h.width, h.bitCount);
    const uint64_t srcBytes = rle ? 0 : srcStride * h.height;
    if (pixelOffset > dib.size() || dib.size() - pixelOffset < srcBytes)
        return refuse(Reason::Truncated);

    PictureType type = PictureType::Palette;
    if (h.bitCount == 1)
        type = PictureType::BlackWhite;
    else if (h.bitCount > 8)
        type = PictureType::TrueColour;
    ImageDescriptor d;
    // The size is non-zero here: only too many bytes are left to refuse.
    if (!describePicture(d, type, h.width, h.height)) return refuse(Reason::TooLarge);
    const uint64_t pixels = uint64_t{h.width} * h.height;
    if (rle && !common::fillable(limits, pixels, pixels, mostRlePixels(dib.size() - pixelOffset)))
        return refuse(Reason::DataTooShort);
    d.compression = 1;
    if (h.bitCount == 4) {
        d.bitsPerSample = 4;
        d.imageBytes = static_cast<uint32_t>(rowStrideFor(h.width, 1, 4) * h.height);
    }
    p.descriptor = d;
    p.pictureType = type;
    if (!allocatePicture(p)) return Outcome::outOfMemory();

    // The palette before the rows: nothing is read behind them.
    for (uint32_t i = 0; i < h.paletteEntries; ++i) {
        const uint8_t* e = dib.data() + h.paletteOffset + size_t{h.entrySize} * i;
        p.setPaletteEntry(i, e[2], e[1], e[0]);
    }
    if (rle)
        decodeRle(h, dib.subspan(static_cast<size_t>(pixelOffset)), p, progress, release);
    else
        copyRows(h, dib.data() + pixelOffset, srcStride, p, progress, release);
    writeCanonicalHeader(p, h.xPixelsPerMetre, h.yPixelsPerMetre);
    return settleType(h, p);
}

}  // namespace

bool isGreyRamp(const Picture& picture) {
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry e = picture.paletteEntry(i);
        if (e.red != i || e.green != i || e.blue != i) return false;
    }
    return true;
}

Outcome decodeDib(std::span<const uint8_t> dib, uint64_t pixelOffset, Picture& out,
                  common::Progress* progress, const common::ReadLimits& limits,
                  const common::ReleaseHint& release) {
    Outcome result;
    try {
        result = decodeInto(dib, pixelOffset, out, progress, limits, release);
    } catch (const std::bad_alloc&) {
        result = Outcome::outOfMemory();
    }
    if (!result.isDone()) freePicture(out);
    return result;
}

bool packPictureHead(const Picture& picture, common::ByteBlock& head) {
    if (!picture.hasPicture) return false;
    const uint64_t rowsBytes = uint64_t{picture.stride()} * picture.height();
    if (rowsBytes > picture.pixels.size()) return false;
    const PictureType t = picture.pictureType;
    const BitmapHeader old = readBitmapHeader(picture.bitmapInfo);

    BitmapHeader h;
    h.width = picture.descriptor.width;
    h.height = picture.descriptor.height;
    h.bitCount = bitCountFor(t);
    h.imageSize = static_cast<uint32_t>(rowsBytes);
    h.xPixelsPerMetre = old.xPixelsPerMetre;
    h.yPixelsPerMetre = old.yPixelsPerMetre;
    if (h.xPixelsPerMetre == 0 || h.yPixelsPerMetre == 0)
        h.xPixelsPerMetre = h.yPixelsPerMetre = kDefaultPixelsPerMetre;
    const uint32_t entries = t == PictureType::BlackWhite   ? 2
                             : t == PictureType::TrueColour ? 0
                                                            : 256;
    h.coloursUsed = entries;

    std::array<uint8_t, kBitmapInfoSize> headerBytes{};
    writeBitmapHeader(headerBytes, h);
    common::ByteWriter w;
    w.buffer().reserve(kBitmapHeaderSize + 4 * entries);
    w.bytes(headerBytes.data(), kBitmapHeaderSize);
    for (uint32_t i = 0; i < entries; ++i) {
        // Black-and-white and grey rows mean fixed colours whatever bitmapInfo holds.
        uint8_t r, g, b;
        if (t == PictureType::BlackWhite) {
            r = g = b = i ? 255 : 0;
        } else if (t == PictureType::Grey) {
            r = g = b = static_cast<uint8_t>(i);
        } else {
            const PaletteEntry e = picture.paletteEntry(i);
            r = e.red, g = e.green, b = e.blue;
        }
        w.u8(b);
        w.u8(g);
        w.u8(r);
        w.u8(0);
    }
    head = std::move(w.buffer());
    return true;
}

bool packPicture(const Picture& picture, common::ByteBlock& block) {
    common::ByteBlock head;
    if (!packPictureHead(picture, head)) return false;
    const size_t rowsBytes = picture.stride() * picture.height();
    head.reserve(head.size() + rowsBytes);
    head.insert(head.end(), picture.pixels.begin(), picture.pixels.begin() + rowsBytes);
    block = std::move(head);
    return true;
}

bool unpackPicture(std::span<const uint8_t> block, Picture& out) {
    Picture fresh;
    if (!decodeDib(block, kPixelsBehindPalette, fresh, nullptr).isDone()) return false;
    freePicture(out);
    out.hasPicture = true;
    out.pictureType = fresh.pictureType;
    out.descriptor = fresh.descriptor;
    out.pixels = std::move(fresh.pixels);
    out.undoPixels = std::move(fresh.undoPixels);
    out.maskBits = std::move(fresh.maskBits);
    out.bitmapInfo = fresh.bitmapInfo;
    out.maskInfo = fresh.maskInfo;
    out.undoValid = false;
    out.maskState = 0;
    return true;
}

}  // namespace vistarel::document
