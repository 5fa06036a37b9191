/*
 * Turns the selected objects into a block of fixed-size records and back; a paste decodes the
 * whole block first and reaches the drawing only through mergeObjects.
 */
#include "core/vector/drawing_clipboard.h"

#include "core/vector/vmg.h"

namespace vistarel::vector {

using common::Outcome;
using common::Reason;

std::vector<uint8_t> packSelectedRecords(const Drawing& drawing) {
    std::vector<uint8_t> block;
    for (const auto& o : drawing.objects) {
        if (o.selected == 0) continue;
        block.resize(block.size() + kRecordSize);
        // The resize may move the buffer, so the target is computed from its new end.
        encodeObject(o, block.data() + block.size() - kRecordSize);
    }
    return block;
}

Outcome unpackRecords(std::span<const uint8_t> block, std::vector<VectorObject>& objects) {
    objects.clear();
    // An empty block passes both checks and yields an empty list.
    if (block.size() % kRecordSize != 0) return Outcome::refused(Reason::CorruptData);
    const size_t n = block.size() / kRecordSize;
    if (n > size_t{kMaxObjects}) return Outcome::refused(Reason::TooLarge);
    objects.reserve(n);
    for (size_t i = 0; i < n; ++i) objects.push_back(decodeObject(block.data() + i * kRecordSize));
    return Outcome::done();
}

Outcome pasteRecords(std::span<const uint8_t> block, Drawing& drawing) {
    std::vector<VectorObject> objects;
    if (auto r = unpackRecords(block, objects); !r.isDone()) return r;
    return mergeObjects(drawing, std::move(objects), true);
}

}  // namespace vistarel::vector
