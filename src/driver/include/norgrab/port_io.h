// The only way the driver reaches hardware: byte and word port reads and writes, and string reads.
// Ports are absolute (base address + offset), as on the ISA bus.
#pragma once

#include <cstddef>
#include <cstdint>

#include "norgrab.h"

namespace norgrab {

class NORGRAB_API PortIo {
public:
    virtual ~PortIo();
    virtual uint8_t inb(uint16_t port) = 0;
    virtual uint16_t inw(uint16_t port) = 0;
    virtual void outb(uint16_t port, uint8_t value) = 0;
    virtual void outw(uint16_t port, uint16_t value) = 0;
    // count byte reads of the same port, as the x86 string instruction does
    virtual void insb(uint16_t port, uint8_t* dst, size_t count) = 0;
};

}  // namespace norgrab
