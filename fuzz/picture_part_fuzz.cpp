// libFuzzer target: see picture_part_fuzz_check.h.
#include "picture_part_fuzz_check.h"

// An input that breaks a rule aborts inside checkPicturePart and never returns 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vistarel::fuzz::checkPicturePart(data, size);
    return 0;
}
