// Each scan line holds all planes of one row, each plane BytesPerLine bytes long as the
// header says (writers pad it differently, so it is read, never computed). Lines are decoded
// into a scratch line of planes x BytesPerLine and the picture row is built from that.
// The run-length data is one stream: a run that crosses the end of a line goes on in the
// next one, as other readers take it. Rows missing at the end of a short file stay 0, unless
// the picture is large and the data could not fill it (see common::ReadLimits).
#include "core/formats/pcx_reader.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/common/bytes.h"
#include "core/common/messages.h"

namespace vistarel::formats {

namespace {

constexpr size_t kHeaderSize = 128;
constexpr size_t kPaletteTail = 769;  // marker 12 and 256 RGB entries at the end of the file

class RunDecoder {
public:
    RunDecoder(std::span<const uint8_t> data, bool encoded) : data_(data), encoded_(encoded) {}
    // Fills the line; false when the data ran out first.
    bool line(std::vector<uint8_t>& out) {
        size_t i = 0;
        while (i < out.size()) {
            if (count_ == 0) {
                if (pos_ >= data_.size()) return false;
                const uint8_t c = data_[pos_++];
                if (encoded_ && c >= 0xC0) {
                    if (pos_ >= data_.size()) return false;
                    count_ = c & 0x3F;  // an empty run writes nothing
                    value_ = data_[pos_++];
                } else {
                    count_ = 1;
                    value_ = c;
                }
                continue;
            }
            out[i++] = value_;
            --count_;
        }
        return true;
    }
    // Where the next line starts: the bytes before it are done with.
    const uint8_t* position() const { return data_.data() + pos_; }

private:
    std::span<const uint8_t> data_;
    bool encoded_;
    size_t pos_ = 0;
    uint32_t count_ = 0;
    uint8_t value_ = 0;
};

enum class Layout { BlackWhite, Sixteen, Palette, TrueColour };

using common::Outcome;
using common::Reason;

// The header fields we use (offsets in the 128-byte header).
struct Header {
    bool encoded = false;
    uint8_t bits = 0, planes = 0;
    uint32_t width = 0, height = 0;
    uint32_t xDpi = 0, yDpi = 0;
    size_t bytesPerLine = 0;
    Layout layout = Layout::BlackWhite;
    document::PictureType type = document::PictureType::BlackWhite;
};

Outcome readHeader(std::span<const uint8_t> file, Header& hd) {
    if (file.empty() || file[0] != 10) return unreadable(Reason::CorruptData);
    if (file.size() < kHeaderSize) return unreadable(Reason::Truncated);
    const uint8_t* h = file.data();
    hd.encoded = h[2] != 0;
    hd.bits = h[3];
    const uint32_t xMin = common::getLE16(h + 4), yMin = common::getLE16(h + 6);
    const uint32_t xMax = common::getLE16(h + 8), yMax = common::getLE16(h + 10);
    hd.xDpi = common::getLE16(h + 12);
    hd.yDpi = common::getLE16(h + 14);
    hd.planes = h[65];
    hd.bytesPerLine = common::getLE16(h + 66);
    if (xMax < xMin || yMax < yMin) return unreadable(Reason::CorruptData);
    hd.width = xMax - xMin + 1;
    hd.height = yMax - yMin + 1;
    if (hd.width > 0xFFFF || hd.height > 0xFFFF) return unreadable(Reason::TooLarge);

    using document::PictureType;
    if (hd.bits == 8 && hd.planes == 3)
        hd.layout = Layout::TrueColour, hd.type = PictureType::TrueColour;
    else if (hd.bits == 8 && hd.planes == 1)
        hd.layout = Layout::Palette, hd.type = PictureType::Palette;
    else if (hd.bits == 1 && hd.planes == 1)
        hd.layout = Layout::BlackWhite, hd.type = PictureType::BlackWhite;
    else if (hd.bits == 1 && hd.planes == 4)
        hd.layout = Layout::Sixteen, hd.type = PictureType::Palette;
    else
        return unreadable(Reason::UnsupportedVariant);
    // A plane must hold the whole row.
    if (hd.bytesPerLine < (uint64_t{hd.width} * hd.bits + 7) / 8)
        return unreadable(Reason::CorruptData);
    return Outcome::done();
}

// Resolution, palette and colours important: the palette of 256-colour files is the 769
// bytes at the end of the file when they start with the marker 12, the 16 colours of the
// plane files sit in the header.
void fillHeaderAndPalette(std::span<const uint8_t> file, const Header& hd, document::Picture& p) {
    int32_t xPpm = document::kDefaultPixelsPerMetre, yPpm = xPpm;
    if (hd.xDpi != 0 && hd.yDpi != 0) {
        xPpm = static_cast<int32_t>(39.37 * hd.xDpi);
        yPpm = static_cast<int32_t>(39.37 * hd.yDpi);
    }
    document::fillHeader(p, xPpm, yPpm);
    document::BitmapHeader bh = document::readBitmapHeader(p.bitmapInfo);
    const uint8_t* h = file.data();
    switch (hd.layout) {
        case Layout::BlackWhite:
            document::fillDefaultPalette(p);
            bh.coloursImportant = 2;
            break;
        case Layout::Palette:
            if (file.size() >= kHeaderSize + kPaletteTail &&
                file[file.size() - kPaletteTail] == 12) {
                const uint8_t* pal = file.data() + file.size() - kPaletteTail + 1;
                for (int i = 0; i < 256; ++i)
                    p.setPaletteEntry(i, pal[3 * i], pal[3 * i + 1], pal[3 * i + 2]);
            }
            bh.coloursImportant = 256;
            break;
        case Layout::Sixteen:
            for (int i = 0; i < 16; ++i)
                p.setPaletteEntry(i, h[16 + 3 * i], h[17 + 3 * i], h[18 + 3 * i]);
            bh.coloursImportant = 16;
            break;
        case Layout::TrueColour:
            break;
    }
    document::writeBitmapHeader(p.bitmapInfo, bh);
}

// One picture row from the planes of a scan line.
void buildRow(const Header& hd, const std::vector<uint8_t>& line, uint8_t* row) {
    const uint32_t width = hd.width;
    const size_t bpl = hd.bytesPerLine;
    switch (hd.layout) {
        case Layout::BlackWhite:
            std::copy_n(line.data(), (width + 7) / 8, row);
            break;
        case Layout::Palette:
            std::copy_n(line.data(), width, row);
            break;
        case Layout::TrueColour:
            for (uint32_t x = 0; x < width; ++x) {
                row[3 * x] = line[2 * bpl + x];
                row[3 * x + 1] = line[bpl + x];
                row[3 * x + 2] = line[x];
            }
            break;
        case Layout::Sixteen:
            for (uint32_t x = 0; x < width; ++x) {
                uint8_t v = 0;
                for (int k = 0; k < 4; ++k) v |= ((line[k * bpl + x / 8] >> (7 - x % 8)) & 1) << k;
                row[x] = v;
            }
            break;
    }
}

// The most scan-line bytes the data can yield: a run of two bytes makes 63, any other byte one.
uint64_t mostLineBytes(uint64_t dataBytes, bool encoded) {
    return encoded ? dataBytes / 2 * 63 + dataBytes % 2 : dataBytes;
}

Outcome decode(std::span<const uint8_t> file, const common::ReadLimits& limits,
               const common::ReleaseHint& release, document::Picture& p,
               common::Progress& progress) {
    Header hd;
    if (auto r = readHeader(file, hd); !r.isDone()) return r;
    p.pictureType = hd.type;
    if (auto d = describeFilePicture(p.descriptor, hd.type, hd.width, hd.height); !d.isDone())
        return d;
    const uint64_t lineBytes = uint64_t{hd.planes} * hd.bytesPerLine;
    if (!common::fillable(limits, uint64_t{hd.width} * hd.height, lineBytes * hd.height,
                          mostLineBytes(file.size() - kHeaderSize, hd.encoded)))
        return dataTooShort();
    p.descriptor.compression = 1;
    if (auto a = allocateFilePicture(p); !a.isDone()) return a;
    fillHeaderAndPalette(file, hd, p);

    common::ProgressScope scope(progress, msg::kProgressOpenPicture);
    RunDecoder runs(file.subspan(kHeaderSize), hd.encoded);
    std::vector<uint8_t> line(hd.planes * hd.bytesPerLine);
    for (uint32_t y = 0; y < hd.height; ++y) {
        scope.poll(static_cast<int>((uint64_t{y} + 1) * 100 / hd.height));
        if (!runs.line(line)) break;
        buildRow(hd, line, p.pictureRow(y));
        release(runs.position());
    }
    return Outcome::done();
}

}  // namespace

common::Outcome readPcxPicture(std::span<const uint8_t> file, PictureFile& out,
                               common::Progress& progress) {
    return decodeInto(out, [&](document::Picture& p) {
        return decode(file, out.limits, out.release, p, progress);
    });
}

}  // namespace vistarel::formats
