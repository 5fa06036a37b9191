// Shared pieces of the format tests: temp dirs, referee tools, netpbm files, and the
// picture seen as plain RGB so readers of different types can be compared pixel by pixel.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/common/progress.h"
#include "core/document/picture.h"
#include "core/formats/registry.h"

namespace fmt_test {

using vistarel::common::Outcome;
using vistarel::common::Reason;
using vistarel::document::Picture;
using vistarel::document::PictureType;

// Row y starts at byte y * width * 3 with no padding between rows, so rgb must hold exactly width
// * height * 3 bytes. Equality compares the size as well as the samples, so a 2 x 3 and a 3 x 2
// picture with the same bytes differ.
struct Rgb {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;  // top row first, R G B
    bool operator==(const Rgb&) const = default;
    // No bounds check: x and y must lie inside the picture.
    const uint8_t* at(uint32_t x, uint32_t y) const { return &rgb[(size_t{y} * width + x) * 3]; }
};

// The directory lives as long as the object and is removed with everything in it. Test ok() before
// the first file(): with an empty path_, file("a") would name "/a" in the root directory.
class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vistarel-fmt-XXXXXX";
        // mkdtemp overwrites the X characters in place and needs a terminated, writable buffer,
        // hence the copy with its own '\0'. On failure path_ stays empty, which ok() reports and
        // the destructor takes as nothing to remove.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data())) path_ = buf.data();
    }
    ~TempDir() {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    bool ok() const { return !path_.empty(); }

private:
    std::string path_;
};

// A file that cannot be opened comes back as an empty vector, the same as an empty file.
inline std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
}

// Referee tools are called by absolute path; a missing one fails the test.
inline bool haveTool(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }
// A macro rather than a function because ASSERT_TRUE returns from the function it stands in: here
// it must leave the test body itself.
#define REQUIRE_TOOL(path) ASSERT_TRUE(fmt_test::haveTool(path)) << "referee missing: " << (path)

