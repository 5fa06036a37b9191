// An outside referee for region fills: PIL's ImageDraw.floodfill (4-connected), run by the
// system's python3. A missing python3 or PIL fails the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace referee {

inline constexpr const char* kPython = "/usr/bin/python3";

// Border mode: input is a PGM of 0 (clear) and 255 (set); the region is the pixels different
// from the border colour reachable from the seed. Threshold mode: grey (PGM, compared as
// integers) or colour (PPM, sum of channel differences); the filled colour is chosen so that
// it never counts as similar again.
inline constexpr const char* kScript = R"PY(
import sys
from PIL import Image, ImageDraw
src, out, x, y, mode, thresh = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5], int(sys.argv[6])
im = Image.open(src)
if mode == 'border':
    im = im.convert('L')
    ImageDraw.floodfill(im, (x, y), 128, border=255)
    res = [1 if v == 128 else 0 for v in im.getdata()]
elif im.mode in ('L', 'I', 'I;16'):
    im = im.convert('I')
    ImageDraw.floodfill(im, (x, y), -100000, thresh=thresh)
    res = [1 if v == -100000 else 0 for v in im.getdata()]
else:
    im = im.convert('RGBA')
    ImageDraw.floodfill(im, (x, y), (0, 0, 0, 0), thresh=thresh)
    res = [1 if v[3] == 0 else 0 for v in im.getdata()]
open(out, 'wb').write(bytes(res))
)PY";

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::random_device rd;
        path = std::filesystem::temp_directory_path() /
               ("vistarel_mask_" + std::to_string(rd()) + "_" + std::to_string(rd()));
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// channels 1: grey bytes row by row from the top; 3: R, G, B.
// mode "border" or "thresh". Returns w*h flags (1 = in the region), empty on failure.
// maxval 255 for 8-bit samples; 65535 for 16-bit grey samples (two bytes each, big-endian).
inline std::vector<uint8_t> pilRegion(int w, int h, int channels, const std::vector<uint8_t>& data,
                                      int x, int y, const std::string& mode, int thresh,
                                      int maxval = 255) {
    TempDir dir;
    const auto script = dir.path / "fill.py";
    const auto in = dir.path / (channels == 1 ? "in.pgm" : "in.ppm");
    const auto out = dir.path / "out.bin";
    std::ofstream(script) << kScript;
    {
        std::ofstream f(in, std::ios::binary);
        f << (channels == 1 ? "P5\n" : "P6\n") << w << " " << h << "\n" << maxval << "\n";
        f.write(reinterpret_cast<const char*>(data.data()),
                static_cast<std::streamsize>(data.size()));
    }
    const std::string cmd = std::string(kPython) + " '" + script.string() + "' '" + in.string() +
                            "' '" + out.string() + "' " + std::to_string(x) + " " +
                            std::to_string(y) + " " + mode + " " + std::to_string(thresh);
    const int rc = std::system(cmd.c_str());
    EXPECT_EQ(rc, 0) << "referee failed (python3 with PIL needed): " << cmd;
    if (rc != 0) return {};
    std::ifstream f(out, std::ios::binary);
    std::vector<uint8_t> res((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(res.size(), size_t(w) * h);
    return res;
}

}  // namespace referee
