// Feeds arbitrary bytes to the MacPaint decoder: it must refuse or decode, never crash or hang.
#include <cstddef>
#include <cstdint>

#include "core/formats/macpaint_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vistarel::formats::PictureFile out;
    vistarel::common::Progress progress;
    (void)vistarel::formats::readMacPaintPicture({data, size}, out, progress);
    return 0;
}
