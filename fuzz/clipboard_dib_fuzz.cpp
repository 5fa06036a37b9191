// Feeds arbitrary bytes to the clipboard's packed-bitmap decoder: it must refuse or decode,
// never crash or hang.
#include <cstddef>
#include <cstdint>

#include "core/document/clipboard_dib.h"
#include "fuzz_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (fuzz_limits::dibTooLarge(data, size)) return 0;
    vistarel::document::Picture picture;
    vistarel::document::unpackPicture({data, size}, picture);
    return 0;
}
