// Small pictures and helpers shared by the conversion tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/common/progress.h"
#include "core/document/picture.h"

namespace convert_test {

using vistarel::document::Picture;
using vistarel::document::PictureType;

// A picture of the type with the given pixels, top row first: grey and palette one byte a pixel,
// true colour R, G, B triples (stored B, G, R as the picture keeps them).
Picture makePicture(PictureType t, uint32_t w, uint32_t h, const std::vector<uint8_t>& topDown);

// Pixel (x, y) of a black-and-white picture, y = 0 the top row: true = white.
bool bit(const Picture& p, uint32_t x, uint32_t y);

// Reads a binary PPM (P6, maxval 255) into a true-colour picture; false when it cannot.
bool readPpm(const std::string& path, Picture& out);
// PSNR of two true-colour pictures of the same size (palette pictures are looked up).
double psnr(const Picture& original, const Picture& reduced);

// Runs a shell command; its exit status.
int run(const std::string& command);
// A fresh temporary directory for one test.
std::string tempDir();

// Records titles and answers Esc on chosen polls.
class ScriptedProgress : public vistarel::common::ProgressBackend {
public:
    std::vector<std::string> titles;
    std::string escapeIn;  // title during which Esc is pressed ("" never)
    int escapeAfter = 0;   // number of looks in that title before Esc
    int hides = 0;

    void show(std::string_view title) override {
        titles.emplace_back(title);
        looks_ = 0;
    }
    void repaint(int) override {}
    bool takeEscape() override {
        return !escapeIn.empty() && titles.back() == escapeIn && looks_++ >= escapeAfter;
    }
    void hide() override { ++hides; }

private:
    int looks_ = 0;
};

}  // namespace convert_test
