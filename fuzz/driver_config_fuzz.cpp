// libFuzzer target for the driver's configuration file: see driver_fuzz_check.h.
#include "driver_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    norgrab::fuzz::checkBoardConfig(data, size);
    return 0;
}
