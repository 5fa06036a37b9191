// libFuzzer target for the settings file VISTAREL.INI: see settings_fuzz_check.h.
#include "settings_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vistarel::fuzz::checkSettings(data, size);
    return 0;
}
