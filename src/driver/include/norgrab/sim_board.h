// A software capture board: the board's 32 ports, its 1024 x 512 words of video memory, the grab
// logic and the I2C bus with the video decoder, so that the whole driver runs without hardware.
//
// Time on this board is counted in port accesses, never in wall-clock time, so that every run is
// the same: a grab that was started reads as idle for kStartAccesses more accesses, then busy for
// kGrabAccesses accesses, after which the frame is in memory and the board is idle again.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "norgrab/board.h"
#include "norgrab/port_io.h"

namespace norgrab {

// The I2C slave of the video decoder, seen at bit level: it watches the two lines and drives the
// data line for acknowledges and read data (wired AND with the master).
class NORGRAB_API SimDecoder {
public:
    explicit SimDecoder(bool present = true, int refused = 0)
        : present_(present), refused_(refused) {}
    // The master's line levels after a port write; returns the resulting level of SDA.
    int lines(int masterSda, int scl);
    int sdaLevel(int masterSda) const { return masterSda & slaveSda_; }

    const std::array<uint8_t, kDecoderRegisters>& registers() const { return regs_; }
    int input() const { return fieldValue(regs_[kDecoderInput.reg], kDecoderInput); }  // 0 ... 3
    bool monochrome() const {
        return fieldValue(regs_[kDecoderMonochrome.reg], kDecoderMonochrome) != 0;
    }
    void setSignal(bool hasSignal, bool standard60, bool endlessDetection = false) {
        signal_ = hasSignal;
        standard60_ = standard60;
        endlessDetection_ = endlessDetection;
    }
    uint8_t status() const;
    uint32_t transfers() const { return transfers_; }      // completed start ... stop transactions
    uint32_t statusReads() const { return statusReads_; }  // status bytes sent

private:
    enum class State { Idle, Address, Write, Read, Ignore };
    void startOrStop(int sda);
    void sample(int sda);
    void drive();
    void byteReceived();
    void writeRegister(uint8_t value);
    uint8_t nextReadByte();

    bool present_;
    int refused_;
    State state_ = State::Idle;
    int sda_ = 1, scl_ = 1;  // line levels last seen
    int slaveSda_ = 1;       // 1 = released
    int bits_ = 0;           // clock pulses of the current byte (0 ... 9)
    uint8_t shift_ = 0;
    uint8_t outByte_ = 0;
    bool readAddress_ = false;
    bool masterAck_ = false;
    bool haveSubaddress_ = false;
    uint8_t pointer_ = 0;
    int detecting_ = 0;  // status reads left until the line standard is known
    bool signal_ = true, standard60_ = false, endlessDetection_ = false;
    uint32_t statusReads_ = 0;
    uint32_t transfers_ = 0;
    std::array<uint8_t, kDecoderRegisters> regs_{};
};

// A frame file's picture, binary PGM (P5) or PPM (P6) with maxval 1 ... 65535, as R, G, B
// bytes top row first; false for anything else. The board reads its frame files so.
NORGRAB_API bool decodeSimFrame(std::vector<uint8_t> bytes, int& width, int& height,
                                std::vector<uint8_t>& rgb);

class NORGRAB_API SimBoard : public PortIo {
public:
    static constexpr int kWidth = 1024, kHeight = 512;
    static constexpr int kStartAccesses = 4;
    static constexpr int kGrabAccesses = 64;

    SimBoard(uint16_t base, SimSettings settings);

    uint8_t inb(uint16_t port) override;
    uint16_t inw(uint16_t port) override;
    void outb(uint16_t port, uint8_t value) override;
    void outw(uint16_t port, uint16_t value) override;
    void insb(uint16_t port, uint8_t* dst, size_t count) override;

    // Inspection and set-up for tests.
    uint16_t word(int x, int y) const {
        return memory_[(y & (kHeight - 1)) * kWidth + (x & (kWidth - 1))];
    }
    void setWord(int x, int y, uint16_t w) {
        memory_[(y & (kHeight - 1)) * kWidth + (x & (kWidth - 1))] = w;
    }
    void fill(uint16_t w);
    const SimDecoder& decoder() const { return decoder_; }
    uint64_t accesses() const { return clock_; }
    uint64_t reads(int offset) const {
        return offset >= 0 && offset < kPortCount ? reads_[offset] : 0;
    }
    uint64_t writes(int offset) const {
        return offset >= 0 && offset < kPortCount ? writes_[offset] : 0;
    }
    uint32_t framesGrabbed() const { return frames_; }
    bool grabbing() const { return phase_ != Phase::Idle; }
    uint8_t control() const { return control_; }
    // Line levels after every write to the bus port: bit 0 SDA, bit 1 SCL.
    void recordBus(bool on) {
        recordBus_ = on;
        busTrace_.clear();
    }
    const std::vector<uint8_t>& busTrace() const { return busTrace_; }
    // Folder or file source: the frame files in the order they are shown.
    const std::vector<std::string>& sourceFiles() const { return files_; }

private:
    enum class Phase { Idle, Starting, Busy };
    void tick() {
        ++clock_;
        if (phase_ != Phase::Idle) advance();
    }
    void advance();
    uint8_t readRegister(unsigned offset);
    void writeRegister(unsigned offset, uint8_t value);
    uint16_t& cell(bool odd) {
        return memory_[rowAddress_ * kWidth + pairAddress_ * 2 + (odd ? 1 : 0)];
    }
    void stepPair() { pairAddress_ = (pairAddress_ + 1) & (kWidth / 2 - 1); }
    void captureFrame();
    bool renderFile(int width, int height, bool grey);
    void renderScene(int width, int height, bool grey, int input);
    void storeRgbRow(int y, const uint8_t* rgb, int width, bool grey);

    uint16_t base_;
    SimSettings settings_;
    std::vector<uint16_t> memory_;
    SimDecoder decoder_;
    unsigned pairAddress_ = 0, rowAddress_ = 0;
    uint8_t control_ = 0;
    uint8_t busMaster_ = 3;
    Phase phase_ = Phase::Idle;
    uint64_t clock_ = 0, phaseEnd_ = 0;
    uint32_t frames_ = 0;
    std::array<uint64_t, kPortCount> reads_{}, writes_{};
    bool recordBus_ = false;
    std::vector<uint8_t> busTrace_;
    std::vector<std::string> files_;
};

}  // namespace norgrab
