// What the simulated camera sees: a moving test scene (colour bars over a grey ramp, and a disc
// that moves from frame to frame so that live video visibly moves), or frames from binary
// PGM/PPM files. A grab writes the visible area (768 x 512, or 640 x 480 at 60 Hz) as the
// decoder would: luminance in the high byte, U on even and V on odd pixels in the low byte.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "../file_read.h"
#include "norgrab/sim_board.h"

namespace norgrab {

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// Eight bars from grey-white to black, in falling order of luminance; 191 is about 75 percent of
// full scale.
constexpr Rgb kBars[8] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                          {191, 0, 191},   {191, 0, 0},   {0, 0, 191},   {0, 0, 0}};

// Binary PGM (P5) or PPM (P6), maxval 1 ... 65535; any other input is refused.
class PnmImage {
public:
    // A frame file larger than this is not a frame the board could show.
    static constexpr size_t kMaxFile = size_t{64} << 20;

    // Reading stops once the limit is passed, so a huge file costs at most one chunk beyond
    // kMaxFile in memory before it is refused.
    bool load(const std::string& path) {
        std::FILE* f = openRegularFile(path.c_str());
        if (!f) return false;
        bytes_.clear();
        uint8_t chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && bytes_.size() <= kMaxFile)
            bytes_.insert(bytes_.end(), chunk, chunk + n);
        std::fclose(f);
        return bytes_.size() <= kMaxFile && parse();
    }
    bool fromBytes(std::vector<uint8_t> bytes) {
        bytes_ = std::move(bytes);
        return bytes_.size() <= kMaxFile && parse();
    }
    int width() const { return width_; }
    int height() const { return height_; }
    // Coordinates are not checked: x and y must lie inside the image, and load or fromBytes must
    // have succeeded, because data_ is null before that.
    Rgb pixel(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width_ + x) * channels_;
        if (channels_ == 1) {
            const uint8_t v = sample(i);
            return {v, v, v};
        }
        return {sample(i), sample(i + 1), sample(i + 2)};
    }

private:
    // Wide samples are stored high byte first. The value is capped at maxval and scaled to 0 ...
    // 255: with maxval 1023 the bytes 02 00 give 512, and 512 * 255 / 1023 is 127.
    uint8_t sample(size_t i) const {
        unsigned v = wide_ ? (data_[2 * i] << 8 | data_[2 * i + 1]) : data_[i];
        return static_cast<uint8_t>(std::min(v, maxval_) * 255u / maxval_);
    }
    // Skips blanks and comments that run from '#' to the end of the line. Returns false when the
    // data ends before another character is found.
    bool skipSpace() {
        while (pos_ < bytes_.size()) {
            const uint8_t c = bytes_[pos_];
            if (c == '#') {
                while (pos_ < bytes_.size() && bytes_[pos_] != '\n') ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++pos_;
            } else {
                return true;
            }
        }
        return false;
    }
    bool number(unsigned& out, unsigned max) {
        if (!skipSpace()) return false;
        unsigned v = 0;
        size_t digits = 0;
        while (pos_ < bytes_.size() && bytes_[pos_] >= '0' && bytes_[pos_] <= '9') {
            v = v * 10 + (bytes_[pos_++] - '0');
            // Testing after each digit keeps v at or below max before the next multiplication, so
            // a long run of digits cannot overflow.
            if (v > max) return false;
            ++digits;
        }
        out = v;
        return digits > 0;
    }
    bool parse() {
        pos_ = 2;
        if (bytes_.size() < 2 || bytes_[0] != 'P' || (bytes_[1] != '5' && bytes_[1] != '6'))
            return false;
        channels_ = bytes_[1] == '6' ? 3 : 1;
        unsigned w, h, maxval;
        if (!number(w, 16384) || !number(h, 16384) || !number(maxval, 65535)) return false;
        // Requiring a byte at pos_ keeps the increment below within the data, so the later size
        // subtraction cannot wrap.
        if (w == 0 || h == 0 || maxval == 0 || pos_ >= bytes_.size()) return false;
        ++pos_;  // the single blank before the samples
        wide_ = maxval > 255;
        // With both sides limited to 16384, three channels and two bytes, the product is at most
        // 1610612736 and fits even a 32-bit size_t.
        const size_t need = size_t{w} * h * channels_ * (wide_ ? 2 : 1);
        if (bytes_.size() - pos_ < need) return false;
        width_ = static_cast<int>(w);
        height_ = static_cast<int>(h);
        maxval_ = maxval;
        // Points into bytes_, so that vector must not change while pixels are read. A copied
        // PnmImage would still point at the buffer of the original.
        data_ = bytes_.data() + pos_;
        return true;
    }

    std::vector<uint8_t> bytes_;
    size_t pos_ = 0;
    const uint8_t* data_ = nullptr;
    int width_ = 0, height_ = 0, channels_ = 1;
    unsigned maxval_ = 255;
    bool wide_ = false;
};

// The weights add up to 256, so white (255, 255, 255) gives exactly 255 and the result needs no
// clamping.
inline int luma(const Rgb& c) { return (77 * c.r + 150 * c.g + 29 * c.b + 128) >> 8; }
inline int clampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace

bool decodeSimFrame(std::vector<uint8_t> bytes, int& width, int& height,
                    std::vector<uint8_t>& rgb) {
    PnmImage image;
    // On failure width, height and rgb keep their old contents.
    if (!image.fromBytes(std::move(bytes))) return false;
    width = image.width();
    height = image.height();
    rgb.resize(3 * static_cast<size_t>(width) * static_cast<size_t>(height));
    size_t at = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, at += 3) {
            const Rgb c = image.pixel(x, y);
            rgb[at] = c.r, rgb[at + 1] = c.g, rgb[at + 2] = c.b;
        }
    return true;
}

