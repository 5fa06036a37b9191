// Feeds arbitrary bytes to the PNG reader: it must refuse or decode, never crash or hang.
#include <cstddef>
#include <cstdint>

#include "core/formats/png.h"
#include "fuzz_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (fuzz_limits::pngTooLarge(data, size)) return 0;
    vistarel::formats::PictureFile out;
    out.limits.maxPaddedPixels = fuzz_limits::kMaxPaddedPixels;
    vistarel::common::Progress progress;
    (void)vistarel::formats::readPngPicture({data, size}, out, progress);
    return 0;
}
