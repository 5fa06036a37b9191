// libFuzzer target for drawings from the clipboard: any bytes as a metafile and as a block of
// private records. What is accepted must keep the table sound (links valid, the selection
// counted right) and must write back into a metafile our reader takes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "core/vector/drawing_clipboard.h"
#include "core/vector/render.h"
#include "core/vector/validate.h"
#include "core/vector/wmf.h"

namespace {

using namespace vistarel::vector;

void checkTable(const Drawing& d) {
    int flags = 0;
    for (const auto& o : d.objects) flags += o.selected != 0;
    if (flags != d.selectedCount) std::abort();
    std::vector<VectorObject> copy = d.objects;
    const auto v = validateObjects(copy);
    if (!v.accepted || v.brokenLinks != 0) std::abort();
    std::vector<Primitive> prims;
    for (const auto& o : d.objects) flattenObject(d, o, 8, true, prims);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);

    Drawing pasted;
    pasted.objects.push_back(VectorObject{});
    pasted.objects.back().group = 32767;
    pasted.objects.back().selected = 1;
    pasted.recountSelected();
    const auto before = pasted.objects.size();
    if (pasteWmf(bytes, pasted).isDone()) {
        checkTable(pasted);
        std::vector<uint8_t> again;
        std::vector<VectorObject> reread;
        if (!writeWmf(pasted, {}, again) || !decodeWmf(again, reread).isDone()) std::abort();
    } else if (pasted.objects.size() != before || pasted.selectedCount != 1) {
        std::abort();  // a refused paste changes nothing
    }

    Drawing records;
    if (pasteRecords(bytes, records).isDone()) {
        checkTable(records);
        if (packSelectedRecords(records).size() != size) std::abort();
    } else if (records.objectCount() != 0) {
        std::abort();
    }
    return 0;
}
