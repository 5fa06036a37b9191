// Display conversion of a full 1920x1080 viewport, per picture type and zoom. The picture is
// as large as the viewport needs at that zoom (15360x8640 at 1:8), so every output pixel reads
// the picture. Counter "px" is output pixels per second; ns per output pixel = 1e9 / px.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "core/display/display_convert.h"
#include "core/document/picture.h"

using namespace vistarel;
using document::Picture;
using document::PictureType;

namespace {

constexpr int kViewW = 1920, kViewH = 1080;

std::unique_ptr<Picture> makePicture(PictureType t, int w, int h, bool mask) {
    auto p = std::make_unique<Picture>();
    document::describePicture(p->descriptor, t, w, h);
    p->pictureType = t;
    p->pixels.resize(p->stride() * static_cast<size_t>(h));
    uint32_t s = 12345;
    for (auto& b : p->pixels) {
        s = s * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(s >> 24);
    }
    document::fillHeaderAndPalette(*p);
    if (mask) {
        p->maskBits.assign(p->maskStride() * static_cast<size_t>(h), 0xF0);
        p->maskState = 1;
    }
    p->hasPicture = true;
    return p;
}

// One picture per (type, zoom, mask), made on first use and kept: the 1:8 ones are large.
const Picture& pictureFor(PictureType t, int zoom, bool mask) {
    static std::map<std::tuple<int, int, bool>, std::unique_ptr<Picture>> cache;
    auto& slot = cache[{static_cast<int>(t), zoom, mask}];
    if (!slot) {
        const int w = (kViewW * 8 + zoom - 1) / zoom, h = (kViewH * 8 + zoom - 1) / zoom;
        slot = makePicture(t, w, h, mask);
    }
    return *slot;
}

void convertViewport(benchmark::State& state) {
    const auto type = static_cast<PictureType>(state.range(0));
    const int zoom = static_cast<int>(state.range(1));
    const bool mask = state.range(2) != 0;
    const Picture& p = pictureFor(type, zoom, mask);
    const display::DisplayTables tables = display::buildDisplayTables(24, 160, 170, 150);
    std::vector<uint32_t> fb(size_t{kViewW} * kViewH);
    const display::Frame<uint32_t> frame{fb.data(), kViewW, kViewW, kViewH};
    display::View v;
    v.zoom = zoom;
    for (auto _ : state) {
        // Preparing the look-ups is part of every repaint.
        const display::DisplaySource src = display::prepareDisplay(p, tables);
        const display::CanvasRect done =
            display::paintTrueColour(src, v, {0, 0, kViewW, kViewH}, frame);
        benchmark::DoNotOptimize(done);
        benchmark::ClobberMemory();
    }
    const double pixels = double(kViewW) * kViewH;
    state.counters["px"] =
        benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ns_per_px"] = benchmark::Counter(
        pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void palettePath(benchmark::State& state) {
    const auto type = static_cast<PictureType>(state.range(0));
    const int zoom = static_cast<int>(state.range(1));
    const Picture& p = pictureFor(type, zoom, false);
    const display::DisplayTables tables = display::buildDisplayTables(8, 160, 160, 160);
    std::vector<uint8_t> fb(size_t{kViewW} * kViewH);
    const display::Frame<uint8_t> frame{fb.data(), kViewW, kViewW, kViewH};
    display::View v;
    v.zoom = zoom;
    for (auto _ : state) {
        const display::DisplaySource src = display::prepareDisplay(p, tables);
        benchmark::DoNotOptimize(
            display::paintPaletteScreen(src, tables, v, {0, 0, kViewW, kViewH}, frame));
        benchmark::ClobberMemory();
    }
    const double pixels = double(kViewW) * kViewH;
    state.counters["ns_per_px"] = benchmark::Counter(
        pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// On a shared machine the fastest of several repetitions is the figure to compare.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

// Arguments: picture type (1 black-and-white, 2 grey, 3 palette, 4 true colour), zoom, mask.
BENCHMARK(convertViewport)
    ->ArgsProduct({{1, 2, 3, 4}, {1, 8, 64}, {0}})
    ->ArgNames({"type", "zoom", "mask"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(convertViewport)
    ->ArgsProduct({{2, 4}, {8}, {1}})
    ->ArgNames({"type", "zoom", "mask"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
// The dithering path of palette screens, for comparison (not used on true-colour screens).
BENCHMARK(palettePath)
    ->ArgsProduct({{2, 4}, {8}})
    ->ArgNames({"type", "zoom"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

namespace {

// The memory floor of the 1:8 true-colour case: touch each cache line of every eighth row (what
// sampling must read) and write the framebuffer once.
void memoryFloor(benchmark::State& state) {
    const int zoom = static_cast<int>(state.range(1));
    const Picture& p = pictureFor(static_cast<PictureType>(state.range(0)), zoom, false);
    std::vector<uint32_t> fb(size_t{kViewW} * kViewH);
    const int k = zoom < 8 ? 8 / zoom : 1;
    const size_t rowBytes = zoom < 8 ? p.stride() : p.stride() / std::max(1, zoom / 8);
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int y = 0; y < kViewH && size_t(y) * k < p.height(); ++y) {
            const uint8_t* row = p.storageRow(size_t(y) * k);
            for (size_t i = 0; i < rowBytes; i += 64) sum += row[i];
        }
        std::fill(fb.begin(), fb.end(), sum);
        benchmark::DoNotOptimize(fb.data());
        benchmark::ClobberMemory();
    }
    const double pixels = double(kViewW) * kViewH;
    state.counters["ns_per_px"] = benchmark::Counter(
        pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(memoryFloor)
    ->ArgsProduct({{2, 4}, {1, 8}})
    ->ArgNames({"type", "zoom"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
