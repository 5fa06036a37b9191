// The I2C bus to the video decoder, driven by hand: SDA is bit 0 and SCL bit 1 of one board
// port; writing 1 releases a line. Each line change is one port write of the whole line shadow,
// and the port access itself is the only delay between changes.
#include "norgrab/board.h"

namespace norgrab {

namespace {

void setLine(I2cBus& bus, uint8_t bit, bool high) {
    bus.lines =
        high ? static_cast<uint8_t>(bus.lines | bit) : static_cast<uint8_t>(bus.lines & ~bit);
    if (bus.io) bus.io->outb(bus.port, bus.lines);
}

}  // namespace

void SDAH(I2cBus& bus) { setLine(bus, 1, true); }
void SDAL(I2cBus& bus) { setLine(bus, 1, false); }
void SCLH(I2cBus& bus) { setLine(bus, 2, true); }
void SCLL(I2cBus& bus) { setLine(bus, 2, false); }
int SDAinput(I2cBus& bus) { return bus.io ? (bus.io->inb(bus.port) & 1) : 1; }

void StartI2C(I2cBus& bus) {
    SCLH(bus);
    SDAL(bus);
    SCLL(bus);
}

void StopI2C(I2cBus& bus) {
    SDAL(bus);
    SCLH(bus);
    SDAH(bus);
}

int SendByte(I2cBus& bus, uint8_t byte) {
    for (int bit = 7; bit >= 0; --bit) {
        if ((byte >> bit) & 1)
            SDAH(bus);
        else
            SDAL(bus);
        SCLH(bus);
        SCLL(bus);
    }
    SDAH(bus);
    SCLH(bus);
    const int nack = SDAinput(bus);
    SCLL(bus);
    return nack;
}

void ReceiveByte(I2cBus& bus, uint8_t& dst, bool last) {
    SDAH(bus);
    dst = 0;
    SCLL(bus);
    for (int i = 0; i < 8; ++i) {
        SCLH(bus);
        dst = static_cast<uint8_t>((dst << 1) | SDAinput(bus));
        SCLL(bus);
    }
    if (last)
        SDAH(bus);
    else
        SDAL(bus);
    SCLH(bus);
    SCLL(bus);
    SDAH(bus);
}

int I2CSendData(I2cBus& bus, uint16_t port, uint16_t device, uint16_t subaddress, int count,
                const uint16_t* values) {
    bus.port = port;
    StartI2C(bus);
    if (SendByte(bus, static_cast<uint8_t>(device & 0xFE))) {
        StopI2C(bus);
        return 1;
    }
    // Bit 0 of the device address: ignore missing acknowledges after the address byte.
    const bool ignoreAck = (device & 1) != 0;
    if (subaddress != kNoSubaddress) {
        if (SendByte(bus, static_cast<uint8_t>(subaddress & 0xFF)) && !ignoreAck) {
            StopI2C(bus);
            return 1;
        }
    }
    for (int i = 0; values && i < count; ++i) {
        if (SendByte(bus, static_cast<uint8_t>(values[i] & 0xFF)) && !ignoreAck) {
            StopI2C(bus);
            return 1;
        }
    }
    StopI2C(bus);
    return 0;
}

int I2CReceiveData(I2cBus& bus, uint16_t port, uint16_t device, uint16_t subaddress, int count,
                   uint16_t* dst) {
    bus.port = port;
    StartI2C(bus);
    if (SendByte(bus, static_cast<uint8_t>(device | 1))) {
        StopI2C(bus);
        return 1;
    }
    if (subaddress != kNoSubaddress) {
        if (SendByte(bus, static_cast<uint8_t>(subaddress & 0xFF)) && !(device & 1)) {
            StopI2C(bus);
            return 1;
        }
    }
    SDAH(bus);
    for (int i = 0; dst && i < count; ++i) {
        uint8_t byte = 0;
        ReceiveByte(bus, byte, i == count - 1);
        dst[i] = static_cast<uint16_t>((dst[i] & 0xFF00) | byte);
    }
    StopI2C(bus);
    return 0;
}

}  // namespace norgrab
