// PNG through libspng. The library checks the file (signature, chunk order, CRCs, the zlib
// stream, filters) and deinterlaces; we choose the picture type, bring samples to 8 bits,
// lay transparency over white and keep the picture's layout (bottom-up rows, B,G,R).
//
// Rows are decoded one at a time into a small buffer and converted straight into the
// picture, so even a 16-bit RGBA file needs no second copy of the whole image. An interlaced
// file brings each row several times, once a pass, each time with the pixels of that pass:
// only those are taken.
#include "core/formats/png.h"

#include <spng.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/common/endian.h"
#include "core/common/messages.h"

namespace vistarel::formats {

namespace {

using common::Outcome;
using common::Reason;
using document::Picture;
using document::PictureType;

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kGrey = 0, kRgb = 2, kIndexed = 3, kGreyAlpha = 4, kRgba = 6;
// Ancillary chunks libspng keeps (text, ICC profiles, EXIF) are bounded, so a file cannot
// make it hold more than 64 MiB beside the picture. Image data is not kept, whatever its
// chunks' sizes.
constexpr size_t kChunkLimit = size_t{16} << 20;
constexpr size_t kChunkCacheLimit = size_t{64} << 20;
// Deflate turns one byte into at most 1032 (a 258-byte match costs two bits at best).
constexpr uint64_t kMostInflation = 1032;

struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

// Adam7: first column and column step of each pass; a plain file takes the last pass's,
// every pixel.
constexpr uint32_t kPassX[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr uint32_t kPassStepX[7] = {8, 8, 4, 4, 2, 2, 1};

Outcome refusalFor(int error) {
    switch (error) {
        case SPNG_EUSER_WIDTH:
        case SPNG_EUSER_HEIGHT:
        case SPNG_ECHUNK_LIMITS:
        case SPNG_EMEM:  // libspng reports its chunk limits as memory
            return unreadable(Reason::TooLarge);
        case SPNG_IO_EOF:
        case SPNG_EOF:
        case SPNG_EIDAT_TOO_SHORT:
            return unreadable(Reason::Truncated);
        default:
            return unreadable(Reason::CorruptData);
    }
}

// The compressed bytes of all IDAT chunks, found by walking the chunks up to IEND or the end
// of the file; libspng checks the chunks properly afterwards.
uint64_t idatBytes(std::span<const uint8_t> file) {
    uint64_t total = 0;
    size_t pos = sizeof kSignature;
    while (pos + 8 <= file.size()) {
        const uint32_t length = common::getBE32(file.data() + pos);
        const uint8_t* type = file.data() + pos + 4;
        if (std::memcmp(type, "IEND", 4) == 0) break;
        const uint64_t next = uint64_t{pos} + 12 + length;
        if (std::memcmp(type, "IDAT", 4) == 0)
            total += std::min<uint64_t>(length, file.size() - (pos + 8));
        if (next > file.size()) break;
        pos = static_cast<size_t>(next);
    }
    return total;
}

// What was reduced on the way, said once after the picture is read.
struct Reductions {
    bool sixteenBits = false;
    bool alphaOnWhite = false;
    bool paletteAlphaDropped = false;

    std::string notice() const {
        std::string text;
        for (auto [happened, part] : {std::pair{sixteenBits, msg::kPngReduced16},
                                      std::pair{alphaOnWhite, msg::kPngAlphaOnWhite},
                                      std::pair{paletteAlphaDropped, msg::kPngPaletteAlphaDropped}})
            if (happened) text += (text.empty() ? msg::kPngNoticePrefix : ", ") + std::string(part);
        return text;
    }
};

// A sample of `bits` bits (1, 2, 4 or 8) at column x of a packed row.
inline uint32_t packedSample(const uint8_t* row, uint32_t x, uint32_t bits) {
    if (bits == 8) return row[x];
    const uint32_t bit = x * bits;
    return (row[bit >> 3] >> (8 - bits - (bit & 7))) & ((1u << bits) - 1);
}

// A sample with its alpha over white, both of full scale `max`, rounded.
inline uint32_t overWhite(uint32_t value, uint32_t alpha, uint32_t max) {
    return static_cast<uint32_t>(
        (uint64_t{value} * alpha + uint64_t{max} * (max - alpha) + max / 2) / max);
}

// A 16-bit sample to 8 bits, rounded (v / 257).
inline uint8_t to8(uint32_t v) { return static_cast<uint8_t>((v * 255u + 32767u) / 65535u); }

// How one decoded row (RGBA of 8 or 16 bits, or the file's own packed samples) becomes
// pixels of the picture, pixel by pixel for the columns of one pass.
struct RowConverter {
    PictureType type;
    bool rgba = false;               // decoded as RGBA, else as the file's packed samples
    bool sixteen = false;            // RGBA of 16 bits
    uint32_t bits = 8;               // packed samples: bits a sample
    int32_t transparentSample = -1;  // black-and-white: the sample the file calls transparent
    bool sawAlpha = false;

    void operator()(const uint8_t* in, uint8_t* out, uint32_t first, uint32_t step,
                    uint32_t width) {
        if (!rgba) {
            if (type == PictureType::BlackWhite) {
                for (uint32_t x = first; x < width; x += step) {
                    uint32_t s = packedSample(in, x, 1);
                    if (int32_t(s) == transparentSample) {
                        s = 1;
                        sawAlpha = true;
                    }
                    const uint8_t m = uint8_t(0x80 >> (x & 7));
                    out[x >> 3] = s ? uint8_t(out[x >> 3] | m) : uint8_t(out[x >> 3] & ~m);
                }
            } else {
                for (uint32_t x = first; x < width; x += step)
                    out[x] = uint8_t(packedSample(in, x, bits));
            }
            return;
        }
        if (sixteen) {
            const auto sample = [in](uint32_t i) {
                uint16_t v;
                std::memcpy(&v, in + 2 * size_t{i}, 2);  // host order
                return uint32_t{v};
            };
            for (uint32_t x = first; x < width; x += step) {
                const uint32_t a = sample(4 * x + 3);
                if (a != 65535) sawAlpha = true;
                const auto c = [&](uint32_t i) {
                    return to8(a == 65535 ? sample(i) : overWhite(sample(i), a, 65535));
                };
                put(out, x, c(4 * x), c(4 * x + 1), c(4 * x + 2));
            }
        } else {
            for (uint32_t x = first; x < width; x += step) {
                const uint8_t* p = in + 4 * size_t{x};
                const uint32_t a = p[3];
                if (a == 255) {
                    put(out, x, p[0], p[1], p[2]);
                } else {
                    sawAlpha = true;
                    put(out, x, uint8_t(overWhite(p[0], a, 255)), uint8_t(overWhite(p[1], a, 255)),
                        uint8_t(overWhite(p[2], a, 255)));
                }
            }
        }
    }

    void put(uint8_t* out, uint32_t x, uint8_t r, uint8_t g, uint8_t b) const {
        if (type == PictureType::Grey) {
            out[x] = r;  // grey files decode with R = G = B
        } else {
            out[3 * size_t{x}] = b;
            out[3 * size_t{x} + 1] = g;
            out[3 * size_t{x} + 2] = r;
        }
    }
};

// libspng takes the file through this callback, front to back, so the reader knows how far
// it has come and can let the bytes behind go.
struct Input {
    std::span<const uint8_t> file;
    size_t pos = 0;
    common::ReleaseHint release;
};

int readFromInput(spng_ctx*, void* user, void* dest, size_t length) {
    auto* in = static_cast<Input*>(user);
    if (length > in->file.size() - in->pos) return SPNG_IO_EOF;
    std::memcpy(dest, in->file.data() + in->pos, length);
    in->pos += length;
    in->release(in->file.data() + in->pos);
    return 0;
}

Outcome decode(std::span<const uint8_t> file, const common::ReadLimits& limits,
               const common::ReleaseHint& release, Picture& p, common::Progress& progress,
               std::string& notice) {
    if (file.size() < sizeof kSignature ||
        std::memcmp(file.data(), kSignature, sizeof kSignature) != 0)
        return unreadable(file.size() < sizeof kSignature ? Reason::Truncated
                                                          : Reason::CorruptData);
    Context ctx(spng_ctx_new(0));
    if (!ctx) return Outcome::outOfMemory();
    spng_set_image_limits(ctx.get(), 0xFFFF, 0xFFFF);  // the picture's sizes are 16-bit
    spng_set_chunk_limits(ctx.get(), kChunkLimit, kChunkCacheLimit);
    Input input{file, 0, release};
    if (int e = spng_set_png_stream(ctx.get(), readFromInput, &input)) return refusalFor(e);
    spng_ihdr ihdr{};
    if (int e = spng_get_ihdr(ctx.get(), &ihdr)) return refusalFor(e);

    Reductions reduced;
    RowConverter convert;
    int format = SPNG_FMT_PNG, flags = 0;
    switch (ihdr.color_type) {
        case kIndexed:
            convert.type = PictureType::Palette;
            convert.bits = ihdr.bit_depth;
            break;
        case kGrey:
            if (ihdr.bit_depth == 1) {
                convert.type = PictureType::BlackWhite;
                convert.bits = 1;
                spng_trns trns{};
                if (spng_get_trns(ctx.get(), &trns) == 0 && trns.gray <= 1)
                    convert.transparentSample = trns.gray;
                break;
            }
            [[fallthrough]];
        case kGreyAlpha:
            convert.type = PictureType::Grey;
            convert.rgba = true;
            break;
        case kRgb:
        case kRgba:
            convert.type = PictureType::TrueColour;
            convert.rgba = true;
            break;
        default:
            return unreadable(Reason::CorruptData);
    }
    if (convert.rgba) {
        convert.sixteen = ihdr.bit_depth == 16;
        reduced.sixteenBits = convert.sixteen;
        format = convert.sixteen ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
        flags = SPNG_DECODE_TRNS;
    }

    p.pictureType = convert.type;
    if (auto d = describeFilePicture(p.descriptor, p.pictureType, ihdr.width, ihdr.height);
        !d.isDone())
        return d;
    // Each row of the filtered data is a filter byte and the packed samples.
    const uint64_t channels = ihdr.color_type == kRgb         ? 3
                              : ihdr.color_type == kRgba      ? 4
                              : ihdr.color_type == kGreyAlpha ? 2
                                                              : 1;
    const uint64_t needed =
        uint64_t{ihdr.height} * (1 + (uint64_t{ihdr.width} * channels * ihdr.bit_depth + 7) / 8);
    // Only a picture above the padding limit has its data counted: the count walks the whole
    // file, which a picture within the limit is spared.
    const uint64_t pixels = uint64_t{ihdr.width} * ihdr.height;
    if (pixels > limits.maxPaddedPixels &&
        !common::fillable(limits, pixels, needed, idatBytes(file) * kMostInflation))
        return dataTooShort();

    std::vector<spng_plte_entry> palette;
    if (convert.type == PictureType::Palette) {
        spng_plte plte{};
        if (int e = spng_get_plte(ctx.get(), &plte)) return refusalFor(e);
        palette.assign(plte.entries, plte.entries + std::min<uint32_t>(plte.n_entries, 256));
        spng_trns trns{};
        if (spng_get_trns(ctx.get(), &trns) == 0)
            for (uint32_t i = 0; i < std::min<uint32_t>(trns.n_type3_entries, 256); ++i)
                if (trns.type3_alpha[i] != 255) reduced.paletteAlphaDropped = true;
    }
    int32_t xPerMetre = 0, yPerMetre = 0;
    spng_phys phys{};
    if (spng_get_phys(ctx.get(), &phys) == 0 && phys.unit_specifier == 1 &&
        phys.ppu_x <= 0x7FFFFFFFu && phys.ppu_y <= 0x7FFFFFFFu) {
        xPerMetre = int32_t(phys.ppu_x);
        yPerMetre = int32_t(phys.ppu_y);
    }

    size_t imageSize = 0;
    if (int e = spng_decoded_image_size(ctx.get(), format, &imageSize)) return refusalFor(e);
    const size_t rowBytes = imageSize / ihdr.height;
    if (int e = spng_decode_image(ctx.get(), nullptr, 0, format, flags | SPNG_DECODE_PROGRESSIVE))
        return refusalFor(e);

    p.descriptor.compression = 1;
    if (auto a = allocateFilePicture(p); !a.isDone()) return a;
    std::vector<uint8_t> row(rowBytes);
    common::ProgressScope scope(progress, msg::kProgressOpenPicture);
    // Rows handed over in all passes: the height for a plain file, about 15/8 of it for Adam7.
    const uint64_t calls = ihdr.interlace_method ? uint64_t{ihdr.height} * 15 / 8 + 7 : ihdr.height;
    uint64_t done = 0;
    for (;;) {
        // A pass may end the image before the last call told so.
        spng_row_info info{};
        if (int e = spng_get_row_info(ctx.get(), &info); e == SPNG_EOI)
            break;
        else if (e)
            return refusalFor(e);
        // Samples of fewer than 8 bits are ORed into the row, so it starts each call empty.
        if (!convert.rgba && convert.bits < 8) std::fill(row.begin(), row.end(), uint8_t{0});
        const int e = spng_decode_row(ctx.get(), row.data(), row.size());
        if (e != 0 && e != SPNG_EOI) return refusalFor(e);
        if (info.row_num >= ihdr.height || info.pass < 0 || info.pass > 6)
            return unreadable(Reason::CorruptData);
        const int pass = ihdr.interlace_method ? info.pass : 6;
        convert(row.data(), p.pictureRow(info.row_num), kPassX[pass], kPassStepX[pass], ihdr.width);
        scope.poll(static_cast<int>(std::min<uint64_t>(++done * 100 / calls, 100)));
        if (e == SPNG_EOI) break;
    }

    document::fillHeader(p, xPerMetre, yPerMetre);
    document::fillDefaultPalette(p);
    if (convert.type == PictureType::Palette) {
        for (size_t i = 0; i < 256; ++i) p.setPaletteEntry(i, 0, 0, 0);
        for (size_t i = 0; i < palette.size(); ++i)
            p.setPaletteEntry(i, palette[i].red, palette[i].green, palette[i].blue);
    }
    reduced.alphaOnWhite = convert.sawAlpha;
    notice = reduced.notice();
    return Outcome::done();
}

// Passes the encoder's output on; a failure to grow or to write is told to libspng as a
// write error.
struct EncoderOutput {
    common::ByteSink* out = nullptr;
    bool outOfMemory = false;
};

int writeToSink(spng_ctx*, void* user, void* data, size_t length) {
    auto* output = static_cast<EncoderOutput*>(user);
    try {
        const auto* d = static_cast<const uint8_t*>(data);
        common::ByteBlock& buf = output->out->buffer();
        buf.insert(buf.end(), d, d + length);
    } catch (const std::bad_alloc&) {
        output->outOfMemory = true;
        return SPNG_IO_ERROR;
    }
    return output->out->drain() ? 0 : SPNG_IO_ERROR;
}

// The entries a palette picture writes: what the header counts, when that covers every
// pixel, else all 256.
uint32_t paletteEntriesToWrite(const Picture& p) {
    const uint32_t counted = document::readBitmapHeader(p.bitmapInfo).coloursUsed;
    if (counted == 0 || counted >= 256) return 256;
    for (uint32_t y = 0; y < p.height(); ++y) {
        const uint8_t* row = p.pictureRow(y);
        for (uint32_t x = 0; x < p.width(); ++x)
            if (row[x] >= counted) return 256;
    }
    return counted;
}

}  // namespace

common::Outcome readPngPicture(std::span<const uint8_t> file, PictureFile& out,
                               common::Progress& progress) {
    std::string notice;
    Outcome result = decodeInto(out, [&](document::Picture& p) {
        return decode(file, out.limits, out.release, p, progress, notice);
    });
    out.statusNotice = result.isDone() ? std::move(notice) : std::string();
    return result;
}

common::Outcome writePngPicture(const document::Picture& picture, const vector::Drawing&,
                                const WriteOptions&, common::ByteSink& out,
                                common::Progress& progress) {
    if (!picture.hasPicture) return unwritable(Reason::NotPossibleForPicture);
    const uint32_t width = picture.width(), height = picture.height();
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    size_t rowBytes = width;
    switch (picture.pictureType) {
        case PictureType::BlackWhite:
            ihdr.color_type = kGrey;
            ihdr.bit_depth = 1;
            rowBytes = (size_t{width} + 7) / 8;
            break;
        case PictureType::Grey:
            ihdr.color_type = kGrey;
            ihdr.bit_depth = 8;
            break;
        case PictureType::Palette:
            ihdr.color_type = kIndexed;
            ihdr.bit_depth = 8;
            break;
        case PictureType::TrueColour:
            ihdr.color_type = kRgb;
            ihdr.bit_depth = 8;
            rowBytes = size_t{width} * 3;
            break;
    }

    Context ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) return Outcome::outOfMemory();
    EncoderOutput sink{&out};
    spng_set_png_stream(ctx.get(), writeToSink, &sink);
    if (spng_set_ihdr(ctx.get(), &ihdr)) return unwritable(Reason::NotPossibleForPicture);
    if (picture.pictureType == PictureType::Palette) {
        spng_plte plte{};
        plte.n_entries = paletteEntriesToWrite(picture);
        for (uint32_t i = 0; i < plte.n_entries; ++i) {
            const auto e = picture.paletteEntry(i);
            plte.entries[i] = {e.red, e.green, e.blue, 255};
        }
        if (spng_set_plte(ctx.get(), &plte)) return unwritable(Reason::NotPossibleForPicture);
    }
    // The resolution as the picture holds it, in pixels per metre; none gives the program's
    // 300 dpi, as the other writers do.
    const auto header = document::readBitmapHeader(picture.bitmapInfo);
    const bool hasResolution = header.xPixelsPerMetre > 0 && header.yPixelsPerMetre > 0;
    spng_phys phys{};
    phys.unit_specifier = 1;
    phys.ppu_x =
        uint32_t(hasResolution ? header.xPixelsPerMetre : document::kDefaultPixelsPerMetre);
    phys.ppu_y =
        uint32_t(hasResolution ? header.yPixelsPerMetre : document::kDefaultPixelsPerMetre);
    if (spng_set_phys(ctx.get(), &phys)) return unwritable(Reason::NotPossibleForPicture);

