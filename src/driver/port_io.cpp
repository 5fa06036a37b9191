// The port interface's one out-of-line member, so that its type information lives in the library.
#include "norgrab/port_io.h"

namespace norgrab {

PortIo::~PortIo() = default;

}  // namespace norgrab
