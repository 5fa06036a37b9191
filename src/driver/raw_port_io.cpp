// Direct x86 port access, used only when the configuration says "PORTS RAW". The process needs
// the right to use the board's 32 ports (ioperm, normally root); without it the open fails with a
// clear error instead of a crash on the first port instruction.
#include "port_factory.h"

#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__))
#include <sys/io.h>
#define NORGRAB_HAVE_RAW_PORTS 1
#endif

namespace norgrab {

#ifdef NORGRAB_HAVE_RAW_PORTS
namespace {

class RawPorts final : public PortIo {
public:
    explicit RawPorts(uint16_t base) : base_(base) {}
    ~RawPorts() override { ioperm(base_, kPortCount, 0); }

    // Ports outside the granted block would fault: they read as an empty bus and ignore writes.
    uint8_t inb(uint16_t port) override { return mine(port, 1) ? ::inb(port) : 0xFF; }
    uint16_t inw(uint16_t port) override { return mine(port, 2) ? ::inw(port) : 0xFFFF; }
    void outb(uint16_t port, uint8_t value) override {
        if (mine(port, 1)) ::outb(value, port);
    }
    void outw(uint16_t port, uint16_t value) override {
        if (mine(port, 2)) ::outw(value, port);
    }
    void insb(uint16_t port, uint8_t* dst, size_t count) override {
        if (mine(port, 1))
            ::insb(port, dst, static_cast<unsigned long>(count));
        else
            for (size_t i = 0; i < count; ++i) dst[i] = 0xFF;
    }

private:
    bool mine(uint16_t port, unsigned width) const {
        return port >= base_ && static_cast<unsigned>(port - base_) + width <= kPortCount;
    }
    uint16_t base_;
};

}  // namespace

std::unique_ptr<PortIo> makeRawPorts(uint16_t base) {
    if (ioperm(base, kPortCount, 1) != 0) return nullptr;
    return std::make_unique<RawPorts>(base);
}
#else
std::unique_ptr<PortIo> makeRawPorts(uint16_t) { return nullptr; }
#endif

}  // namespace norgrab