    common::ProgressScope scope(progress, msg::kProgressSavePicture);
    if (spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG,
                          SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE))
        return sink.outOfMemory ? Outcome::outOfMemory() : unwritable(Reason::WriteFailed);
    std::vector<uint8_t> row(rowBytes);
    int e = 0;
    for (uint32_t y = 0; y < height && e == 0; ++y) {
        const uint8_t* src = picture.pictureRow(y);
        if (picture.pictureType == PictureType::TrueColour) {
            for (size_t x = 0; x < rowBytes; x += 3) {
                row[x] = src[x + 2];
                row[x + 1] = src[x + 1];
                row[x + 2] = src[x];
            }
        } else {
            std::memcpy(row.data(), src, rowBytes);
            // The bits behind the last pixel are whatever the row holds; the file gets zeros.
            if (picture.pictureType == PictureType::BlackWhite && width % 8)
                row[rowBytes - 1] &= uint8_t(0xFF << (8 - width % 8));
        }
        e = spng_encode_row(ctx.get(), row.data(), row.size());
        scope.poll(static_cast<int>(uint64_t{y + 1} * 100 / height));
    }
    if (e != SPNG_EOI)
        return sink.outOfMemory ? Outcome::outOfMemory() : unwritable(Reason::WriteFailed);
    return Outcome::done();
}

common::Outcome writePngPicture(const document::Picture& picture, const vector::Drawing& drawing,
                                const WriteOptions& options, common::ByteBlock& out,
                                common::Progress& progress) {
    return writeToMemory(writePngPicture, picture, drawing, options, out, progress);
}

}  // namespace vistarel::formats