// The command goes through the shell, so redirections work. The result is the exit status, or -1
// when the command did not end by exiting, for instance when a signal killed it.
inline int run(const std::string& command) {
    const int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Binary netpbm (P4, P5, P6) into RGB; comments allowed in the header.
inline bool parsePnm(const std::vector<uint8_t>& d, Rgb& out) {
    size_t pos = 0;
    // Steps over white space and whole comment lines in any mixture, so the next byte is a token
    // or the end of the data.
    auto skip = [&] {
        while (pos < d.size()) {
            if (d[pos] == '#') {
                while (pos < d.size() && d[pos] != '\n') ++pos;
            } else if (std::isspace(d[pos])) {
                ++pos;
            } else {
                break;
            }
        }
    };
    // False when no digit stands at the position, which also covers the end of the data.
    auto number = [&](long& v) {
        skip();
        v = 0;
        size_t start = pos;
        while (pos < d.size() && std::isdigit(d[pos])) v = v * 10 + (d[pos++] - '0');
        return pos > start;
    };
    if (d.size() < 3 || d[0] != 'P') return false;
    const char kind = static_cast<char>(d[1]);
    pos = 2;
    // P4 has no maxval field, so the preset 1 carries it through the check below; P5 and P6 must
    // supply theirs.
    long w, h, maxval = 1;
    if (!number(w) || !number(h)) return false;
    if (kind != '4' && !number(maxval)) return false;
    if (maxval != 1 && maxval != 255) return false;
    // Exactly one white-space byte parts the header from the samples. Calling skip() here would
    // also swallow samples that happen to equal a space, a newline or '#'.
    ++pos;
    out.width = static_cast<uint32_t>(w);
    out.height = static_cast<uint32_t>(h);
    out.rgb.assign(size_t(w) * h * 3, 0);
    for (long y = 0; y < h; ++y) {
        for (long x = 0; x < w; ++x) {
            uint8_t r, g, b;
            if (kind == '4') {
                // Rows are padded to whole bytes and the leftmost pixel is the top bit. With w =
                // 12 a row takes 2 bytes, and x = 9 is bit 6 of the second one. A set bit means
                // black.
                const size_t at = pos + y * ((w + 7) / 8) + x / 8;
                if (at >= d.size()) return false;
                r = g = b = ((d[at] >> (7 - x % 8)) & 1) ? 0 : 255;
            } else if (kind == '5') {
                const size_t at = pos + y * w + x;
                if (at >= d.size()) return false;
                r = g = b = d[at];
            } else if (kind == '6') {
                const size_t at = pos + (y * w + x) * 3;
                // The last of the three samples is the one tested, so a file ending inside a pixel
                // is refused. Bytes after the last row are ignored.
                if (at + 2 >= d.size()) return false;
                r = d[at], g = d[at + 1], b = d[at + 2];
            } else {
                return false;
            }
            uint8_t* o = &out.rgb[(size_t(y) * w + x) * 3];
            o[0] = r, o[1] = g, o[2] = b;
        }
    }
    return true;
}

// EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value. After
// a failure the caller still gets whatever was parsed, so its own comparison may fail as well.
inline Rgb readPnmFile(const std::string& path) {
    Rgb r;
    EXPECT_TRUE(parsePnm(readFile(path), r)) << path;
    return r;
}

inline std::vector<uint8_t> ppmBytes(const Rgb& img) {
    std::string head =
        "P6\n" + std::to_string(img.width) + " " + std::to_string(img.height) + "\n255\n";
    std::vector<uint8_t> out(head.begin(), head.end());
    out.insert(out.end(), img.rgb.begin(), img.rgb.end());
    return out;
}

// Takes the red sample of each pixel alone, so the image should already be grey, as greyOf makes
// it.
inline std::vector<uint8_t> pgmBytes(const Rgb& img) {
    std::string head =
        "P5\n" + std::to_string(img.width) + " " + std::to_string(img.height) + "\n255\n";
    std::vector<uint8_t> out(head.begin(), head.end());
    for (size_t i = 0; i < img.rgb.size(); i += 3) out.push_back(img.rgb[i]);
    return out;
}

// 1 bit: black where the red sample is below 128.
inline std::vector<uint8_t> pbmBytes(const Rgb& img) {
    std::string head = "P4\n" + std::to_string(img.width) + " " + std::to_string(img.height) + "\n";
    std::vector<uint8_t> out(head.begin(), head.end());
    const size_t rowBytes = (img.width + 7) / 8;
    for (uint32_t y = 0; y < img.height; ++y) {
        // The row starts as all zero bits, which is white in P4, so only black pixels need setting
        // and the padding bits at the end stay 0.
        std::vector<uint8_t> row(rowBytes, 0);
        for (uint32_t x = 0; x < img.width; ++x)
            if (img.at(x, y)[0] < 128) row[x / 8] |= 0x80 >> (x % 8);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// The picture as RGB through its type's meaning (palette, grey, black-and-white bits).
inline Rgb pictureRgb(const Picture& p) {
    Rgb out;
    out.width = p.width();
    out.height = p.height();
    out.rgb.resize(size_t(out.width) * out.height * 3);
    for (uint32_t y = 0; y < out.height; ++y) {
        const uint8_t* row = p.pictureRow(y);
        for (uint32_t x = 0; x < out.width; ++x) {
            uint8_t* o = &out.rgb[(size_t(y) * out.width + x) * 3];
            switch (p.pictureType) {
                case PictureType::BlackWhite:
                    // The opposite sense to P4: here a set bit is white.
                    o[0] = o[1] = o[2] = ((row[x / 8] >> (7 - x % 8)) & 1) ? 255 : 0;
                    break;
                case PictureType::Grey:
                    o[0] = o[1] = o[2] = row[x];
                    break;
                case PictureType::Palette: {
                    // The pixel byte is an index; the comparison is on the colour it leads to, so
                    // two palettes in different order can still give equal pictures.
                    const auto e = p.paletteEntry(row[x]);
                    o[0] = e.red, o[1] = e.green, o[2] = e.blue;
                    break;
                }
                case PictureType::TrueColour:
                    // Pixels are stored blue, green, red, so the ends are swapped to give R G B.
                    o[0] = row[3 * x + 2], o[1] = row[3 * x + 1], o[2] = row[3 * x];
                    break;
            }
        }
    }
    return out;
}

// Test images. Colours: at most `colours` distinct values (2, 16, 256 or 0 = full colour).
inline Rgb pattern(uint32_t w, uint32_t h, int colours, uint32_t seed = 1) {
    Rgb img;
    img.width = w;
    img.height = h;
    img.rgb.resize(size_t(w) * h * 3);
    // Everything follows from the arguments: the same size, colour count and seed give the same
    // image on each run. The unsigned arithmetic wraps on purpose.
    uint32_t s = seed * 2654435761u + 12345;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            s = s * 1103515245u + 12345u;
            // Bits 16 to 23 are used because the low bits of such a generator repeat after short
            // periods.
            const uint32_t noise = (s >> 16) & 0xFF;
            uint8_t* o = &img.rgb[(size_t(y) * w + x) * 3];
            // Smooth parts give runs, noisy parts give literals.
            const uint32_t v = ((x / 3 + y / 2) & 1) ? noise : (x * 7 + y * 13) & 0xFF;
            if (colours == 2) {
                o[0] = o[1] = o[2] = (v & 0x80) ? 255 : 0;
            } else if (colours == 16) {
                // Red and green take four levels each from bits 0-1 and 2-3 of v, and blue depends
                // on bit 0 alone, so there are at most 4 x 4 = 16 colours. For v = 14 the pixel is
                // 170, 255, 255.
                o[0] = static_cast<uint8_t>((v & 3) * 85);
                o[1] = static_cast<uint8_t>(((v >> 2) & 3) * 85);
                o[2] = (v & 1) ? 0 : 255;
            } else if (colours == 256) {
                // Three bits for red, three for green and two for blue: 8 x 8 x 4 = 256 colours at
                // most, few enough for a palette picture without loss.
                o[0] = static_cast<uint8_t>((v & 7) * 36);
                o[1] = static_cast<uint8_t>(((v >> 3) & 7) * 36);
                o[2] = static_cast<uint8_t>(((v >> 6) & 3) * 85);
            } else {
                o[0] = static_cast<uint8_t>(v);
                o[1] = static_cast<uint8_t>(noise ^ (x * 3));
                o[2] = static_cast<uint8_t>(y * 5 + x);
            }
        }
    return img;
}

// Copies red over green and blue, the same sample pgmBytes writes, so a grey file made from an
// image can be compared with greyOf of it.
inline Rgb greyOf(const Rgb& img) {
    Rgb g = img;
    for (size_t i = 0; i < g.rgb.size(); i += 3) g.rgb[i + 1] = g.rgb[i + 2] = g.rgb[i];
    return g;
}

// Runs a reader on bytes; the picture, or why not.
inline vistarel::common::Outcome readWith(vistarel::formats::PictureReader reader,
                                          std::span<const uint8_t> bytes,
                                          vistarel::formats::PictureFile& out) {
    // A new Progress for each call, so no state passes from one read to the next.
    vistarel::common::Progress progress;
    return reader(bytes, out, progress);
}

// What a reader answers for a file it cannot read: the reason, with the program's text.
inline vistarel::common::Outcome unreadable(vistarel::common::Reason reason) {
    return vistarel::formats::unreadable(reason);
}

// The extension is given with its dot, as in ".GIF". Check the result for null before calling it.
inline vistarel::formats::PictureReader readerFor(const char* ext) {
    return vistarel::formats::findReader(ext);
}

// Every prefix of a file: no crash, no hang, whatever the answer.
inline void readEveryPrefix(vistarel::formats::PictureReader reader,
                            const std::vector<uint8_t>& file, size_t step = 1) {
    // Starts with the empty file and stops short of the complete one. A step above 1 skips lengths
    // to save time on large files.
    for (size_t n = 0; n < file.size(); n += step) {
        // A copy of exactly n bytes, so a memory checker can notice a reader that goes past the
        // end; a view into the full file would hide that.
        std::vector<uint8_t> cut(file.begin(), file.begin() + n);
        vistarel::formats::PictureFile out;
        if (readWith(reader, cut, out).isDone())
            EXPECT_TRUE(out.picture.hasPicture);
        else
            EXPECT_FALSE(out.picture.hasPicture);
    }
}

inline std::string dataPath(const std::string& rel) {
    return std::string(VISTAREL_TEST_DATA) + "/" + rel;
}

}  // namespace fmt_test
