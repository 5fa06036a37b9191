// libFuzzer target for the JPEG reader: any bytes must be refused or decoded without a
// fault; what decodes is written again at a quality picked from the input and must read
// back at the same size and type.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/common/progress.h"
#include "core/formats/jpeg_decoder.h"
#include "core/formats/jpeg_encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vistarel;
    common::Progress progress;
    formats::PictureFile in;
    if (!formats::readJpegPicture(std::span<const uint8_t>(data, size), in, progress).isDone())
        return 0;
    const document::Picture& p = in.picture;
    if (uint64_t{p.width()} * p.height() > (1u << 20)) return 0;  // keep runs fast

    static constexpr int kQualities[] = {30, 75, 100};
    const int quality = kQualities[(size ? data[size - 1] : 0) % 3];
    vistarel::common::ByteBlock file;
    if (!formats::encodeJpegPicture(p, quality, file, progress).isDone()) __builtin_trap();
    formats::PictureFile back;
    if (!formats::readJpegPicture(file, back, progress).isDone() ||
        back.picture.width() != p.width() || back.picture.height() != p.height() ||
        back.picture.pictureType != p.pictureType)
        __builtin_trap();
    return 0;
}
