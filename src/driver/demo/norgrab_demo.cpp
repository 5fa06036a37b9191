// norgrab-demo CONFIG OUTDIR [FRAMES]
//
// Opens the board described by CONFIG (a "vcapini.ini"), grabs FRAMES grey frames from input 1,
// one colour frame from inputs 1 and 2, writes them to OUTDIR as grey_N.pgm and colour_I.ppm,
// and closes the board. Uses nothing but the library's public interface.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "norgrab.h"

namespace {

// Both sizes go into the file header and into the buffer sizes. The width must stay even, because
// the colour loop takes pixels in pairs and reads words[x + 1].
constexpr int kWidth = 768, kHeight = 512;

// The data must hold exactly the bytes the header promises: one per pixel for P5, three for P6.
// The file is closed even after a short write, and a failing close counts as failure because
// buffered bytes may only reach the disk then.
bool writeFile(const std::string& path, const char* magic, const std::vector<unsigned char>& data) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "%s\n%d %d\n255\n", magic, kWidth, kHeight);
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

// Without the limit the cast would wrap: 337 would become 81 instead of 255.
unsigned char clampByte(int v) {
    return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// The result covers the file only; board errors collect in the handle's ErrorCode, which main
// checks at the end.
bool grabGrey(DEV_T* dev, const std::string& path) {
    dev->SingleSnap(dev, 1);
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        dev->ReadRow(dev, VCAP_PIX_HIGH, 0, y, kWidth, 1, &pixels[static_cast<size_t>(y) * kWidth]);
    return writeFile(path, "P5", pixels);
}

// Pixel pairs share their colour: U in the even, V in the odd word.
bool grabColour(DEV_T* dev, const std::string& path) {
    dev->SingleSnap(dev, 1);
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
    std::vector<uint16_t> words(kWidth);
    for (int y = 0; y < kHeight; ++y) {
        dev->ReadRow(dev, VCAP_PIX_WORD, 0, y, kWidth, 1, words.data());
        for (int x = 0; x < kWidth; x += 2) {
            const int u = (words[x] & 0xFF) - 128, v = (words[x + 1] & 0xFF) - 128;
            for (int k = 0; k < 2; ++k) {
                // Scaled by 1024 to match the integer colour factors; the shift by 10 takes the
                // scale out again.
                const int luma = 1024 * (words[x + k] >> 8);
                unsigned char* p = &pixels[(static_cast<size_t>(y) * kWidth + x + k) * 3];
                // PPM wants red first. With luminance 200 and v = 100 this is (204800 + 140700 +
                // 512) >> 10 = 337, clamped to 255.
                p[0] = clampByte((luma + 1407 * v + 512) >> 10);
                p[1] = clampByte((luma - 344 * u - 715 * v - 512) >> 10);
                p[2] = clampByte((luma + 1773 * u + 512) >> 10);
            }
        }
    }
    return writeFile(path, "P6", pixels);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: norgrab-demo CONFIG OUTDIR [FRAMES]\n");
        return 2;
    }
    const std::string out = argv[2];
    // Text that is not a number gives 0, which skips the grey frames but not the colour ones.
    const int frames = argc > 3 ? std::atoi(argv[3]) : 2;
    uint16_t error = 0;
    DEV_T* dev = _qxOpenDevice(argv[1], 0, 0, &error, _vcapLibInit);
    if (!dev) {
        std::fprintf(stderr, "norgrab-demo: cannot open the board (error %u)\n", error);
        return 1;
    }
    // A timeout alone is tolerated; after any other code the handle still exists and has to be
    // closed.
    if (error != 0 && error != QXERR_TIMEOUT) {
        std::fprintf(stderr, "norgrab-demo: board set-up failed (error %u)\n", error);
        _qxCloseDevice(dev);
        return 1;
    }
    // ErrorCode keeps its first error, so a tolerated timeout left here would make the exit code
    // 1.
    dev->ErrorCode = 0;
    const auto start = std::chrono::steady_clock::now();
    bool ok = true;
    dev->SelInput(dev, 1);
    dev->SelVideoMode(dev, VCAP_MODE_GREY50);
    for (int i = 0; i < frames && ok; ++i)
        ok = grabGrey(dev, out + "/grey_" + std::to_string(i) + ".pgm");
    dev->SelVideoMode(dev, VCAP_MODE_COMPOSITE50);
    for (int input = 1; input <= 2 && ok; ++input) {
        dev->SelInput(dev, static_cast<uint16_t>(input));
        ok = grabColour(dev, out + "/colour_" + std::to_string(input) + ".ppm");
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Copied now because the exit code needs it after the handle is closed.
    const uint16_t code = dev->ErrorCode;
    std::printf("board %s at 0x%X: %d grey and 2 colour frames in %.1f ms, error code %u\n",
                dev->Glob->DevName ? dev->Glob->DevName : "?", dev->IOAddress, frames, ms, code);
    _qxCloseDevice(dev);
    return ok && code == 0 ? 0 : 1;
}
