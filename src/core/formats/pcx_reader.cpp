// Each scan line holds all planes of one row, each plane BytesPerLine bytes long as the
// header says (writers pad it differently, so it is read, never computed). Lines are decoded
// into a scratch line of planes x BytesPerLine and the picture row is built from that.
// The run-length data is one stream: a run that crosses the end of a line goes on in the
// next one, as other readers take it. Rows missing at the end of a short file stay 0.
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

private:
    std::span<const uint8_t> data_;
    bool encoded_;
    size_t pos_ = 0;
    uint32_t count_ = 0;
    uint8_t value_ = 0;
};

enum class Layout { BlackWhite, Sixteen, Palette, TrueColour };

bool decode(std::span<const uint8_t> file, document::Picture& p, common::Progress& progress) {
    if (file.size() < kHeaderSize || file[0] != 10) return false;
    const uint8_t* h = file.data();
    const bool encoded = h[2] != 0;
    const uint8_t bits = h[3];
    const uint32_t xMin = common::getLE16(h + 4), yMin = common::getLE16(h + 6);
    const uint32_t xMax = common::getLE16(h + 8), yMax = common::getLE16(h + 10);
    const uint32_t xDpi = common::getLE16(h + 12), yDpi = common::getLE16(h + 14);
    const uint8_t planes = h[65];
    const size_t bytesPerLine = common::getLE16(h + 66);
    if (xMax < xMin || yMax < yMin) return false;
    const uint32_t width = xMax - xMin + 1, height = yMax - yMin + 1;

    Layout layout;
    document::PictureType type;
    if (bits == 8 && planes == 3)
        layout = Layout::TrueColour, type = document::PictureType::TrueColour;
    else if (bits == 8 && planes == 1)
        layout = Layout::Palette, type = document::PictureType::Palette;
    else if (bits == 1 && planes == 1)
        layout = Layout::BlackWhite, type = document::PictureType::BlackWhite;
    else if (bits == 1 && planes == 4)
        layout = Layout::Sixteen, type = document::PictureType::Palette;
    else
        return false;
    // A plane must hold the whole row.
    if (bytesPerLine < (uint64_t{width} * bits + 7) / 8) return false;

    p.pictureType = type;
    if (!document::describePicture(p.descriptor, type, width, height)) return false;
    p.descriptor.compression = 1;
    if (!document::allocatePicture(p)) return false;

    int32_t xPpm = document::kDefaultPixelsPerMetre, yPpm = xPpm;
    if (xDpi != 0 && yDpi != 0) {
        xPpm = static_cast<int32_t>(39.37 * xDpi);
        yPpm = static_cast<int32_t>(39.37 * yDpi);
    }
    document::fillHeader(p, xPpm, yPpm);
    document::BitmapHeader bh = document::readBitmapHeader(p.bitmapInfo);
    switch (layout) {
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

    common::ProgressScope scope(progress, msg::kProgressOpenPicture);
    RunDecoder runs(file.subspan(kHeaderSize), encoded);
    std::vector<uint8_t> line(planes * bytesPerLine);
    for (uint32_t y = 0; y < height; ++y) {
        scope.poll(static_cast<int>((uint64_t{y} + 1) * 100 / height));
        if (!runs.line(line)) break;
        uint8_t* row = p.pictureRow(y);
        switch (layout) {
            case Layout::BlackWhite:
                std::copy_n(line.data(), (width + 7) / 8, row);
                break;
            case Layout::Palette:
                std::copy_n(line.data(), width, row);
                break;
            case Layout::TrueColour:
                for (uint32_t x = 0; x < width; ++x) {
                    row[3 * x] = line[2 * bytesPerLine + x];
                    row[3 * x + 1] = line[bytesPerLine + x];
                    row[3 * x + 2] = line[x];
                }
                break;
            case Layout::Sixteen:
                for (uint32_t x = 0; x < width; ++x) {
                    uint8_t v = 0;
                    for (int k = 0; k < 4; ++k)
                        v |= ((line[k * bytesPerLine + x / 8] >> (7 - x % 8)) & 1) << k;
                    row[x] = v;
                }
                break;
        }
    }
    return true;
}

}  // namespace

bool readPcxPicture(std::span<const uint8_t> file, PictureFile& out, common::Progress& progress) {
    return decodeInto(out, [&](document::Picture& p) { return decode(file, p, progress); });
}

}  // namespace vistarel::formats
