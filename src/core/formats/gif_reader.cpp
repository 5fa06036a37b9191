// GIF reader: skips extensions, decodes the first image's LZW data (variable code width,
// no early change), puts interlaced rows back in order and ignores the image position.
//
// The code reader keeps a bit accumulator fed one byte at a time from the data sub-blocks,
// so sub-blocks of any size, even of one byte, split codes correctly. Data that ends early
// (a zero-length block, the end of the file, an end code, or a code that refers to a string
// not yet defined) leaves the remaining pixels at index 0, unless the picture is large and the
// data could not fill it however it were coded (see common::ReadLimits).
#include "core/formats/gif_reader.h"

#include <array>
#include <memory>
#include <new>

#include "core/common/bytes.h"
#include "core/common/messages.h"

namespace vistarel::formats {

namespace {

constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeWidth = 12;

// The image data: its sub-blocks read as one byte stream.
class SubBlocks {
public:
    explicit SubBlocks(common::ByteReader& r) : r_(r) {}
    bool next(uint8_t& b) {
        while (left_ == 0) {
            if (ended_ || !r_.has(1)) return end();
            left_ = r_.u8();
            if (left_ == 0) return end();
        }
        if (!r_.has(1)) return end();
        b = r_.u8();
        --left_;
        return true;
    }

private:
    bool end() {
        ended_ = true;
        return false;
    }
    common::ByteReader& r_;
    size_t left_ = 0;
    bool ended_ = false;
};

class CodeReader {
public:
    explicit CodeReader(SubBlocks& s) : s_(s) {}
    // Least significant bit first; -1 when the data ends.
    int read(int width) {
        while (bits_ < width) {
            uint8_t b;
            if (!s_.next(b)) return -1;
            acc_ |= uint32_t{b} << bits_;
            bits_ += 8;
        }
        const int code = static_cast<int>(acc_ & ((1u << width) - 1));
        acc_ >>= width;
        bits_ -= width;
        return code;
    }

private:
    SubBlocks& s_;
    uint32_t acc_ = 0;
    int bits_ = 0;
};

class LzwDecoder {
public:
    LzwDecoder(CodeReader& codes, int minimumCodeSize)
        : codes_(codes), clear_(1 << minimumCodeSize), end_(clear_ + 1) {
        // Zeroed tables: a corrupt stream can never walk into undefined entries.
        prefix_.fill(0);
        suffix_.fill(0);
        reset(minimumCodeSize);
    }

    // Next pixel value, or -1 once the data has ended.
    int next() {
        if (sp_ > 0) return stack_[--sp_];
        if (ended_) return -1;
        int c;
        for (;;) {
            c = codes_.read(width_);
            if (c < 0 || c == end_) return finish();
            if (c == clear_) {
                reset(minimum_);
                continue;
            }
            if (previous_ < 0) {
                // First code after a clear: must be a literal.
                if (c > clear_) return finish();
                previous_ = c;
                firstByte_ = static_cast<uint8_t>(c);
                return firstByte_;
            }
            break;
        }
        // A code beyond the next free one names no string: the data is corrupt, stop here.
        if (c > nextFree_) return finish();
        int code = c;
        if (c == nextFree_) {
            stack_[sp_++] = firstByte_;
            code = previous_;
        }
        while (code >= clear_) {
            if (sp_ >= kMaxCodes) return finish();
            stack_[sp_++] = suffix_[code];
            code = prefix_[code];
        }
        const auto first = static_cast<uint8_t>(code);
        if (nextFree_ < kMaxCodes) {
            prefix_[nextFree_] = static_cast<uint16_t>(previous_);
            suffix_[nextFree_] = first;
            ++nextFree_;
            if (nextFree_ == limit_ && width_ < kMaxCodeWidth) {
                ++width_;
                limit_ *= 2;
            }
        }
        previous_ = c;
        firstByte_ = first;
        return first;
    }

private:
    void reset(int minimumCodeSize) {
        minimum_ = minimumCodeSize;
        width_ = minimumCodeSize + 1;
        limit_ = 2 * clear_;
        nextFree_ = clear_ + 2;
        previous_ = -1;
    }
    int finish() {
        ended_ = true;
        sp_ = 0;
        return -1;
    }

