/*
 * Writes a picture as binary netpbm: a short text head, then the rows in the order they arrive.
 * The whole-picture writers and the streaming factory share one row consumer, which appends to the
 * sink's buffer and drains it after each row. Its begin must run before rows, because it settles
 * the row length, the palette and the picture description that the conversion relies on. The
 * whole-picture route first checks that the pixel data matches the description, then hands over
 * its rows in a single call.
 */
#include "core/formats/netpbm_writer.h"

#include <cstring>
#include <string>

#include "core/common/target_clones.h"

namespace vistarel::formats {

using document::Picture;
using document::PictureType;

// The comparison is exact, so the extension has to come in upper case with its dot; an unknown one
// gives false.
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
    // Source and target must not overlap, as __restrict promises the compiler.
    for (size_t x = 0; x < width; ++x) {
        dst[3 * x] = src[3 * x + 2];
        dst[3 * x + 1] = src[3 * x + 1];
        dst[3 * x + 2] = src[3 * x];
    }
}

bool usable(const Picture& p) {
    // The last test makes sure that pixels covers stride times height, so stepping through every
    // row stays inside it.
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
                // With w = 10 the last byte holds two pixels: 0xFF << 6 cut to a byte is 0xC0,
                // which clears the six padding bits that the inversion may have set.
                if ((w & 7) != 0) dst[rowBytes - 1] &= static_cast<uint8_t>(0xFF << (8 - (w & 7)));
            } else {
                for (uint32_t x = 0; x < w; ++x) {
                    // The leftmost pixel is the top bit: x = 10 reads byte 1 shifted right by 5. A
                    // set bit is white here.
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
                // An index is one byte and the table has 256 entries, so no index runs past it.
                // checkKind lets palette pictures through for the colour kind only, hence the
                // fixed three bytes per pixel.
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

// The file's head, or why the kind cannot hold the picture.
common::Outcome checkKind(const Picture& p, Kind kind) {
    const PictureType t = p.pictureType;
    // A bitmap or grey map cannot hold the picture's colours.
    if ((kind == Kind::Bitmap && t != PictureType::BlackWhite) ||
        (kind == Kind::Grey && t != PictureType::BlackWhite && t != PictureType::Grey))
        return common::Outcome::refused(common::Reason::NotPossibleForPicture,
                                        msg::kFormatNotOffered);
    return common::Outcome::done();
}

// Rows as they come, after the head: each row is converted while it is in the cache; a sink
// on a file writes the rows out as they pile up and reuses the room.
class NetpbmRows final : public RowConsumer {
public:
    NetpbmRows(Kind kind, common::ByteSink& out) : kind_(kind), out_(out) {}

    common::Outcome begin(const Picture& head) override {
        // Refusing before the head is appended leaves the sink's buffer as it was.
        if (auto ok = checkKind(head, kind_); !ok.isDone()) return ok;
        // Only the description is kept, not the pixels: convertRow asks head_ for type and width
        // and takes the samples from src.
        head_.pictureType = head.pictureType;
        head_.descriptor = head.descriptor;
        head_.bitmapInfo = head.bitmapInfo;
        const uint32_t w = head.width(), h = head.height();
        const char* magic = kind_ == Kind::Bitmap ? "P4" : kind_ == Kind::Grey ? "P5" : "P6";
        std::string text =
            std::string(magic) + "\n" + std::to_string(w) + " " + std::to_string(h) + "\n";
        // A bitmap has no maxval line; its rows follow the size directly.
        if (kind_ != Kind::Bitmap) text += "255\n";
        const size_t channels = kind_ == Kind::Colour ? 3 : 1;
        // A width of 10 gives 2 bytes for a bitmap, 10 for grey and 30 for colour.
        rowBytes_ = kind_ == Kind::Bitmap ? (size_t{w} + 7) / 8 : size_t{w} * channels;
        common::ByteBlock& buf = out_.buffer();
        buf.insert(buf.end(), text.begin(), text.end());
        for (int i = 0; i < 256; ++i) {
            const auto e = head.paletteEntry(i);
            rgb_[i][0] = e.red;
            rgb_[i][1] = e.green;
            rgb_[i][2] = e.blue;
        }
        return common::Outcome::done();
    }

    // True-colour rows in this order already have the file's form, so rows can copy them without a
    // swap.
    RowOrder preferredOrder() const override { return RowOrder::Rgb; }

    common::Outcome rows(const uint8_t* first, ptrdiff_t step, size_t count,
                         RowOrder order) override {
        common::ByteBlock& buf = out_.buffer();
        // A true-colour picture gets past begin only for the colour kind, so rowBytes_ is 3 bytes
        // per pixel and matches the source row.
        const bool asIs = head_.pictureType == PictureType::TrueColour && order == RowOrder::Rgb;
        for (size_t i = 0; i < count; ++i) {
            // The index is made signed because step may be negative, as it is for a picture stored
            // bottom row first.
            const uint8_t* src = first + static_cast<ptrdiff_t>(i) * step;
            if (asIs) {
                buf.insert(buf.end(), src, src + rowBytes_);
            } else {
                // Growing the buffer can move it and draining can change its size, so the target
                // is worked out afresh for each row, after the resize.
                buf.resize(buf.size() + rowBytes_);
                convertRow(head_, kind_, rgb_, src, buf.data() + buf.size() - rowBytes_, rowBytes_);
            }
            if (!out_.drain()) return unwritable(common::Reason::WriteFailed);
        }
        return common::Outcome::done();
    }

    common::Outcome end() override {
        return out_.drain() ? common::Outcome::done() : unwritable(common::Reason::WriteFailed);
    }

private:
    Kind kind_;
    // Held by reference: the sink must outlive this object.
    common::ByteSink& out_;
    Picture head_;
    size_t rowBytes_ = 0;
    uint8_t rgb_[256][3] = {};
};

common::Outcome writeNetpbm(const Picture& p, Kind kind, common::ByteSink& out) {
    if (!usable(p)) return unwritable(common::Reason::NotPossibleForPicture);
    NetpbmRows writer(kind, out);
    if (auto begun = writer.begin(p); !begun.isDone()) return begun;
    // Row 0 is the top row and the following rows lie at lower addresses, so a negative stride
    // walks the picture from top to bottom.
    const auto step = -static_cast<ptrdiff_t>(p.stride());
    if (auto written = writer.rows(p.pictureRow(0), step, p.height(), RowOrder::Bgr);
        !written.isDone())
        return written;
    return common::Outcome::done();
}

}  // namespace

// Drawing, options and progress go unused in the three sink writers: only the pixels reach the
// file.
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
    // The bare name stands for both overloads; the parameter type of writeToMemory picks the one
    // that is passed.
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

std::unique_ptr<RowConsumer> makeNetpbmRowWriter(const std::string& upperExtension,
                                                 common::ByteSink& out) {
    // Every extension other than the first two gives the colour kind, so the caller settles
    // beforehand whether the extension belongs here.
    const Kind kind = upperExtension == ".PBM"   ? Kind::Bitmap
                      : upperExtension == ".PGM" ? Kind::Grey
                                                 : Kind::Colour;
    return std::make_unique<NetpbmRows>(kind, out);
}

}  // namespace vistarel::formats
