// Where the board's ports come from: the simulated board, or the x86 ports themselves.
#pragma once

#include <memory>

#include "norgrab/board.h"
#include "norgrab/port_io.h"

namespace norgrab {

std::unique_ptr<PortIo> makeSimulatedPorts(uint16_t base, const SimSettings& settings);
// Null when the process may not use the ports (or the platform has none).
std::unique_ptr<PortIo> makeRawPorts(uint16_t base);

}  // namespace norgrab
