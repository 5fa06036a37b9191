#include "core/formats/netpbm_writer.h"

#include <string>

#include "core/common/target_clones.h"

namespace vistarel::formats {

using document::Picture;
using document::PictureType;

bool netpbmAccepts(const std::string& ext, PictureType type) {
    if (ext == ".PBM") return type == PictureType::BlackWhite;
    if (ext == ".PGM") return type == PictureType::BlackWhite || type == PictureType::Grey;
    return ext == ".PPM";
}

namespace {

enum class Kind { Bitmap, Grey, Colour };

// B,G,R -> R,G,B, in a loop the compiler turns into byte shuffles.
VISTAREL_VECTOR_CLONES void swapRedBlue(const uint8_t* __restrict src, uint8_t* __restrict dst,
                                        size_t width) {
    for (size_t x = 0; x < width; ++x) {
        dst[3 * x] = src[3 * x + 2];
        dst[3 * x + 1] = src[3 * x + 1];
        dst[3 * x + 2] = src[3 * x];
    }
}

bool usable(const Picture& p) {
    return p.hasPicture && p.width() > 0 && p.height() > 0 &&
           p.descriptor.samplesPerPixel == document::samplesFor(p.pictureType) &&
           p.descriptor.bitsPerSample == document::bitsFor(p.pictureType) &&
           p.pixels.size() >= p.stride() * p.height();
}

// One picture row in the file's form: inverted bits (netpbm's 1 is black), grey or RGB
// samples. rgb is the palette as R, G, B.
void convertRow(const Picture& p, Kind kind, const uint8_t (*rgb)[3], const uint8_t* src,
                uint8_t* dst, size_t rowBytes) {
    const uint32_t w = p.width();
    const size_t channels = kind == Kind::Colour ? 3 : 1;
    switch (p.pictureType) {
        case PictureType::BlackWhite:
            if (kind == Kind::Bitmap) {
                // The bits past the width stay 0.
                for (size_t i = 0; i < rowBytes; ++i) dst[i] = static_cast<uint8_t>(~src[i]);
                if ((w & 7) != 0) dst[rowBytes - 1] &= static_cast<uint8_t>(0xFF << (8 - (w & 7)));
            } else {
                for (uint32_t x = 0; x < w; ++x) {
                    const uint8_t v = ((src[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
                    for (size_t c = 0; c < channels; ++c) dst[x * channels + c] = v;
                }
            }
            break;
        case PictureType::Grey:
            for (uint32_t x = 0; x < w; ++x)
                for (size_t c = 0; c < channels; ++c) dst[x * channels + c] = src[x];
            break;
        case PictureType::Palette:
            for (uint32_t x = 0; x < w; ++x) {
                const uint8_t* e = rgb[src[x]];
                dst[3 * x] = e[0];
                dst[3 * x + 1] = e[1];
                dst[3 * x + 2] = e[2];
            }
            break;
        case PictureType::TrueColour:
            swapRedBlue(src, dst, w);
            break;
    }
}

common::Outcome writeNetpbm(const Picture& p, Kind kind, common::ByteSink& out) {
    const PictureType t = p.pictureType;
    if (!usable(p)) return unwritable(common::Reason::NotPossibleForPicture);
    // A bitmap or grey map cannot hold the picture's colours.
    if ((kind == Kind::Bitmap && t != PictureType::BlackWhite) ||
        (kind == Kind::Grey && t != PictureType::BlackWhite && t != PictureType::Grey))
        return common::Outcome::refused(common::Reason::NotPossibleForPicture,
                                        msg::kFormatNotOffered);
    const uint32_t w = p.width(), h = p.height();
    const char* magic = kind == Kind::Bitmap ? "P4" : kind == Kind::Grey ? "P5" : "P6";
    std::string head =
        std::string(magic) + "\n" + std::to_string(w) + " " + std::to_string(h) + "\n";
    if (kind != Kind::Bitmap) head += "255\n";
    const size_t channels = kind == Kind::Colour ? 3 : 1;
    const size_t rowBytes = kind == Kind::Bitmap ? (size_t{w} + 7) / 8 : size_t{w} * channels;
    // Grown row by row: each row is zeroed while it is in the cache, just before it is
    // filled; a sink on a file writes the rows out as they pile up and reuses the room.
    common::ByteBlock& buf = out.buffer();
    buf.insert(buf.end(), head.begin(), head.end());
    uint8_t rgb[256][3];
    for (int i = 0; i < 256; ++i) {
        const auto e = p.paletteEntry(i);
        rgb[i][0] = e.red;
        rgb[i][1] = e.green;
        rgb[i][2] = e.blue;
    }
    for (uint32_t y = 0; y < h; ++y) {
        buf.resize(buf.size() + rowBytes);
        convertRow(p, kind, rgb, p.pictureRow(y), buf.data() + buf.size() - rowBytes, rowBytes);
        if (!out.drain()) return unwritable(common::Reason::WriteFailed);
    }
    return common::Outcome::done();
}

}  // namespace

common::Outcome writePbm(const Picture& p, const vector::Drawing&, const WriteOptions&,
                         common::ByteSink& out, common::Progress&) {
    return writeNetpbm(p, Kind::Bitmap, out);
}
common::Outcome writePgm(const Picture& p, const vector::Drawing&, const WriteOptions&,
                         common::ByteSink& out, common::Progress&) {
    return writeNetpbm(p, Kind::Grey, out);
}
common::Outcome writePpm(const Picture& p, const vector::Drawing&, const WriteOptions&,
                         common::ByteSink& out, common::Progress&) {
    return writeNetpbm(p, Kind::Colour, out);
}
common::Outcome writePbm(const Picture& p, const vector::Drawing& d, const WriteOptions& o,
                         common::ByteBlock& out, common::Progress& progress) {
    return writeToMemory(writePbm, p, d, o, out, progress);
}
common::Outcome writePgm(const Picture& p, const vector::Drawing& d, const WriteOptions& o,
                         common::ByteBlock& out, common::Progress& progress) {
    return writeToMemory(writePgm, p, d, o, out, progress);
}
common::Outcome writePpm(const Picture& p, const vector::Drawing& d, const WriteOptions& o,
                         common::ByteBlock& out, common::Progress& progress) {
    return writeToMemory(writePpm, p, d, o, out, progress);
}

}  // namespace vistarel::formats