// The inverse of the driver's colour conversion: U = 128 + 0.578 (B - Y), V = 128 + 0.729 (R - Y),
// each shared by the two pixels of a pair.
void SimBoard::storeRgbRow(int y, const uint8_t* rgb, int width, bool grey) {
    uint16_t* row = &memory_[static_cast<size_t>(y) * kWidth];
    // Works in whole pairs; with an odd width the last pixel would not be written.
    for (int x = 0; x + 1 < width; x += 2) {
        const Rgb a{rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2]};
        const Rgb b{rgb[3 * x + 3], rgb[3 * x + 4], rgb[3 * x + 5]};
        const int ya = luma(a), yb = luma(b);
        int u = 128, v = 128;
        if (!grey) {
            // The sum covers two pixels, so 148 / 512 is half of 0.578 and 187 / 512 half of
            // 0.729. For two red pixels (191, 0, 0) the luminance is 57, U is 128 - 32 = 96 and V
            // is 128 + 97 = 225, stored as 0x3960 and 0x39E1.
            u = clampByte(128 + (((a.b - ya) + (b.b - yb)) * 148) / 512);
            v = clampByte(128 + (((a.r - ya) + (b.r - yb)) * 187) / 512);
        }
        row[x] = static_cast<uint16_t>(ya << 8 | u);
        row[x + 1] = static_cast<uint16_t>(yb << 8 | v);
    }
}

void SimBoard::renderScene(int width, int height, bool grey, int input) {
    std::vector<uint8_t> bars(3 * static_cast<size_t>(width)), ramp(bars.size()), line;
    for (int x = 0; x < width; ++x) {
        // At width 768 each bar is 96 pixels wide: x = 100 gives 800 / 768 = 1, the yellow bar.
        const Rgb c = kBars[x * 8 / width];
        bars[3 * x] = c.r, bars[3 * x + 1] = c.g, bars[3 * x + 2] = c.b;
        const auto g = static_cast<uint8_t>(x * 255 / (width - 1));
        ramp[3 * x] = ramp[3 * x + 1] = ramp[3 * x + 2] = g;
    }
    // The disc bounces between the edges; the second input's disc runs the other way.
    constexpr int r = 48;
    // A triangle wave from 0 up to span and back. At width 768 the span is 672: frame 30 gives t =
    // 720, which folds to 1344 - 720 = 624, so the centre is at 672 and the disc stays inside the
    // picture.
    auto bounce = [](int t, int span) {
        const int p = t % (2 * span);
        return p < span ? p : 2 * span - p;
    };
    const int f = static_cast<int>(frames_);
    int cx = r + bounce(f * 24, width - 2 * r);
    if (input == 1) cx = width - cx;
    const int cy = r + bounce(f * 10, height - 2 * r);
    const Rgb disc = input == 1 ? Rgb{255, 255, 255} : Rgb{255, 128, 0};
    for (int y = 0; y < height; ++y) {
        // The line is copied afresh for every row, which removes the disc pixels of the row
        // before.
        line = y < height * 2 / 3 ? bars : ramp;
        const int dy = y - cy;
        if (dy > -r && dy < r) {
            const int half = static_cast<int>(std::sqrt(static_cast<double>(r * r - dy * dy)));
            for (int x = std::max(0, cx - half); x < std::min(width, cx + half); ++x)
                line[3 * x] = disc.r, line[3 * x + 1] = disc.g, line[3 * x + 2] = disc.b;
        }
        storeRgbRow(y, line.data(), width, grey);
    }
}

// Takes the files in turn and reads one anew for each grab. files_ must not be empty, or the
// modulo divides by zero. A file that fails to load returns false before memory is touched, so
// captureFrame can draw the scene instead. Larger images are cropped to their top left part,
// smaller ones padded with black.
bool SimBoard::renderFile(int width, int height, bool grey) {
    PnmImage image;
    if (!image.load(files_[frames_ % files_.size()])) return false;
    std::vector<uint8_t> line(3 * static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        std::fill(line.begin(), line.end(), uint8_t{0});
        if (y < image.height()) {
            for (int x = 0; x < std::min(width, image.width()); ++x) {
                const Rgb c = image.pixel(x, y);
                line[3 * x] = c.r, line[3 * x + 1] = c.g, line[3 * x + 2] = c.b;
            }
        }
        storeRgbRow(y, line.data(), width, grey);
    }
    return true;
}

void SimBoard::captureFrame() {
    // The size follows the control port, not the decoder's registers, so the driver has to keep
    // the two in step. Memory outside that size is left as it was.
    const bool sixty = (control_ & 2) != 0;
    const int width = sixty ? 640 : 768, height = sixty ? 480 : 512;
    const bool grey = decoder_.monochrome();
    const int input = decoder_.input();
    // Decoder inputs count from 0 here, so 2 is the driver's input 3.
    if (input >= 2) {
        // No signal: black.
        for (int y = 0; y < height; ++y)
            std::fill_n(&memory_[static_cast<size_t>(y) * kWidth], width, uint16_t{0x0080});
    } else if (files_.empty() || !renderFile(width, height, grey)) {
        renderScene(width, height, grey, input);
    }
    // Counted after black and failed frames too, so an unreadable file holds up the sequence for
    // one grab only.
    ++frames_;
}

}  // namespace norgrab
