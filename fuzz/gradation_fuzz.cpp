// libFuzzer target for gradation files (".GRA"): see settings_fuzz_check.h.
#include "settings_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vistarel::fuzz::checkGradation(data, size);
    return 0;
}
