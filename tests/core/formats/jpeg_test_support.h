// Helpers of the JPEG tests: a scratch directory, the referee tools, netpbm files and
// photo-like test pictures.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/common/progress.h"
#include "core/document/picture.h"
#include "core/formats/jpeg_decoder.h"
#include "core/formats/registry.h"

namespace jpegtest {

// Absolute paths, so haveTool() can probe the same file that a command line will start; access()
// does no PATH search.
inline constexpr const char* kCjpeg = "/usr/bin/cjpeg";
inline constexpr const char* kDjpeg = "/usr/bin/djpeg";
inline constexpr const char* kMagick = "/usr/bin/convert";

// A file that cannot be opened gives an empty vector and no error. readPnm() then finds no magic
// and returns an empty raster.
inline std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Replaces an existing file. The stream closes on return, so a tool started next finds the bytes
// flushed.
inline void writeFile(const std::string& path, const std::vector<uint8_t>& data) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// A fresh directory per test, removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "vistarel-jpeg-XXXXXX").string();
        // mkdtemp() writes the chosen name over the XXXXXX, so it needs a writable buffer that
        // ends in a zero byte.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data())) dir_ = buf.data();
    }
    ~ScratchDir() {
        // With an error_code a failed removal is reported in ec instead of thrown; an exception
        // leaving a destructor would end the program.
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

private:
    // Empty when mkdtemp() failed; the destructor then removes nothing.
    std::string dir_;
};

// Runs a referee; returns its exit status, its standard error in *err when asked.
inline int run(const std::string& command, const ScratchDir& dir, std::string* err = nullptr) {
    // Each call in the same directory overwrites this file. The redirection is appended to the
    // command text, so in a pipeline it takes the standard error of the last command only.
    const std::string errPath = dir.path("stderr.txt");
    const int status = std::system((command + " 2>" + errPath).c_str());
    if (err) {
        const auto bytes = readFile(errPath);
        err->assign(bytes.begin(), bytes.end());
    }
    // std::system() returns a wait status, not the exit code: exit 1 usually arrives as 256. A
    // shell ended by a signal, or one that could not be started, gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool haveTool(const char* path) { return ::access(path, X_OK) == 0; }

// Top-down samples, 1 (grey) or 3 (R,G,B) per pixel.
struct Raster {
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> samples;
    // Pixels are interleaved, without row padding. In a raster 4 wide with 3 channels, at(2, 1, 1)
    // is sample (1 * 4 + 2) * 3 + 1 = 19. The coordinates are not checked.
    uint8_t at(int x, int y, int c) const {
        return samples[(size_t(y) * width + x) * channels + c];
    }
};

// A raster of width and height 0 means the file was missing, not P5 or P6, or of the wrong length.
inline Raster readPnm(const std::string& path) {
    Raster r;
    const auto d = readFile(path);
    size_t i = 0;
    // Skips leading white space and comments, then stops on the white space after the word without
    // consuming it. The step past maxval depends on this.
    auto token = [&]() {
        std::string t;
        while (i < d.size()) {
            if (d[i] == '#') {
                while (i < d.size() && d[i] != '\n') ++i;
            } else if (std::isspace(d[i])) {
                if (!t.empty()) break;
                ++i;
            } else {
                t += static_cast<char>(d[i++]);
            }
        }
        return t;
    };
    const std::string magic = token();
    if (magic != "P5" && magic != "P6") return r;
    r.channels = magic == "P6" ? 3 : 1;
    r.width = std::stoi(token());
    r.height = std::stoi(token());
    token();  // maxval 255
    // Just one white-space byte separates maxval from the samples. Skipping more would eat samples
    // that happen to have the value of a space or newline.
    ++i;
    // If the header ends the file, i is now one past the end; the min keeps the iterator valid.
    r.samples.assign(d.begin() + static_cast<long>(std::min(i, d.size())), d.end());
    // The length must match exactly: a 2 x 2 P6 needs 12 bytes, and trailing bytes are refused
    // like missing ones.
    if (r.samples.size() != size_t(r.width) * r.height * r.channels) r.width = r.height = 0;
    return r;
}

inline void writePnm(const std::string& path, const Raster& r) {
    const std::string head = std::string(r.channels == 3 ? "P6" : "P5") + "\n" +
                             std::to_string(r.width) + " " + std::to_string(r.height) + "\n255\n";
    std::vector<uint8_t> data(head.begin(), head.end());
    data.insert(data.end(), r.samples.begin(), r.samples.end());
    writeFile(path, data);
}

// Smooth shading, fine texture, noise and hard edges, like a photograph with text on it.
inline Raster photoLike(int width, int height, int channels, uint32_t seed = 1) {
    Raster r{width, height, channels, std::vector<uint8_t>(size_t(width) * height * channels)};
    // The noise depends on the seed alone, so equal arguments give the same noise in each run.
    // Unsigned arithmetic wraps, as the generator needs.
    uint32_t state = seed;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            // Takes the top byte, since the low bits of such a generator repeat quickly. The
            // result lies in -4 to 4 and is shared by the pixel's channels.
            const int noise = static_cast<int>((state >> 24) % 9) - 4;
            for (int c = 0; c < channels; ++c) {
                // The phase shifts by channel, so the colours vary independently. With the texture
                // added, v stays within 18 to 238.
                double v = 128 + 90 * std::sin(0.05 * x + 0.9 * c) * std::cos(0.037 * y - 0.4 * c);
                v += 20 * std::sin(0.7 * x + 0.3 * y);
                // Blocks of 23 x 17 pixels; along the top row those starting at x = 0, 115, 230
                // are hit. They are magenta in colour and light in grey, which has channel 0 only.
                if (((x / 23) + (y / 17)) % 5 == 0) v = c == 1 ? 20 : 235;
                const int s = static_cast<int>(v) + noise;
                r.samples[(size_t(y) * width + x) * channels + c] =
                    static_cast<uint8_t>(s < 0 ? 0 : (s > 255 ? 255 : s));
            }
        }
    }
    return r;
}

