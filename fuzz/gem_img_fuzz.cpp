// Feeds arbitrary bytes to the GEM IMG decoder: it must refuse or decode, never crash or hang.
#include <cstddef>
#include <cstdint>

#include "core/formats/gem_img_reader.h"
#include "fuzz_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (fuzz_limits::gemTooLarge(data, size)) return 0;
    vistarel::formats::PictureFile out;
    out.limits.maxPaddedPixels = fuzz_limits::kMaxPaddedPixels;
    vistarel::common::Progress progress;
    (void)vistarel::formats::readGemPicture({data, size}, out, progress);
    return 0;
}
