// libFuzzer target for the simulated board's frame files: see driver_fuzz_check.h.
#include "driver_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    norgrab::fuzz::checkSimFrame(data, size);
    return 0;
}
