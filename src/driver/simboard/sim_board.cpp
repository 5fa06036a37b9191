// The simulated board's ports. Each access is one tick of the board's clock; the grab logic runs
// on that clock (see sim_board.h).
#include "norgrab/sim_board.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "../port_factory.h"

namespace norgrab {

namespace {

// The cast to unsigned char matters because tolower is undefined for negative values, which a
// plain char can hold; lower-casing lets "A.PGM" match.
bool isFrameFile(const std::filesystem::path& p) {
    std::string ext = p.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".pgm" || ext == ".ppm" || ext == ".pnm";
}

// An empty or missing source gives an empty list, and captureFrame then draws the test scene. A
// directory is filtered by extension, while a single named file is taken whatever its extension.
// Errors go into ec instead of being thrown.
std::vector<std::string> listSource(const std::string& source) {
    std::vector<std::string> files;
    if (source.empty()) return files;
    std::error_code ec;
    const std::filesystem::path path(source);
    if (std::filesystem::is_directory(path, ec)) {
        for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (it->is_regular_file(ec) && isFrameFile(it->path()))
                files.push_back(it->path().string());
        }
        // Directory order is unspecified, so the sort makes the frame sequence repeatable. It is
        // plain string order: "f10.pgm" comes before "f2.pgm".
        std::sort(files.begin(), files.end());
    } else if (std::filesystem::is_regular_file(path, ec)) {
        files.push_back(source);
    }
    return files;
}

}  // namespace

// Memory starts as 0x0080 words: luminance 0 with neutral chroma 128, which is black. The decoder
// is built from settings_, since the parameter has been moved from by then, so settings_ must stay
// declared before decoder_.
SimBoard::SimBoard(uint16_t base, SimSettings settings)
    : base_(base),
      settings_(std::move(settings)),
      memory_(static_cast<size_t>(kWidth) * kHeight, 0x0080),
      decoder_(!settings_.noBoard && !settings_.noAck, settings_.refusedTransfers) {
    decoder_.setSignal(true, settings_.standard60, settings_.noDetect);
    files_ = listSource(settings_.source);
}

void SimBoard::fill(uint16_t w) { std::fill(memory_.begin(), memory_.end(), w); }

// Moves a grab on by at most one phase per call. The picture is written only when Busy ends, so
// the old frame stays readable until then; with noEnd, Busy lasts for good.
void SimBoard::advance() {
    if (phase_ == Phase::Starting && clock_ >= phaseEnd_) {
        phase_ = Phase::Busy;
        phaseEnd_ = clock_ + kGrabAccesses;
    } else if (phase_ == Phase::Busy && !settings_.noEnd && clock_ >= phaseEnd_) {
        captureFrame();
        phase_ = Phase::Idle;
    }
}

// Reading either byte of the odd pixel (offsets 2 and 3) steps to the next pixel pair, while
// offsets 0 and 1 leave the address alone. A caller must therefore read the even pixel before the
// odd one.
uint8_t SimBoard::readRegister(unsigned offset) {
    switch (offset) {
        case 0:
            return static_cast<uint8_t>(cell(false));
        case 1:
            return static_cast<uint8_t>(cell(false) >> 8);
        case 2: {
            const auto v = static_cast<uint8_t>(cell(true));
            stepPair();
            return v;
        }
        case 3: {
            const auto v = static_cast<uint8_t>(cell(true) >> 8);
            stepPair();
            return v;
        }
        case kPortI2c:
            return static_cast<uint8_t>(0xFC | (busMaster_ & 2) |
                                        decoder_.sdaLevel(busMaster_ & 1));
        // Starting still reads as idle, as on a grab that has not begun. A driver has to see the
        // idle bit go away before its return means a finished frame.
        case kPortStatus:
            return phase_ == Phase::Busy ? 0x00 : kStatusIdle;
        default:
            return 0xFF;
    }
}

