// libFuzzer target: see tiff_fuzz_check.h.
#include "tiff_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vistarel::fuzz::checkPackBits(data, size);
    return 0;
}
