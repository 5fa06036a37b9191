// Costs of the simulated capture board: one port access, a live-view frame at zoom 4 (a grab
// plus 128 rows of 2 pixels and 384 streamed luminance bytes), and a full grab read as words.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "norgrab.h"
#include "norgrab/sim_board.h"

namespace {

// Costs are taken at two levels. The port benchmark calls a SimBoard directly, while the grab
// benchmarks go through the device that openSimulated() returns: they grab with SingleSnap, then
// read rows, and close the device after the loop. openSimulated() writes a one-line configuration
// file, opens the device with it and deletes it again.
DEV_T* openSimulated() {
    const std::string path =
        (std::filesystem::temp_directory_path() / "norgrab-bench-vcapini.ini").string();
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the driver opens the file.
    std::ofstream(path) << "IOADDR 300\n";
    uint16_t err = 0;
    DEV_T* dev = _qxOpenDevice(path.c_str(), 0, 0, &err, _vcapLibInit);
    std::filesystem::remove(path);
    return dev;
}

void BM_PortAccess(benchmark::State& state) {
    norgrab::SimBoard sim(0x300, {});
    norgrab::PortIo& io = sim;
    sim.outb(0x300 + 12, 0);
    sim.outb(0x300 + 14, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(io.inb(0x300 + 3));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PortAccess);

void BM_LiveFrameZoom4(benchmark::State& state) {
    DEV_T* dev = openSimulated();
    std::vector<uint8_t> row(384);
    uint8_t first[2];
    for (auto _ : state) {
        dev->SingleSnap(dev, 1);
        // Every fourth of 512 rows is read, so k * 4 runs from 0 to 508.
        for (int k = 0; k < 512 / 4; ++k) {
            dev->ReadRow(dev, VCAP_PIX_HIGH, 0, k * 4, 2, 1, first);
            vcapReadPortString(dev, static_cast<uint16_t>(dev->IOAddress + 3), row.data(), 384);
        }
        benchmark::DoNotOptimize(row.data());
    }
    _qxCloseDevice(dev);
}
BENCHMARK(BM_LiveFrameZoom4)->Unit(benchmark::kMillisecond);

void BM_FullColourGrab(benchmark::State& state) {
    DEV_T* dev = openSimulated();
    dev->SelVideoMode(dev, VCAP_MODE_COMPOSITE50);
    std::vector<uint16_t> row(768);
    for (auto _ : state) {
        dev->SingleSnap(dev, 1);
        // The 768 words of a row exactly fill the buffer, which each row overwrites.
        for (int y = 0; y < 512; ++y) dev->ReadRow(dev, VCAP_PIX_WORD, 0, y, 768, 1, row.data());
        benchmark::DoNotOptimize(row.data());
    }
    _qxCloseDevice(dev);
}
BENCHMARK(BM_FullColourGrab)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