void SimBoard::writeRegister(unsigned offset, uint8_t value) {
    switch (offset) {
        case 0:
            cell(false) = static_cast<uint16_t>((cell(false) & 0xFF00) | value);
            break;
        case 1:
            cell(false) = static_cast<uint16_t>((cell(false) & 0x00FF) | (value << 8));
            break;
        case 2:
            cell(true) = static_cast<uint16_t>((cell(true) & 0xFF00) | value);
            stepPair();
            break;
        case 3:
            cell(true) = static_cast<uint16_t>((cell(true) & 0x00FF) | (value << 8));
            stepPair();
            break;
        case kPortControl:
            // Stored even during a grab; captureFrame takes the picture size from this value when
            // the grab ends.
            control_ = value;
            // Level, not edge: any write with the start bit while idle starts a grab.
            if ((value & kControlGrab) && phase_ == Phase::Idle && !settings_.noStart) {
                phase_ = Phase::Starting;
                phaseEnd_ = clock_ + kStartAccesses;
            }
            break;
        case kPortI2c: {
            busMaster_ = value & 3;
            const int sda = decoder_.lines(value & 1, (value >> 1) & 1);
            // The trace records the data level after the slave has acted, so its acknowledges show
            // up in bit 0 next to the clock in bit 1.
            if (recordBus_) busTrace_.push_back(static_cast<uint8_t>(sda | (value & 2)));
            break;
        }
        case kPortColumnLow:
            pairAddress_ = value;
            break;
        case kPortColumnHigh:
            // Each column write replaces the whole address: 4 written here selects pair 260, which
            // is pixels 520 and 521.
            pairAddress_ = 256u + value;
            break;
        case kPortRowEven:
            rowAddress_ = 2u * value;
            break;
        case kPortRowOdd:
            rowAddress_ = 2u * value + 1;
            break;
        default:
            break;
    }
}

uint8_t SimBoard::inb(uint16_t port) {
    tick();
    // The cast wraps a port below the base to a large offset, so one comparison rejects both
    // sides: base 0x300 and port 0x2FF give 0xFFFF. The clock has already ticked by then, even for
    // a foreign port.
    const unsigned offset = static_cast<uint16_t>(port - base_);
    if (offset >= kPortCount) return 0xFF;
    ++reads_[offset];
    return settings_.noBoard ? 0xFF : readRegister(offset);
}

uint16_t SimBoard::inw(uint16_t port) {
    tick();
    const unsigned offset = static_cast<uint16_t>(port - base_);
    if (offset >= kPortCount) return 0xFFFF;
    ++reads_[offset];
    if (settings_.noBoard) return 0xFFFF;
    if (offset == 0) return cell(false);
    if (offset == 2) {
        const uint16_t v = cell(true);
        stepPair();
        return v;
    }
    // Other offsets are put together from two byte registers with their side effects, yet count as
    // one tick and one read. Past the last port the high byte reads 0xFF.
    const uint8_t low = readRegister(offset);
    return static_cast<uint16_t>(
        low | (offset + 1 < kPortCount ? readRegister(offset + 1) << 8 : 0xFF00));
}

void SimBoard::outb(uint16_t port, uint8_t value) {
    tick();
    const unsigned offset = static_cast<uint16_t>(port - base_);
    if (offset >= kPortCount) return;
    ++writes_[offset];
    if (!settings_.noBoard) writeRegister(offset, value);
}

void SimBoard::outw(uint16_t port, uint16_t value) {
    tick();
    const unsigned offset = static_cast<uint16_t>(port - base_);
    if (offset >= kPortCount) return;
    ++writes_[offset];
    if (settings_.noBoard) return;
    if (offset == 0) {
        cell(false) = value;
    } else if (offset == 2) {
        cell(true) = value;
        stepPair();
    } else {
        // Outside the two data ports only the low byte of a word is written.
        writeRegister(offset, static_cast<uint8_t>(value));
    }
}

void SimBoard::insb(uint16_t port, uint8_t* dst, size_t count) {
    // The port stays the same for the whole string, and every byte costs a tick and a counted
    // read.
    for (size_t i = 0; i < count; ++i) dst[i] = inb(port);
}

std::unique_ptr<PortIo> makeSimulatedPorts(uint16_t base, const SimSettings& settings) {
    return std::make_unique<SimBoard>(base, settings);
}

}  // namespace norgrab
