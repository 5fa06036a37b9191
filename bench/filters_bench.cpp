// Kernel timings of the whole-picture operations on a 12-megapixel picture (4000 x 3000),
// beside the memory-bound floor: one plain copy of the picture's bytes.
//
// Floor and operations are measured alike: wall time (some operations split their rows over
// the cores, so the calling thread's CPU time would leave work out), and each iteration starts
// with the picture and its undo copy flushed from the caches. A 12 MB grey picture and its
// copy nearly fit the last-level cache, so a floor looped on warm data would be faster than
// any single run of an operation on a picture that was not just touched.
//
//   vistarel-convert's own figures against the peer tools come from bench/compare.sh; these
//   kernels show where the time goes inside one operation.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "core/common/progress.h"
#include "core/common/row_bands.h"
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

// Writes back and drops every cache line of the picture and its undo copy, so that each
// timed run starts from memory like the first run of a command on a picture left alone.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("clflushopt"))) void flushRange(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; i += 64) _mm_clflushopt(const_cast<uint8_t*>(p) + i);
    _mm_sfence();
}
#else
void flushRange(const uint8_t* p, size_t n) {
    // Elsewhere: stream through a block larger than any last-level cache.
    static std::vector<uint8_t> evict(size_t{512} << 20);
    for (size_t i = 0; i < evict.size(); i += 64) evict[i] += p[i % n];
}
#endif

void startCold(benchmark::State& state, const Picture& p) {
    state.PauseTiming();
    flushRange(p.pixels.data(), p.imageBytes());
    flushRange(p.undoPixels.data(), p.imageBytes());
    state.ResumeTiming();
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
        startCold(state, p);
        std::memcpy(p.undoPixels.data(), p.pixels.data(), p.imageBytes());
        benchmark::ClobberMemory();
    }
    setBytes(state, p);
}

// The same copy with its rows split over the cores the way the equalisation splits its
// passes: the floor for an operation that uses every core.
void BM_CopyFloorSplit(benchmark::State& state) {
    Picture& p = picture(typeOf(state));
    const size_t stride = p.stride();
    const size_t threads = common::rowThreadsFor(p.imageBytes());
    for (auto _ : state) {
        startCold(state, p);
        common::forRowBands(
            p.height(), threads,
            [&](size_t, size_t first, size_t last) {
                std::memcpy(p.undoPixels.data() + first * stride, p.pixels.data() + first * stride,
                            (last - first) * stride);
            },
            [](size_t) { return false; });
        benchmark::ClobberMemory();
    }
    setBytes(state, p);
}

void BM_Filter(benchmark::State& state) {
    Picture& p = picture(typeOf(state));
    const auto kind = static_cast<processing::FilterKind>(state.range(1));
    common::Progress progress;
    for (auto _ : state) {
        startCold(state, p);
        benchmark::DoNotOptimize(processing::filterCommand(p, kind, progress).isDone());
    }
    setBytes(state, p);
}

void BM_Invert(benchmark::State& state) {
    Picture& p = picture(typeOf(state));
    for (auto _ : state) {
        startCold(state, p);
        processing::invertPicture(p);
    }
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
        startCold(state, p);
        processing::equaliseHistogram(p, progress);
    }
    setBytes(state, p);
}

void BM_Mirror(benchmark::State& state) {
    Picture& p = picture(typeOf(state));
    const auto axis =
        state.range(1) ? processing::MirrorAxis::Vertical : processing::MirrorAxis::Horizontal;
    for (auto _ : state) {
        startCold(state, p);
        processing::mirrorPicture(p, axis);
    }
    setBytes(state, p);
}

void BM_Rotate(benchmark::State& state) {
    Picture& p = picture(typeOf(state));
    common::Progress progress;
    for (auto _ : state) {
        startCold(state, p);
        processing::rotatePicture(p, progress);
    }
    setBytes(state, p);
}

// range(0): bytes per pixel (1 grey, 3 true colour); range(1): filter kind or mirror axis.
BENCHMARK(BM_CopyFloor)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyFloorSplit)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Filter)
    ->ArgsProduct({{1, 3}, {1, 2, 3, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Invert)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Equalise)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Mirror)->ArgsProduct({{1, 3}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rotate)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