    CodeReader& codes_;
    const int clear_, end_;
    int minimum_ = 0, width_ = 0, limit_ = 0, nextFree_ = 0, previous_ = -1;
    uint8_t firstByte_ = 0;
    bool ended_ = false;
    std::array<uint16_t, kMaxCodes> prefix_;
    std::array<uint8_t, kMaxCodes> suffix_;
    std::array<uint8_t, kMaxCodes + 1> stack_{};
    int sp_ = 0;
};

struct ColourTable {
    std::array<uint8_t, 768> rgb{};
    int entries = 0;  // 0: the file had none
};

bool readColourTable(common::ByteReader& r, uint8_t flags, ColourTable& t) {
    if (!(flags & 0x80)) return true;
    t.entries = 2 << (flags & 7);
    return r.bytes(t.rgb.data(), 3 * static_cast<size_t>(t.entries));
}

// Skips data sub-blocks up to the zero-length one; false at the end of the file.
bool skipSubBlocks(common::ByteReader& r) {
    for (;;) {
        if (!r.has(1)) return false;
        const uint8_t n = r.u8();
        if (n == 0) return true;
        if (!r.skip(n)) return false;
    }
}

// Finds the first image separator: Reason::None there, CorruptData at the trailer (a file
// without an image), Truncated at the end of the file.
common::Reason findImage(common::ByteReader& r) {
    while (r.has(1)) {
        const uint8_t b = r.u8();
        if (b == ';') return common::Reason::CorruptData;
        if (b == ',') return common::Reason::None;
        if (b == '!') {
            if (!r.has(1)) return common::Reason::Truncated;
            r.u8();  // label
            if (!skipSubBlocks(r)) return common::Reason::Truncated;
        }
        // Anything else is stray and skipped.
    }
    return common::Reason::Truncated;
}

void fillPalette(document::Picture& p, const ColourTable& t, int minimumCodeSize) {
    if (t.entries > 0) {
        for (int i = 0; i < t.entries; ++i)
            p.setPaletteEntry(i, t.rgb[3 * i], t.rgb[3 * i + 1], t.rgb[3 * i + 2]);
        return;
    }
    // No colour table at all: a grey ramp over the values the code size allows.
    const int n = minimumCodeSize >= 8 ? 256 : 1 << minimumCodeSize;
    for (int i = 0; i < n; ++i) {
        const auto v = static_cast<uint8_t>(i * 255 / (n - 1));
        p.setPaletteEntry(i, v, v, v);
    }
}

// The most pixels `dataBytes` of image data can yield. Codes are at least minimumCodeSize + 1
// bits wide, and the i-th code of the stream stands for at most i bytes (each string is an
// earlier one and a byte longer), never more than the table holds.
uint64_t mostPixels(uint64_t dataBytes, int minimumCodeSize) {
    const uint64_t codes = dataBytes * 8 / static_cast<uint64_t>(minimumCodeSize + 1);
    constexpr uint64_t kLongest = kMaxCodes + 1;
    if (codes <= kLongest) return codes * (codes + 1) / 2;
    return kLongest * (kLongest + 1) / 2 + (codes - kLongest) * kLongest;
}

void decodeRow(LzwDecoder& lzw, uint8_t* row, uint32_t width) {
    for (uint32_t x = 0; x < width; ++x) {
        const int v = lzw.next();
        if (v < 0) return;
        row[x] = static_cast<uint8_t>(v);
    }
}

common::Outcome decode(std::span<const uint8_t> file, const common::ReadLimits& limits,
                       const common::ReleaseHint& release, document::Picture& p,
                       common::Progress& progress) {
    using common::Reason;
    common::ByteReader r(file);
    uint8_t sig[6];
    if (!r.bytes(sig, 6)) return unreadable(Reason::Truncated);
    if (sig[0] != 'G' || sig[1] != 'I' || sig[2] != 'F') return unreadable(Reason::CorruptData);
    uint8_t screen[7];
    if (!r.bytes(screen, 7)) return unreadable(Reason::Truncated);
    ColourTable table;
    if (!readColourTable(r, screen[4], table)) return unreadable(Reason::Truncated);
    if (const Reason found = findImage(r); found != Reason::None) return unreadable(found);

    uint8_t image[9];
    if (!r.bytes(image, 9)) return unreadable(Reason::Truncated);
    const uint32_t width = common::getLE16(image + 4);
    const uint32_t height = common::getLE16(image + 6);
    const uint8_t flags = image[8];
    const bool interlaced = flags & 0x40;
    if (flags & 0x80) {
        table = ColourTable{};
        if (!readColourTable(r, flags, table)) return unreadable(Reason::Truncated);
    }
    if (!r.has(1)) return unreadable(Reason::Truncated);
    const int minimumCodeSize = r.u8();
    if (minimumCodeSize < 2 || minimumCodeSize > 11) return unreadable(Reason::CorruptData);

    p.pictureType = document::PictureType::Palette;
    if (auto d = describeFilePicture(p.descriptor, p.pictureType, width, height); !d.isDone())
        return d;
    const uint64_t pixels = uint64_t{width} * height;
    if (!common::fillable(limits, pixels, pixels, mostPixels(r.remaining(), minimumCodeSize)))
        return dataTooShort();
    p.descriptor.compression = 1;
    if (auto a = allocateFilePicture(p); !a.isDone()) return a;
    fillPalette(p, table, minimumCodeSize);

    common::ProgressScope scope(progress, msg::kProgressOpenGif);
    SubBlocks blocks(r);
    CodeReader codes(blocks);
    auto lzw = std::make_unique<LzwDecoder>(codes, minimumCodeSize);
    if (!interlaced) {
        for (uint32_t y = 0; y < height; ++y) {
            scope.poll(static_cast<int>((uint64_t{y} + 1) * 100 / height));
            decodeRow(*lzw, p.pictureRow(y), width);
            release(file.data() + r.pos());
        }
    } else {
        static constexpr struct {
            uint32_t start, step;
            int percent;
        } kPasses[] = {{0, 8, 0}, {4, 8, 25}, {2, 4, 50}, {1, 2, 75}};
        for (const auto& pass : kPasses) {
            if (pass.percent) scope.poll(pass.percent);
            for (uint32_t y = pass.start; y < height; y += pass.step) {
                decodeRow(*lzw, p.pictureRow(y), width);
                release(file.data() + r.pos());
            }
        }
    }
    document::fillHeader(p, document::kDefaultPixelsPerMetre, document::kDefaultPixelsPerMetre);
    return common::Outcome::done();
}

}  // namespace

common::Outcome readGifPicture(std::span<const uint8_t> file, PictureFile& out,
                               common::Progress& progress) {
    return decodeInto(out, [&](document::Picture& p) {
        return decode(file, out.limits, out.release, p, progress);
    });
}

}  // namespace vistarel::formats
