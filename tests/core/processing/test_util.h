// Small pictures, masks and a scripted progress window for the processing tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/common/progress.h"
#include "core/document/picture.h"

namespace vistarel::processing::test {

using document::Picture;
using document::PictureType;

inline int bytesPerPixel(PictureType t) { return t == PictureType::TrueColour ? 3 : 1; }

// A picture of the type and size filled with random bytes (random padding too, so that
// operations that must leave padding alone are seen to).
inline Picture randomPicture(PictureType t, uint32_t w, uint32_t h, uint32_t seed) {
    Picture p;
    EXPECT_TRUE(document::newPicture(p, t, w, h));
    std::mt19937 rng(seed);
    for (size_t i = 0; i < p.imageBytes(); ++i) p.pixels[i] = static_cast<uint8_t>(rng());
    if (t == PictureType::Palette)
        for (int i = 0; i < 256; ++i)
            p.setPaletteEntry(i, static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                              static_cast<uint8_t>(rng()));
    return p;
}

// Byte k of pixel (x, y), y from the top.
inline uint8_t& at(Picture& p, size_t x, size_t y, int k = 0) {
    return p.pictureRow(y)[x * bytesPerPixel(p.pictureType) + k];
}
inline bool bwAt(const Picture& p, size_t x, size_t y) {
    return (p.pictureRow(y)[x >> 3] >> (7 - (x & 7))) & 1;
}
inline void setBw(Picture& p, size_t x, size_t y, bool white) {
    uint8_t& b = p.pictureRow(y)[x >> 3];
    const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
    b = white ? (b | bit) : (b & ~bit);
}

inline void setMaskBit(Picture& p, size_t x, size_t y, bool inside = true) {
    p.maskState = 1;
    uint8_t& b = p.maskRow(y)[x >> 3];
    const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
    b = inside ? (b | bit) : (b & ~bit);
}
inline void randomMask(Picture& p, uint32_t seed) {
    std::mt19937 rng(seed);
    for (size_t y = 0; y < p.height(); ++y)
        for (size_t x = 0; x < p.width(); ++x) setMaskBit(p, x, y, rng() & 1);
}

// The pixel bytes of every row without padding (1-bit rows: the whole bytes with the
// padding bits cleared).
inline std::vector<uint8_t> pixelBytes(const Picture& p) {
    std::vector<uint8_t> out;
    const size_t w = p.width();
    const bool bw = p.pictureType == PictureType::BlackWhite;
    const size_t n = bw ? (w + 7) / 8 : w * bytesPerPixel(p.pictureType);
    for (size_t r = 0; r < p.height(); ++r) {
        const uint8_t* row = p.storageRow(r);
        out.insert(out.end(), row, row + n);
        if (bw && (w & 7)) out.back() &= static_cast<uint8_t>(0xFF << (8 - (w & 7)));
    }
    return out;
}

// A progress window whose keyboard shows Esc at the given look (1 = the first).
class ScriptedProgress : public common::ProgressBackend {
public:
    explicit ScriptedProgress(int escapeAtLook = 0) : escapeAt_(escapeAtLook) {}
    void show(std::string_view title) override { titles.emplace_back(title); }
    void repaint(int percent) override { percents.push_back(percent); }
    bool takeEscape() override { return ++looks == escapeAt_; }
    void hide() override { ++hides; }
    std::vector<std::string> titles;
    std::vector<int> percents;
    int looks = 0;
    int hides = 0;

private:
    int escapeAt_;
};

// A fresh temporary directory, removed at the end of the test.
class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vistarel-processing-XXXXXX").string();
        if (!mkdtemp(pattern.data())) ADD_FAILURE() << "no temp dir";
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Binary netpbm of a picture: PBM (1 = black there), PGM, or PPM (red first).
inline void writeNetpbm(const Picture& p, const std::string& path) {
    std::ofstream f(path, std::ios::binary);
    const size_t w = p.width(), h = p.height();
    const char* magic = p.pictureType == PictureType::BlackWhite   ? "P4"
                        : p.pictureType == PictureType::TrueColour ? "P6"
                                                                   : "P5";
    f << magic << "\n" << w << " " << h << "\n";
    if (p.pictureType != PictureType::BlackWhite) f << "255\n";
    for (size_t y = 0; y < h; ++y) {
        const uint8_t* row = p.pictureRow(y);
        if (p.pictureType == PictureType::BlackWhite) {
            for (size_t i = 0; i < (w + 7) / 8; ++i) f.put(static_cast<char>(~row[i]));
        } else if (p.pictureType == PictureType::TrueColour) {
            for (size_t x = 0; x < w; ++x)
                for (int k : {2, 1, 0}) f.put(static_cast<char>(row[3 * x + k]));
        } else {
            f.write(reinterpret_cast<const char*>(row), static_cast<std::streamsize>(w));
        }
    }
}

// Reads a binary netpbm file written by a referee into a picture of the matching type.
inline bool readNetpbm(const std::string& path, Picture& p) {
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    size_t w = 0, h = 0;
    int maxval = 1;
    f >> magic >> w >> h;
    if (magic != "P4") f >> maxval;
    f.get();
    if (!f || w == 0 || h == 0 || maxval != (magic == "P4" ? 1 : 255)) return false;
    const PictureType t = magic == "P4"   ? PictureType::BlackWhite
                          : magic == "P6" ? PictureType::TrueColour
                                          : PictureType::Grey;
    if (!document::newPicture(p, t, static_cast<uint32_t>(w), static_cast<uint32_t>(h)))
        return false;
    for (size_t y = 0; y < h; ++y) {
        uint8_t* row = p.pictureRow(y);
        if (t == PictureType::BlackWhite) {
            for (size_t i = 0; i < (w + 7) / 8; ++i) row[i] = static_cast<uint8_t>(~f.get());
        } else if (t == PictureType::TrueColour) {
            for (size_t x = 0; x < w; ++x)
                for (int k : {2, 1, 0}) row[3 * x + k] = static_cast<uint8_t>(f.get());
        } else {
            f.read(reinterpret_cast<char*>(row), static_cast<std::streamsize>(w));
        }
    }
    return static_cast<bool>(f);
}

// Runs a referee; a missing referee fails the test.
inline void runReferee(const std::string& program, const std::string& args) {
    ASSERT_TRUE(std::filesystem::exists(program)) << program << " is not installed";
    const std::string cmd = program + " " + args;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

}  // namespace vistarel::processing::test
