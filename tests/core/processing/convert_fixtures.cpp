/*
 * Builds small pictures from plain byte lists, compares pictures and runs outside programs for the
 * conversion tests. readPpm hands its bytes to makePicture, so pictures from files and from
 * literals end in the same layout: blue first, with zeroed row padding. psnr relies on that layout
 * when it compares channel by channel.
 */
#include "convert_fixtures.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace convert_test {

using namespace vistarel::document;

// Throws instead of returning a half-made picture, so a wrong fixture stops the test at its
// source.
Picture makePicture(PictureType t, uint32_t w, uint32_t h, const std::vector<uint8_t>& topDown) {
    Picture p;
    if (!newPicture(p, t, w, h)) throw std::runtime_error("no picture");
    // One byte a pixel for every type but true colour, so this does not suit black-and-white,
    // whose rows hold eight pixels to a byte.
    const size_t bpp = t == PictureType::TrueColour ? 3 : 1;
    if (topDown.size() != size_t{w} * h * bpp) throw std::runtime_error("fixture size");
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = p.pictureRow(y);
        const uint8_t* src = topDown.data() + size_t{y} * w * bpp;
        for (uint32_t x = 0; x < w; ++x) {
            if (bpp == 3) {
                // Swaps the outer channels, since the list gives R, G, B and the picture stores B,
                // G, R.
                row[3 * x] = src[3 * x + 2];
                row[3 * x + 1] = src[3 * x + 1];
                row[3 * x + 2] = src[3 * x];
            } else {
                row[x] = src[x];
            }
        }
        // Padding bytes of the fixture are 0, as a reader leaves them.
        for (size_t i = w * bpp; i < p.stride(); ++i) row[i] = 0;
    }
    return p;
}

bool bit(const Picture& p, uint32_t x, uint32_t y) {
    // The leftmost pixel is the highest bit of its byte: x = 9 is in byte 1, shifted down by 6.
    return (p.pictureRow(y)[x >> 3] >> (7 - (x & 7))) & 1;
}

bool readPpm(const std::string& path, Picture& out) {
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t pos = 0;
    // Returns the next word of the header, skipping blanks and # comments before it. At the end of
    // the data it returns an empty string, so an unreadable file fails the P6 test below.
    auto token = [&]() {
        std::string t;
        while (pos < b.size()) {
            if (b[pos] == '#') {
                while (pos < b.size() && b[pos] != '\n') ++pos;
            } else if (std::isspace(b[pos])) {
                ++pos;
            } else {
                break;
            }
        }
        while (pos < b.size() && !std::isspace(b[pos])) t += static_cast<char>(b[pos++]);
        return t;
    };
    if (token() != "P6") return false;
    const uint32_t w = std::stoul(token()), h = std::stoul(token());
    if (token() != "255") return false;
    // Exactly one blank separates the header from the pixels. Skipping more would lose pixels
    // whose first bytes happen to have the value of a blank.
    ++pos;
    if (b.size() - pos < size_t{w} * h * 3) return false;
    out = makePicture(PictureType::TrueColour, w, h,
                      std::vector<uint8_t>(b.begin() + pos, b.begin() + pos + size_t{w} * h * 3));
    return true;
}

double psnr(const Picture& a, const Picture& b) {
    double sum = 0;
    for (uint32_t y = 0; y < a.height(); ++y)
        for (uint32_t x = 0; x < a.width(); ++x) {
            const uint8_t* pa = a.pictureRow(y) + 3 * x;
            uint8_t q[3];
            if (b.pictureType == PictureType::Palette) {
                // Looks the index up and puts the entry in blue, green, red order to match the
                // stored bytes of the other picture.
                const PaletteEntry e = b.paletteEntry(b.pictureRow(y)[x]);
                q[0] = e.blue, q[1] = e.green, q[2] = e.red;
            } else {
                const uint8_t* pb = b.pictureRow(y) + 3 * x;
                q[0] = pb[0], q[1] = pb[1], q[2] = pb[2];
            }
            for (int c = 0; c < 3; ++c) sum += double(pa[c] - q[c]) * (pa[c] - q[c]);
        }
    const double mse = sum / (3.0 * a.width() * a.height());
    // A mean squared error of 1 gives 48.13 dB. Equal pictures divide by 0 and give infinity,
    // which passes a "not less than" comparison even against another infinity.
    return 10 * std::log10(255.0 * 255.0 / mse);
}

int run(const std::string& command) {
    const int s = std::system(command.c_str());
    // system() returns a wait status, not the exit code. -1 stands for a shell that did not end
    // normally and cannot be mistaken for an exit code, which is 0 to 255.
    return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
}

std::string tempDir() {
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "vistarel-convert-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so it needs writable storage, and the changed
    // string is the path returned. The caller removes the directory.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    return tmpl;
}

}  // namespace convert_test
