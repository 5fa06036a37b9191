// The capture board "VCAP": its private record, port bit helpers, the hand-driven I2C bus and the
// video decoder routines. Exported so that tests and tools can drive single transfers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "norgrab.h"
#include "norgrab/port_io.h"

namespace norgrab {

// Port offsets relative to IOAddress.
enum : uint16_t {
    kPortEvenData = 0,    // +0 chroma, +1 luminance of the even pixel
    kPortOddData = 2,     // +2 chroma, +3 luminance of the odd pixel; steps to the next pair
    kPortControl = 8,     // bit 0 start grab, bit 1 60-Hz line standard
    kPortI2c = 10,        // bit 0 SDA, bit 1 SCL
    kPortColumnLow = 12,  // (x / 2) mod 256 for x below 512
    kPortColumnHigh = 13,
    kPortRowEven = 14,  // y / 2 for even rows
    kPortRowOdd = 15,
    kPortStatus = 24,  // bit 2: 1 while idle
    kPortCount = 32
};

// Bits of the control port (weights for vcapWritePortBits) and of the status port.
constexpr uint16_t kControlGrab = 0x01;  // starts a grab
constexpr uint16_t kControl60Hz = 0x02;  // 60-Hz line standard, 480 visible lines
constexpr uint8_t kStatusIdle = 0x04;    // 1 while the grab logic is idle

constexpr uint16_t kDecoderAddress = 0x8E;
constexpr uint16_t kNoSubaddress = 0x1000;
constexpr uint16_t kReadOnly = 0x4000;  // dmsdGetSet: change nothing
constexpr int kDecoderRegisters = 25;
extern NORGRAB_API const uint8_t kDecoderDefaults[kDecoderRegisters];

// A bit field of a decoder register as dmsdGetSet takes it: the register, the value of the
// field's lowest bit and the field's values (1 for one bit, 3 for two bits).
struct DecoderField {
    int reg;
    uint16_t weight;
    uint16_t mask;
};
// The fields the board driver sets; the simulated decoder reads the same ones.
constexpr DecoderField kDecoderMonochrome{6, 0x80, 1};  // colour killer: grey modes
constexpr DecoderField kDecoderBypass{13, 0x01, 1};     // the bypass setting of mode 5
constexpr DecoderField kDecoderEnable{13, 0x80, 1};     // 1 in every mode
constexpr DecoderField kDecoderInput{14, 0x01, 3};      // input - 1
constexpr DecoderField kDecoderSVideo{14, 0x04, 1};     // Y/C input; also set while detecting
constexpr DecoderField kDecoder60Hz{15, 0x40, 1};       // 60-Hz line standard
constexpr DecoderField kDecoderDetect{15, 0x80, 1};     // rising to 1 starts standard detection
// The value of a field in a register's value.
constexpr uint16_t fieldValue(uint16_t registerValue, DecoderField f) {
    return static_cast<uint16_t>((registerValue / f.weight) & f.mask);
}
// Bits of the decoder's status byte (dmsdGet).
constexpr uint16_t kDecoderLocked = 0x01;     // locked to a signal
constexpr uint16_t kDecoderFound60 = 0x20;    // the signal has the 60-Hz line standard
constexpr uint16_t kDecoderDetecting = 0x40;  // line-standard detection still running

// Polling limits of the board.
constexpr int kDetectPolls = 5000;
constexpr int kGrabPolls = 30000;

// Hand-driven I2C bus: the port of the last transfer and the last value written to it.
struct I2cBus {
    PortIo* io = nullptr;
    uint16_t port = 0;
    uint8_t lines = 3;  // both lines released
};

// Fault and source switches of the simulated board (configuration keys SIM...).
struct SimSettings {
    bool noBoard = false;      // nothing answers on the board's ports
    bool noAck = false;        // the video decoder never acknowledges
    bool noStart = false;      // a grab never starts
    bool noEnd = false;        // a grab never ends
    bool noDetect = false;     // the decoder never finishes detecting the line standard
    int refusedTransfers = 0;  // the decoder ignores this many transfers first (a waking bus)
    bool standard60 = false;   // the camera sends the 60-Hz line standard
    std::string source;        // PGM/PPM file or folder of them; empty: the built-in test scene
};

// The board's private record (GLOB_T::PrivateData), shared by all duplicates of a handle.
struct PCG_T {
    uint16_t dmsd[kDecoderRegisters] = {};  // decoder register shadow; the low byte is sent
    uint16_t shadow[kPortCount] = {};       // last value written to each port
    uint16_t columnAddress = 0;             // last column and row address written
    uint16_t rowAddress = 0;
    I2cBus bus;
    std::unique_ptr<PortIo> io;
};

// Board configuration read from the configuration file.
struct BoardConfig {
    bool haveIoAddr = false;
    bool ioAddrError = false;
    uint16_t ioAddr = 0;
    bool rawPorts = false;
    SimSettings sim;
};

// Reads "key value" pairs, whitespace separated, up to the end of the file. Unknown keys are
// skipped; over-long tokens never overflow anything and count as invalid values.
NORGRAB_API BoardConfig readBoardConfig(FILE* file);

// The board record behind a handle, or null.
NORGRAB_API PCG_T* vcapBoard(DEV_T* dev);

// Shadowed bit fields of write-only ports.
NORGRAB_API void vcapWritePortBits(DEV_T* dev, uint16_t port, uint16_t weight, uint16_t mask,
                                   uint16_t value);
NORGRAB_API uint16_t vcapReadPortBits(DEV_T* dev, uint16_t port, uint16_t weight, uint16_t mask);
NORGRAB_API uint16_t vcapReadPortBitsHard(DEV_T* dev, uint16_t port, uint16_t weight,
                                          uint16_t mask);

// I2C bus lines and bytes.
NORGRAB_API void SDAH(I2cBus& bus);
NORGRAB_API void SDAL(I2cBus& bus);
NORGRAB_API void SCLH(I2cBus& bus);
NORGRAB_API void SCLL(I2cBus& bus);
NORGRAB_API int SDAinput(I2cBus& bus);
NORGRAB_API void StartI2C(I2cBus& bus);
NORGRAB_API void StopI2C(I2cBus& bus);
NORGRAB_API int SendByte(I2cBus& bus, uint8_t byte);
NORGRAB_API void ReceiveByte(I2cBus& bus, uint8_t& dst, bool last);
// Results 0 success, 1 failure.
NORGRAB_API int I2CSendData(I2cBus& bus, uint16_t port, uint16_t device, uint16_t subaddress,
                            int count, const uint16_t* values);
NORGRAB_API int I2CReceiveData(I2cBus& bus, uint16_t port, uint16_t device, uint16_t subaddress,
                               int count, uint16_t* dst);

// Video decoder at 0x8E. Each ORs its transfer result into acc.
NORGRAB_API int dmsdInit(I2cBus& bus, uint16_t port, uint16_t& acc, uint16_t* shadow);
NORGRAB_API uint16_t dmsdGetSet(I2cBus& bus, uint16_t port, uint16_t& acc, uint16_t* shadow,
                                int reg, uint16_t weight, uint16_t mask, uint16_t value);
NORGRAB_API uint16_t dmsdGet(I2cBus& bus, uint16_t port, uint16_t& acc, uint16_t weight,
                             uint16_t mask);

// The 3-3-2 colour byte of a pixel with luminance y and colour differences u, v (offset 128).
NORGRAB_API uint8_t vcapRgb332(uint8_t y, uint8_t u, uint8_t v);

}  // namespace norgrab
