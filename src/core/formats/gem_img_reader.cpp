// GEM stores black as 1 and packs each scan line with pattern runs, bit strings, solid runs
// and vertical replication. Every run is clipped to its line and every replication to the
// picture; the bytes of a clipped run are still consumed. Decoding stops at the end of the
// file; rows never reached stay white, unless the picture is large and the data could not
// reach them at all (see common::ReadLimits).
#include "core/formats/gem_img_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/common/bytes.h"
#include "core/common/messages.h"

namespace vistarel::formats {

namespace {

constexpr size_t kHeaderSize = 16;

class LineDecoder {
public:
    LineDecoder(std::span<const uint8_t> data, size_t patternLength)
        : data_(data), patternLength_(patternLength) {}

    bool atEnd() const { return pos_ >= data_.size(); }

    // Decodes one scan line in GEM's bit sense into `line`; returns how many rows it stands
    // for. Sets `partial` when the data ended before the line was full.
    uint32_t decode(std::vector<uint8_t>& line, bool& partial) {
        std::fill(line.begin(), line.end(), 0);
        filled_ = 0;
        uint32_t repeat = 1;
        partial = false;
        while (filled_ < line.size()) {
            uint8_t b;
            if (!take(b)) {
                partial = true;
                break;
            }
            if (b == 0) {
                uint8_t n;
                if (!take(n)) continue;
                if (n == 0) {
                    // 00 00 FF n: the next line stands for n lines.
                    uint8_t marker, count;
                    if (take(marker) && take(count)) repeat = std::max<uint32_t>(count, 1);
                    continue;
                }
                if (data_.size() - pos_ < patternLength_) {
                    pos_ = data_.size();
                    continue;
                }
                const uint8_t* pattern = data_.data() + pos_;
                pos_ += patternLength_;
                for (uint32_t i = 0; i < n && patternLength_ > 0 && filled_ < line.size(); ++i)
                    put(line, pattern, patternLength_);
            } else if (b == 0x80) {
                uint8_t n;
                if (!take(n)) continue;
                const size_t count = std::min<size_t>(n, data_.size() - pos_);
                put(line, data_.data() + pos_, count);
                pos_ += count;
            } else {
                const size_t n = std::min<size_t>(b & 0x7F, line.size() - filled_);
                std::fill_n(line.begin() + filled_, n, (b & 0x80) ? 0xFF : 0x00);
                filled_ += n;
            }
        }
        return repeat;
    }

private:
    bool take(uint8_t& b) {
        if (pos_ >= data_.size()) return false;
        b = data_[pos_++];
        return true;
    }
    void put(std::vector<uint8_t>& line, const uint8_t* src, size_t n) {
        n = std::min(n, line.size() - filled_);
        std::memcpy(line.data() + filled_, src, n);
        filled_ += n;
    }

    std::span<const uint8_t> data_;
    size_t patternLength_;
    size_t pos_ = 0;
    size_t filled_ = 0;
};

// Micrometres per pixel -> pixels per metre; 0 when unknown.
int32_t pixelsPerMetre(uint32_t micrometres) {
    if (micrometres == 0) return 0;
    return static_cast<int32_t>(std::lround(1.0e6 / micrometres));
}

// The most rows `dataBytes` of scan lines can reach, lines `lineBytes` long. A call of the line
// decoder takes a byte at least and stands for one row, or for up to 255 when it took the four
// bytes of a replication. No byte yields more than 255 bytes of a line (a pattern run of two
// bytes and its pattern, repeated 255 times), so a full line repeated 255 times costs more
// than lineBytes / 255 bytes besides the four; only the last line may end early.
uint64_t mostRows(uint64_t dataBytes, uint64_t lineBytes) {
    const uint64_t byCalls = dataBytes * 64;
    const uint64_t byBytes = dataBytes * 255 * 255 / lineBytes + 255;
    return std::min(byCalls, byBytes);
}

common::Outcome decode(std::span<const uint8_t> file, const common::ReadLimits& limits,
                       document::Picture& p, common::Progress& progress) {
    using common::Reason;
    if (file.size() < kHeaderSize) return unreadable(Reason::Truncated);
    const uint8_t* h = file.data();
    // Version 1, an 8-word header, one plane: the monochrome images we read.
    if (common::getBE16(h) != 1 || common::getBE16(h + 2) != 8)
        return unreadable(Reason::CorruptData);
    if (common::getBE16(h + 4) != 1) return unreadable(Reason::UnsupportedVariant);
    const size_t patternLength = common::getBE16(h + 6);
    const uint32_t pixelWidth = common::getBE16(h + 8), pixelHeight = common::getBE16(h + 10);
    const uint32_t width = common::getBE16(h + 12), height = common::getBE16(h + 14);

    p.pictureType = document::PictureType::BlackWhite;
    if (auto d = describeFilePicture(p.descriptor, p.pictureType, width, height); !d.isDone())
        return d;
    if (!common::fillable(limits, uint64_t{width} * height, height,
                          mostRows(file.size() - kHeaderSize, (width + 7) / 8)))
        return dataTooShort();
    p.descriptor.compression = 1;
    if (auto a = allocateFilePicture(p); !a.isDone()) return a;
    std::memset(p.pixels.data(), 0xFF, p.descriptor.imageBytes);

    int32_t xPpm = pixelsPerMetre(pixelWidth), yPpm = pixelsPerMetre(pixelHeight);
    if (xPpm == 0 || yPpm == 0) xPpm = yPpm = document::kDefaultPixelsPerMetre;
    document::fillHeader(p, xPpm, yPpm);
    document::BitmapHeader bh = document::readBitmapHeader(p.bitmapInfo);
    bh.coloursImportant = 2;
    document::writeBitmapHeader(p.bitmapInfo, bh);
    document::fillDefaultPalette(p);

    common::ProgressScope scope(progress, msg::kProgressOpenPicture);
    LineDecoder lines(file.subspan(kHeaderSize), patternLength);
    std::vector<uint8_t> line((width + 7) / 8);
    uint32_t y = 0;
    while (y < height && !lines.atEnd()) {
        scope.poll(static_cast<int>((uint64_t{y} + 1) * 100 / height));
        bool partial = false;
        const uint32_t repeat = lines.decode(line, partial);
        for (uint32_t i = 0; i < repeat && y < height; ++i, ++y) {
            uint8_t* row = p.pictureRow(y);
            for (size_t x = 0; x < line.size(); ++x) row[x] = static_cast<uint8_t>(~line[x]);
        }
        if (partial) break;
    }
    return common::Outcome::done();
}

}  // namespace

common::Outcome readGemPicture(std::span<const uint8_t> file, PictureFile& out,
                               common::Progress& progress) {
    return decodeInto(out,
                      [&](document::Picture& p) { return decode(file, out.limits, p, progress); });
}

}  // namespace vistarel::formats
