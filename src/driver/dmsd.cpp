// The digital multi-standard video decoder at I2C address 0x8E: register loading, bit-field
// changes against a shadow of its registers, and its status byte.
#include "norgrab/board.h"

namespace norgrab {

const uint8_t kDecoderDefaults[kDecoderRegisters] = {
    0x50, 0x30, 0x00, 0xE8, 0xB6, 0xE4, 0x01, 0x00, 0xF8, 0xF8, 0x90, 0x90, 0x00,
    0x00, 0x78, 0x99, 0x00, 0x59, 0x00, 0x00, 0x34, 0x0A, 0xF4, 0xCE, 0xF4};

int dmsdInit(I2cBus& bus, uint16_t port, uint16_t& acc, uint16_t* shadow) {
    for (int i = 0; i < kDecoderRegisters; ++i) shadow[i] = kDecoderDefaults[i];
    const int result = I2CSendData(bus, port, kDecoderAddress, 0, kDecoderRegisters, shadow);
    acc |= static_cast<uint16_t>(result);
    return result;
}

uint16_t dmsdGetSet(I2cBus& bus, uint16_t port, uint16_t& acc, uint16_t* shadow, int reg,
                    uint16_t weight, uint16_t mask, uint16_t value) {
    if (reg < 0 || reg >= kDecoderRegisters) {
        acc |= 1;
        return 0;
    }
    const uint16_t previous = static_cast<uint16_t>((shadow[reg] / (weight ? weight : 1)) & mask);
    if (value == kReadOnly) return previous;
    // The value is masked so that it can never spill into the neighbouring fields.
    const uint16_t field = static_cast<uint16_t>(weight * mask);
    shadow[reg] = static_cast<uint16_t>((shadow[reg] & ~field) | (weight * (value & mask)));
    acc |= static_cast<uint16_t>(
        I2CSendData(bus, port, kDecoderAddress, static_cast<uint16_t>(reg), 1, &shadow[reg]));
    return previous;
}

uint16_t dmsdGet(I2cBus& bus, uint16_t port, uint16_t& acc, uint16_t weight, uint16_t mask) {
    // 0 when the transfer fails, never an unread value.
    uint16_t status = 0;
    const int result = I2CReceiveData(bus, port, kDecoderAddress, kNoSubaddress, 1, &status);
    acc |= static_cast<uint16_t>(result);
    if (result) status = 0;
    return static_cast<uint16_t>(((status & 0xFF) / (weight ? weight : 1)) & mask);
}

}  // namespace norgrab
