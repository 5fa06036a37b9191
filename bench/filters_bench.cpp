// Kernel timings of the whole-picture operations on a 12-megapixel picture (4000 x 3000),
// beside the memory-bound floor: one plain copy of the picture's bytes.
//
//   vistarel-convert's own figures against the peer tools come from bench/compare.sh; these
//   kernels show where the time goes inside one operation.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "core/common/progress.h"
#include "core/document/picture.h"
#include "core/processing/histogram_equalise.h"
#include "core/processing/invert.h"
#include "core/processing/mirror.h"
#include "core/processing/neighbourhood_filter.h"
#include "core/processing/rotate.h"

namespace {

using namespace vistarel;
using document::Picture;
using document::PictureType;

Picture& picture(PictureType t) {
    static Picture grey, colour;
    Picture& p = t == PictureType::Grey ? grey : colour;
    if (!p.hasPicture) {
        document::newPicture(p, t, 4000, 3000);
        std::mt19937 rng(1);
        for (size_t i = 0; i < p.imageBytes(); ++i) p.pixels[i] = static_cast<uint8_t>(rng());
    }
    return p;
}

PictureType typeOf(const benchmark::State& state) {
    return state.range(0) == 3 ? PictureType::TrueColour : PictureType::Grey;
}

void setBytes(benchmark::State& state, const Picture& p) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(p.imageBytes()));
}

void BM_CopyFloor(benchmark::State& state) {
    Picture& p = picture(typeOf(state));
    for (auto _ : state) {
        std::memcpy(p.undoPixels.data(), p.pixels.data(), p.imageBytes());
        benchmark::ClobberMemory();
    }
    setBytes(state, p);
}

void BM_Filter(benchmark::State& state) {
    Picture& p = picture(typeOf(state));
    const auto kind = static_cast<processing::FilterKind>(state.range(1));
    common::Progress progress;
    for (auto _ : state) processing::filterCommand(p, kind, progress);
    setBytes(state, p);
}

void BM_Invert(benchmark::State& state) {
    Picture& p = picture(typeOf(state));
    for (auto _ : state) processing::invertPicture(p);
    setBytes(state, p);
}

void BM_Equalise(benchmark::State& state) {
    Picture& p = picture(typeOf(state));
    common::Progress progress;
    for (auto _ : state) {
        state.PauseTiming();
        std::mt19937 rng(2);  // equalising an equalised picture is a different job
        for (size_t i = 0; i < p.imageBytes(); i += 64) p.pixels[i] = static_cast<uint8_t>(rng());
        state.ResumeTiming();
        processing::equaliseHistogram(p, progress);
    }
    setBytes(state, p);
}

void BM_Mirror(benchmark::State& state) {
    Picture& p = picture(typeOf(state));
    const auto axis =
        state.range(1) ? processing::MirrorAxis::Vertical : processing::MirrorAxis::Horizontal;
    for (auto _ : state) processing::mirrorPicture(p, axis);
    setBytes(state, p);
}

void BM_Rotate(benchmark::State& state) {
    Picture& p = picture(typeOf(state));
    common::Progress progress;
    for (auto _ : state) processing::rotatePicture(p, progress);
    setBytes(state, p);
}

// range(0): bytes per pixel (1 grey, 3 true colour); range(1): filter kind or mirror axis.
BENCHMARK(BM_CopyFloor)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter)->ArgsProduct({{1, 3}, {1, 2, 3, 4}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Invert)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Equalise)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mirror)->ArgsProduct({{1, 3}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
