#include "core/formats/netpbm_writer.h"

#include <string>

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

bool usable(const Picture& p) {
    return p.hasPicture && p.width() > 0 && p.height() > 0 &&
           p.descriptor.samplesPerPixel == document::samplesFor(p.pictureType) &&
           p.descriptor.bitsPerSample == document::bitsFor(p.pictureType) &&
           p.pixels.size() >= p.stride() * p.height();
}

bool writeNetpbm(const Picture& p, Kind kind, std::vector<uint8_t>& out) {
    const PictureType t = p.pictureType;
    if (!usable(p)) return false;
    if (kind == Kind::Bitmap && t != PictureType::BlackWhite) return false;
    if (kind == Kind::Grey && t != PictureType::BlackWhite && t != PictureType::Grey) return false;
    const uint32_t w = p.width(), h = p.height();
    const char* magic = kind == Kind::Bitmap ? "P4" : kind == Kind::Grey ? "P5" : "P6";
    std::string head = std::string(magic) + "\n" + std::to_string(w) + " " + std::to_string(h) + "\n";
    if (kind != Kind::Bitmap) head += "255\n";
    const size_t channels = kind == Kind::Colour ? 3 : 1;
    const size_t rowBytes = kind == Kind::Bitmap ? (size_t{w} + 7) / 8 : size_t{w} * channels;
    std::vector<uint8_t> buf(head.begin(), head.end());
    buf.reserve(head.size() + rowBytes * h);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* src = p.pictureRow(y);
        if (kind == Kind::Bitmap) {
            // Netpbm's 1 is black, ours is white; the bits past the width stay 0.
            for (size_t i = 0; i < rowBytes; ++i) {
                uint8_t b = static_cast<uint8_t>(~src[i]);
                if (i + 1 == rowBytes && (w & 7) != 0) b &= static_cast<uint8_t>(0xFF << (8 - (w & 7)));
                buf.push_back(b);
            }
            continue;
        }
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t r, g, b;
            switch (t) {
                case PictureType::BlackWhite:
                    r = g = b = ((src[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
                    break;
                case PictureType::Grey: r = g = b = src[x]; break;
                case PictureType::Palette: {
                    const auto e = p.paletteEntry(src[x]);
                    r = e.red;
                    g = e.green;
                    b = e.blue;
                    break;
                }
                default:
                    b = src[3 * x];
                    g = src[3 * x + 1];
                    r = src[3 * x + 2];
                    break;
            }
            if (kind == Kind::Grey) {
                buf.push_back(r);
            } else {
                buf.push_back(r);
                buf.push_back(g);
                buf.push_back(b);
            }
        }
    }
    out = std::move(buf);
    return true;
}

}  // namespace

bool writePbm(const Picture& p, const vector::Drawing&, const WriteOptions&,
              std::vector<uint8_t>& out, common::Progress&) {
    return writeNetpbm(p, Kind::Bitmap, out);
}
bool writePgm(const Picture& p, const vector::Drawing&, const WriteOptions&,
              std::vector<uint8_t>& out, common::Progress&) {
    return writeNetpbm(p, Kind::Grey, out);
}
bool writePpm(const Picture& p, const vector::Drawing&, const WriteOptions&,
              std::vector<uint8_t>& out, common::Progress&) {
    return writeNetpbm(p, Kind::Colour, out);
}

}  // namespace vistarel::formats
