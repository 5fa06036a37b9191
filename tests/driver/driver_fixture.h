// Shared helpers of the driver tests: a fresh temporary folder with a configuration file, and an
// open handle on the simulated board.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "norgrab.h"
#include "norgrab/board.h"
#include "norgrab/sim_board.h"

namespace drivertest {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "norgrab-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(file(name), std::ios::binary) << text;
        return file(name);
    }

private:
    std::filesystem::path path_;
};

inline norgrab::SimBoard* simOf(DEV_T* dev) {
    norgrab::PCG_T* board = norgrab::vcapBoard(dev);
    return board ? dynamic_cast<norgrab::SimBoard*>(board->io.get()) : nullptr;
}

// The decoder's register file as the simulated chip holds it equals the driver's shadow.
inline ::testing::AssertionResult decoderMatchesShadow(DEV_T* dev) {
    norgrab::PCG_T* board = norgrab::vcapBoard(dev);
    norgrab::SimBoard* sim = simOf(dev);
    if (!board || !sim) return ::testing::AssertionFailure() << "no simulated board";
    for (int r = 0; r < norgrab::kDecoderRegisters; ++r)
        if ((board->dmsd[r] & 0xFF) != sim->decoder().registers()[r])
            return ::testing::AssertionFailure()
                   << "register " << r << ": shadow " << (board->dmsd[r] & 0xFF) << ", chip "
                   << int(sim->decoder().registers()[r]);
    return ::testing::AssertionSuccess();
}

// An open handle on a simulated board configured by the given extra lines.
class Board {
public:
    explicit Board(const std::string& extra = "") {
        path_ = dir_.write("vcapini.ini", "IOADDR 300\n" + extra);
        dev_ = _qxOpenDevice(path_.c_str(), 0, 0, &openError_, _vcapLibInit);
    }
    ~Board() {
        if (dev_) _qxCloseDevice(dev_);
    }
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;
    DEV_T* dev() const { return dev_; }
    DEV_T* operator->() const { return dev_; }
    norgrab::SimBoard& sim() const { return *simOf(dev_); }
    uint16_t openError() const { return openError_; }
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
    std::string path_;
    uint16_t openError_ = 0xFFFF;
    DEV_T* dev_ = nullptr;
};

}  // namespace drivertest
