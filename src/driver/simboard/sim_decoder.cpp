// The simulated video decoder as an I2C slave at bit level.
//
// The bus is wired AND: the data line is low when either side pulls it low. A start is the data
// line falling while the clock is high, a stop the data line rising while the clock is high. The
// slave samples data on rising clock edges and changes its own data output only after falling
// edges, as a real slave does.
//
// Write transfer: address 0x8E, a subaddress byte (register number), then data bytes into
// consecutive registers. Read transfer: address 0x8F, then the status byte, repeated while the
// master acknowledges. Status: bit 6 while the line standard is being detected (set by writing
// register 15 bit 7 to 1, cleared after kDetectReads status bytes), bit 5 for the 60-Hz standard,
// bit 0 when the decoder is locked to a signal (inputs 1 and 2 carry the camera, 3 has nothing).
#include "norgrab/sim_board.h"

namespace norgrab {

namespace {
constexpr int kDetectReads = 3;
}

uint8_t SimDecoder::status() const {
    const bool locked = signal_ && input() < 2;
    uint8_t s = 0;
    if (detecting_ > 0) s |= kDecoderDetecting;
    if (locked && standard60_) s |= kDecoderFound60;
    if (locked) s |= kDecoderLocked;
    return s;
}

uint8_t SimDecoder::nextReadByte() {
    const uint8_t s = status();
    ++statusReads_;
    if (detecting_ > 0 && !endlessDetection_) --detecting_;
    return s;
}

void SimDecoder::writeRegister(uint8_t value) {
    if (pointer_ < kDecoderRegisters) {
        const uint8_t old = regs_[pointer_];
        regs_[pointer_] = value;
        if (pointer_ == kDecoderDetect.reg && fieldValue(value, kDecoderDetect) &&
            !fieldValue(old, kDecoderDetect))
            detecting_ = kDetectReads;
    }
    if (pointer_ < 0xFF) ++pointer_;  // auto-increment
}

void SimDecoder::byteReceived() {
    const uint8_t byte = shift_;
    shift_ = 0;
    if (state_ == State::Address) {
        if ((byte & 0xFE) != kDecoderAddress) {
            state_ = State::Ignore;
            return;
        }
        readAddress_ = (byte & 1) != 0;
        slaveSda_ = 0;
        return;
    }
    // Write state: the first byte is the register number, then data.
    if (!haveSubaddress_) {
        pointer_ = byte;
        haveSubaddress_ = true;
    } else {
        writeRegister(byte);
    }
    slaveSda_ = 0;
}

// The data line changed while the clock is high: falling is a start (or repeated start),
// rising a stop.
void SimDecoder::startOrStop(int sda) {
    if (!sda) {
        state_ = present_ && refused_ == 0 ? State::Address : State::Ignore;
        if (present_ && refused_ > 0) --refused_;
        bits_ = 0;
        shift_ = 0;
        haveSubaddress_ = false;
        slaveSda_ = 1;
    } else {
        if (state_ != State::Idle) ++transfers_;
        state_ = State::Idle;
        slaveSda_ = 1;
    }
}

// Rising clock edge: the slave samples the data line.
void SimDecoder::sample(int sda) {
    switch (state_) {
        case State::Address:
        case State::Write:
            if (bits_ < 8) shift_ = static_cast<uint8_t>((shift_ << 1) | sda);
            ++bits_;
            break;
        case State::Read:
            if (bits_ == 8) masterAck_ = (sda == 0);
            ++bits_;
            break;
        default:
            break;
    }
}

// Falling clock edge: the slave drives its acknowledge or its next data bit.
void SimDecoder::drive() {
    switch (state_) {
        case State::Address:
        case State::Write:
            if (bits_ == 8) {
                byteReceived();
            } else if (bits_ >= 9) {
                slaveSda_ = 1;
                bits_ = 0;
                if (state_ == State::Address) {
                    state_ = readAddress_ ? State::Read : State::Write;
                    if (readAddress_) {
                        outByte_ = nextReadByte();
                        slaveSda_ = (outByte_ >> 7) & 1;
                    }
                }
            }
            break;
        case State::Read:
            if (bits_ > 0 && bits_ < 8) {
                slaveSda_ = (outByte_ >> (7 - bits_)) & 1;
            } else if (bits_ == 8) {
                slaveSda_ = 1;  // the master acknowledges
            } else if (bits_ >= 9) {
                bits_ = 0;
                if (masterAck_) {
                    outByte_ = nextReadByte();
                    slaveSda_ = (outByte_ >> 7) & 1;
                } else {
                    state_ = State::Ignore;
                    slaveSda_ = 1;
                }
            }
            break;
        default:
            break;
    }
}

int SimDecoder::lines(int masterSda, int scl) {
    masterSda &= 1;
    scl &= 1;
    const int sda = masterSda & slaveSda_;
    if (scl == scl_) {
        if (scl && sda != sda_) startOrStop(sda);
    } else if (scl) {
        sample(sda);
    } else {
        drive();
    }
    scl_ = scl;
    sda_ = masterSda & slaveSda_;
    return sda_;
}

}  // namespace norgrab
