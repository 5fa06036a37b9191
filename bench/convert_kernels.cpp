// Kernels of the type conversion on a 12-megapixel picture (4000 x 3000): colour reduction,
// grey weighting and halftoning with each screen. A smooth picture with noise, so that the
// histogram has many cells in use and the diffusion carries real errors.
#include <benchmark/benchmark.h>

#include <random>

#include "core/common/progress.h"
#include "core/document/picture.h"
#include "core/processing/convert.h"

namespace {

using namespace vistarel;
using document::Picture;
using document::PictureType;

// Times three conversions on inputs that are built once per process. The colour picture is a
// gradient with noise, and the grey one comes from running the grey conversion on a copy of it.
// The two colour benchmarks convert a fresh copy in each iteration, with the copying off the
// clock, while the halftone benchmark only reads the shared grey picture and writes to a buffer of
// its own.
constexpr uint32_t kWidth = 4000, kHeight = 3000;

const Picture& colourPicture() {
    static Picture p = [] {
        Picture q;
        document::newPicture(q, PictureType::TrueColour, kWidth, kHeight);
        std::mt19937 rng(5);
        for (uint32_t y = 0; y < kHeight; ++y) {
            uint8_t* row = q.pictureRow(y);
            for (uint32_t x = 0; x < kWidth; ++x) {
                // The remainder is 0 to 16, so n runs from -8 to 8. Without the clamps a sample of
                // 0 with n = -8 would wrap to 248 in the byte.
                const int n = int(rng() % 17) - 8;
                row[3 * x] = uint8_t(std::clamp(int(x * 255 / kWidth) + n, 0, 255));
                row[3 * x + 1] = uint8_t(std::clamp(int(y * 255 / kHeight) + n, 0, 255));
                row[3 * x + 2] =
                    uint8_t(std::clamp(int((x + y) * 255 / (kWidth + kHeight)) - n, 0, 255));
            }
        }
        return q;
    }();
    return p;
}

const Picture& greyPicture() {
    static Picture p = [] {
        Picture q = colourPicture();
        common::Progress progress;
        processing::trueColourToGrey(q, progress);
        return q;
    }();
    return p;
}

void BM_TrueColourToPalette(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Picture p = colourPicture();
        state.ResumeTiming();
        common::Progress progress;
        benchmark::DoNotOptimize(processing::trueColourToPalette(p, progress).isDone());
        benchmark::DoNotOptimize(p.pixels.data());
    }
}
BENCHMARK(BM_TrueColourToPalette)->Unit(benchmark::kMillisecond);

void BM_TrueColourToGrey(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // The conversion changes the picture it is given, so without a new copy the second
        // iteration would start from an already converted one.
        Picture p = colourPicture();
        state.ResumeTiming();
        common::Progress progress;
        processing::trueColourToGrey(p, progress);
        benchmark::DoNotOptimize(p.pixels.data());
    }
}
BENCHMARK(BM_TrueColourToGrey)->Unit(benchmark::kMillisecond);

void BM_Halftone(benchmark::State& state) {
    const auto screen = static_cast<processing::ScreenType>(state.range(0));
    // Fetched before the loop, so a first call that builds both pictures is not timed.
    const Picture& g = greyPicture();
    const processing::GreyImage image{g.pixels.data(), g.stride(), g.width(), g.height()};
    const size_t stride = document::rowStrideFor(kWidth, 1, 1);
    std::vector<uint8_t> out(stride * kHeight);
    for (auto _ : state) {
        processing::halftonePicture(image, kWidth, kHeight, screen, processing::identityGradation(),
                                    out.data(), out.size(), stride, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
}
// The arguments 1 to 5 are cast to ScreenType, one run for each.
BENCHMARK(BM_Halftone)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
