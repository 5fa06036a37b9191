// The colour kernels of the JPEG writer and reader on a 4000-pixel row of noise, in both sample
// orders; the per_pixel counter (time per pixel) counts every pixel written (two rows for the pair
// kernels).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/formats/jpeg_decoder_internal.h"
#include "core/formats/jpeg_encoder_internal.h"

namespace {

using namespace vistarel::formats::jpeg;

// Times the row conversions between interleaved three-byte pixels and separate Y, Cb and Cr
// planes, in both directions. Each benchmark fills its inputs with noise before the loop, converts
// the same rows over and over, and reports the time per pixel through countPixels(). The first
// argument picks the sample order; the decode benchmark takes a second one that picks the kernel.
constexpr size_t kWidth = 4000;

std::vector<uint8_t> noise(size_t n, unsigned seed) {
    // A fixed seed gives the same bytes in every run, and different seeds keep the rows and planes
    // distinct.
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

void countPixels(benchmark::State& state, double perIteration) {
    // The inverted rate is seconds per pixel: 1000 iterations of 4000 pixels in 2 ms are 2e9
    // pixels a second, shown as 0.5 ns. This has to run after the loop, when iterations() holds
    // the full count.
    state.counters["per_pixel"] =
        benchmark::Counter(perIteration * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

SampleOrder orderOf(const benchmark::State& state) {
    return state.range(0) ? SampleOrder::Rgb : SampleOrder::Bgr;
}

void BM_EncodeRow(benchmark::State& state) {
    const auto in = noise(3 * kWidth, 1);
    std::vector<uint8_t> y(kWidth), cb(kWidth), cr(kWidth);
    for (auto _ : state) {
        convertRowToYCbCr(in.data(), orderOf(state), y.data(), cb.data(), cr.data(), kWidth);
        benchmark::ClobberMemory();
    }
    countPixels(state, kWidth);
}
BENCHMARK(BM_EncodeRow)->Arg(0)->Arg(1);

void BM_EncodeRowPair420(benchmark::State& state) {
    const auto top = noise(3 * kWidth, 1), bottom = noise(3 * kWidth, 2);
    // One chroma sample serves a 2 x 2 block, so 2000 of each cover both rows.
    std::vector<uint8_t> y0(kWidth), y1(kWidth), cb(kWidth / 2), cr(kWidth / 2);
    for (auto _ : state) {
        convertRowPairTo420(top.data(), bottom.data(), orderOf(state), y0.data(), y1.data(),
                            cb.data(), cr.data(), kWidth, kWidth);
        benchmark::ClobberMemory();
    }
    countPixels(state, 2 * kWidth);
}
BENCHMARK(BM_EncodeRowPair420)->Arg(0)->Arg(1);

// 0: full-size chroma, 1: half width, 2: a pair of rows with half-width chroma.
void BM_DecodeRow(benchmark::State& state) {
    // The half-width kernels need only the first 2000 samples of these full-width chroma planes.
    const auto y0 = noise(kWidth, 1), y1 = noise(kWidth, 2), cb = noise(kWidth, 3),
               cr = noise(kWidth, 4);
    std::vector<uint8_t> out0(3 * kWidth), out1(3 * kWidth);
    const auto kind = state.range(1);
    for (auto _ : state) {
        if (kind == 0)
            convertRowYCbCr(y0.data(), cb.data(), cr.data(), out0.data(), kWidth, orderOf(state));
        else if (kind == 1)
            convertRowYCbCrHalf(y0.data(), cb.data(), cr.data(), out0.data(), kWidth,
                                orderOf(state));
        else
            convertRowPairYCbCrHalf(y0.data(), y1.data(), cb.data(), cr.data(), out0.data(),
                                    out1.data(), kWidth, orderOf(state));
        benchmark::ClobberMemory();
    }
    countPixels(state, kind == 2 ? 2 * kWidth : kWidth);
}
BENCHMARK(BM_DecodeRow)->ArgsProduct({{0, 1}, {0, 1, 2}});

}  // namespace

BENCHMARK_MAIN();