// The same raster as a picture (grey or true colour) of the document model.
inline vistarel::document::Picture toPicture(const Raster& r, int32_t pixelsPerMetre = 11811) {
    using namespace vistarel::document;
    Picture p;
    const PictureType t = r.channels == 3 ? PictureType::TrueColour : PictureType::Grey;
    // EXPECT, because ASSERT_TRUE returns without a value and will not compile in a function that
    // returns a Picture.
    EXPECT_TRUE(newPicture(p, t, r.width, r.height));
    fillHeader(p, pixelsPerMetre, pixelsPerMetre);
    for (int y = 0; y < r.height; ++y) {
        uint8_t* row = p.pictureRow(y);
        for (int x = 0; x < r.width; ++x) {
            if (r.channels == 1) {
                row[x] = r.at(x, y, 0);
            } else {
                // Picture rows store blue, green, red, the reverse of Raster; pixel 1 takes bytes
                // 3 to 5.
                row[3 * x] = r.at(x, y, 2);
                row[3 * x + 1] = r.at(x, y, 1);
                row[3 * x + 2] = r.at(x, y, 0);
            }
        }
    }
    return p;
}

// The inverse of toPicture(). Types other than TrueColour are read as one byte per pixel, with no
// palette lookup.
inline Raster fromPicture(const vistarel::document::Picture& p) {
    using vistarel::document::PictureType;
    const int channels = p.pictureType == PictureType::TrueColour ? 3 : 1;
    Raster r{int(p.width()), int(p.height()), channels,
             std::vector<uint8_t>(size_t(p.width()) * p.height() * channels)};
    for (int y = 0; y < r.height; ++y) {
        const uint8_t* row = p.pictureRow(y);
        for (int x = 0; x < r.width; ++x) {
            for (int c = 0; c < channels; ++c)
                r.samples[(size_t(y) * r.width + x) * channels + c] =
                    channels == 1 ? row[x] : row[3 * x + 2 - c];
        }
    }
    return r;
}

struct Difference {
    int maxError = 0;
    double psnr = 0;
};

// Rasters of different shape get an error of 999, beyond the 255 that samples can reach, and a
// PSNR of 0, so limits on either value fail.
inline Difference compare(const Raster& a, const Raster& b) {
    Difference d;
    if (a.width != b.width || a.height != b.height || a.channels != b.channels) {
        d.maxError = 999;
        return d;
    }
    double sum = 0;
    for (size_t i = 0; i < a.samples.size(); ++i) {
        const int e = std::abs(int(a.samples[i]) - int(b.samples[i]));
        d.maxError = std::max(d.maxError, e);
        sum += double(e) * e;
    }
    const double mse = sum / double(a.samples.size());
    // Equal rasters would divide by zero, so they get 99. If each sample is off by 1, mse is 1 and
    // the result about 48.13 dB.
    d.psnr = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
    return d;
}

// A progress window whose Esc key is "pressed" at the n-th look (0: never); it records the
// captions it was shown with.
class ScriptedProgress : public vistarel::common::ProgressBackend {
public:
    explicit ScriptedProgress(int escapeAt = 0) : escapeAt_(escapeAt) {}
    void show(std::string_view title) override { titles.emplace_back(title); }
    void repaint(int percent) override { percents.push_back(percent); }
    bool takeEscape() override {
        lookPhases.push_back(titles.size());
        // Counts before comparing, so 1 means the first look and 0 never matches. Later looks
        // return false again.
        return ++looks == escapeAt_;
    }
    void hide() override { ++hidden; }
    std::vector<std::string> titles;
    std::vector<int> percents;
    std::vector<size_t> lookPhases;  // how many captions had been shown at each look
    int looks = 0, hidden = 0;

private:
    int escapeAt_;
};

// The reader's outcome for a file; decode() when only success matters.
inline vistarel::common::Outcome readJpeg(const std::vector<uint8_t>& file,
                                          vistarel::formats::PictureFile& out,
                                          vistarel::common::ProgressBackend* backend = nullptr) {
    vistarel::common::Progress progress(backend);
    return vistarel::formats::readJpegPicture(file, out, progress);
}

inline bool decode(const std::vector<uint8_t>& file, vistarel::formats::PictureFile& out,
                   vistarel::common::ProgressBackend* backend = nullptr) {
    return readJpeg(file, out, backend).isDone();
}

}  // namespace jpegtest
