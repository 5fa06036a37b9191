// What the driver's fuzz targets check for one input; shared with the seed replay tests.
//
// Configuration ("vcapini.ini"): any text gives a configuration whose port address, when it
// was accepted, lies in the board's range, and whose frame source is never longer than a
// token may be.
// Frame files of the simulated board: anything is refused or decoded to a picture of the
// size the header gives, every sample in the buffer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "norgrab/board.h"
#include "norgrab/sim_board.h"

namespace norgrab::fuzz {

inline void checkBoardConfig(const uint8_t* data, size_t size) {
    std::vector<uint8_t> text(data, data + size);
    text.push_back(0);  // fmemopen wants a buffer of at least one byte
    std::FILE* file = ::fmemopen(text.data(), size ? size : 1, "r");
    if (!file) std::abort();
    const BoardConfig cfg = readBoardConfig(size ? file : nullptr);
    std::fclose(file);
    if (cfg.ioAddrError && !cfg.haveIoAddr) std::abort();
    if (cfg.haveIoAddr && !cfg.ioAddrError && (cfg.ioAddr < 0x200 || cfg.ioAddr > 0x3FF))
        std::abort();
    if (cfg.sim.source.size() > 4096) std::abort();
}

inline void checkSimFrame(const uint8_t* data, size_t size) {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    if (!decodeSimFrame(std::vector<uint8_t>(data, data + size), width, height, rgb)) return;
    if (width < 1 || height < 1 || width > 16384 || height > 16384) std::abort();
    if (rgb.size() != 3 * static_cast<size_t>(width) * static_cast<size_t>(height)) std::abort();
}

}  // namespace norgrab::fuzz
