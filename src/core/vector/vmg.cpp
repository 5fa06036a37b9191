/*
 * Reads, writes and merges drawings stored as a record count followed by fixed-size records.
 * Opening a file replaces the object table, while merging appends to it. Both decode into a
 * separate vector and pass it through validateObjects first, so refused input leaves the drawing
 * as it was. The writers build the whole file in memory before anything goes to disk.
 */
#include "core/vector/vmg.h"

#include <algorithm>
#include <bitset>

#include "core/common/endian.h"
#include "core/common/file_io.h"
#include "core/common/messages.h"
#include "core/vector/validate.h"

namespace vistarel::vector {

using common::Outcome;
using common::Reason;

namespace {

// Largest value of the int16_t group field; the tables below have one entry more, so the number
// itself can serve as an index.
constexpr int kMaxGroup = 32767;

Outcome unreadable(Reason reason) { return Outcome::refused(reason, msg::kCannotRead); }

// Count and records, checked for size only.
Outcome decodeRecords(std::span<const uint8_t> file, std::vector<VectorObject>& objects) {
    // Emptied before the first check, so a refused file leaves no old records in the vector.
    objects.clear();
    if (file.size() < kVmgHeaderSize) return unreadable(Reason::Truncated);
    // Read as signed: the bytes FF FF give -1 and are refused as corrupt, not as too large.
    const int n = static_cast<int16_t>(common::getLE16(file.data()));
    if (n < 0) return unreadable(Reason::CorruptData);
    if (n > kMaxObjects) return unreadable(Reason::TooLarge);
    // Three records need 624 bytes after the header. Bytes beyond the last record are ignored.
    if (file.size() < kVmgHeaderSize + kRecordSize * static_cast<size_t>(n))
        return unreadable(Reason::Truncated);
    objects.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        objects.push_back(
            decodeObject(file.data() + kVmgHeaderSize + kRecordSize * static_cast<size_t>(i)));
    return Outcome::done();
}

void appendRecord(std::vector<uint8_t>& out, const VectorObject& o) {
    const size_t at = out.size();
    out.resize(at + kRecordSize);
    encodeObject(o, out.data() + at);
}

// Sets the length to that of the header alone, so it has to run before the first appendRecord.
void putCount(std::vector<uint8_t>& out, int n) {
    out.resize(kVmgHeaderSize);
    common::putLE16(out.data(), static_cast<uint16_t>(n));
}

}  // namespace

Outcome decodeVmg(std::span<const uint8_t> file, std::vector<VectorObject>& objects) {
    if (auto r = decodeRecords(file, objects); !r.isDone()) return r;
    for (auto& o : objects) o.selected = 0;
    // Only unusable fields or too many records refuse the file; bad links are broken in place and
    // the objects stay.
    if (!validateObjects(objects).accepted) {
        objects.clear();
        return unreadable(Reason::CorruptData);
    }
    return Outcome::done();
}

Outcome readVmg(std::span<const uint8_t> file, Drawing& drawing) {
    std::vector<VectorObject> objects;
    if (auto r = decodeVmg(file, objects); !r.isDone()) return r;
    // The swap hands over this vector's capacity too, so the full table size is reserved here as
    // the Drawing constructor does.
    objects.reserve(kMaxObjects);
    drawing.objects.swap(objects);
    drawing.selectedCount = 0;
    return Outcome::done();
}

bool writeVmg(const Drawing& drawing, std::vector<uint8_t>& out) {
    out.clear();
    if (drawing.objectCount() > kMaxObjects) return false;
    out.reserve(kVmgHeaderSize + kRecordSize * drawing.objects.size());
    putCount(out, drawing.objectCount());
    // Iterates over copies, so clearing the flag for the file does not deselect anything in the
    // drawing.
    for (VectorObject o : drawing.objects) {
        o.selected = 0;
        appendRecord(out, o);
    }
    return true;
}

// File groups up to the drawing's highest number g move to f + g, or to the lowest free number if
// that is taken or too large; higher ones stay. With drawing groups 2 and 5 and file groups 2, 3,
// 7, g is 5: 2 would become 7, which the file keeps, so it gets 1; 3 becomes 8; 7 stays.
std::vector<int16_t> renumberMergedGroups(const Drawing& drawing,
                                          const std::vector<int16_t>& fileGroups) {
    const int g = highestGroup(drawing);
    std::bitset<kMaxGroup + 1> used;
    for (const auto& o : drawing.objects)
        if (o.group > 0) used.set(static_cast<size_t>(o.group));
    // All kept numbers must be marked as used before the first new one is given out, or a moved
    // group could fuse with a kept one.
    std::bitset<kMaxGroup + 1> moving;
    for (int16_t f : fileGroups) {
        if (f > 0 && f <= g)
            moving.set(static_cast<size_t>(f));
        else if (f > 0)
            used.set(static_cast<size_t>(f));  // kept as it is
    }
    std::vector<int16_t> newNumber(kMaxGroup + 1, 0);
    size_t lowestFree = 1;
    for (int f = 1; f <= g; ++f) {
        if (!moving.test(static_cast<size_t>(f))) continue;
        int target = f + g;
        if (target > kMaxGroup || used.test(static_cast<size_t>(target))) {
            // At most 4000 numbers are taken, so a free one always exists.
            while (used.test(lowestFree)) ++lowestFree;
            target = static_cast<int>(lowestFree);
        }
        // Marked at once so that no later group gets the same number. Marks are never removed,
        // which lets lowestFree move only forward.
        used.set(static_cast<size_t>(target));
        newNumber[static_cast<size_t>(f)] = static_cast<int16_t>(target);
    }
    std::vector<int16_t> result;
    result.reserve(fileGroups.size());
    // Members of one file group get the same new number and so stay together; 0 and negative
    // values pass through.
    for (int16_t f : fileGroups)
        result.push_back(f > 0 && f <= g ? newNumber[static_cast<size_t>(f)] : f);
    return result;
}

Outcome mergeObjects(Drawing& drawing, std::vector<VectorObject> objects, bool renumberGroups) {
    if (!drawing.hasRoomFor(static_cast<int>(objects.size())))
        return Outcome::refused(Reason::TooLarge);
    std::vector<int16_t> groups;
    groups.reserve(objects.size());
    for (auto& o : objects) {
        // Links are indices into the source table and would point at unrelated objects here. They
        // are broken before validation, which then has only the fields to judge.
        if (o.prevLink != -1 || o.nextLink != -1) breakLinks(o);
        // The merged objects join the current selection, which is why selectedCount grows by their
        // number below.
        o.selected = 1;
        groups.push_back(o.group);
    }
    if (!validateObjects(objects).accepted) return Outcome::refused(Reason::CorruptData);
    if (renumberGroups) {
        const auto renumbered = renumberMergedGroups(drawing, groups);
        for (size_t i = 0; i < objects.size(); ++i) objects[i].group = renumbered[i];
    }
    drawing.objects.insert(drawing.objects.end(), objects.begin(), objects.end());
    drawing.selectedCount += static_cast<int>(objects.size());
    return Outcome::done();
}

// Unlike mergeObjects this keeps contours intact, leaves group numbers as they are and adds
// nothing to the selection.
Outcome appendStoredObjects(Drawing& drawing, std::vector<VectorObject> objects) {
    if (!drawing.hasRoomFor(static_cast<int>(objects.size())))
        return Outcome::refused(Reason::TooLarge);
    for (auto& o : objects) o.selected = 0;
    // Has to come before the shift below, because validation treats the links as indices into this
    // vector alone.
    if (!validateObjects(objects).accepted) return Outcome::refused(Reason::CorruptData);
    const int base = drawing.objectCount();
    for (auto& o : objects) {
        // With 10 objects already in the table, a link to record 1 becomes 11; -1 means no link
        // and must not be shifted. The room check keeps the sum below 2000, so it fits the field.
        if (o.prevLink != -1) o.prevLink = static_cast<int16_t>(o.prevLink + base);
        if (o.nextLink != -1) o.nextLink = static_cast<int16_t>(o.nextLink + base);
    }
    drawing.objects.insert(drawing.objects.end(), objects.begin(), objects.end());
    return Outcome::done();
}

Outcome mergeVmg(std::span<const uint8_t> file, Drawing& drawing) {
    std::vector<VectorObject> objects;
    if (auto r = decodeRecords(file, objects); !r.isDone()) return r;
    // decodeRecords has checked sizes only; the field checks happen inside mergeObjects.
    Outcome merged = mergeObjects(drawing, std::move(objects), true);
    // Unusable records make the file unreadable; records that do not fit are left out
    // without a word.
    if (merged.reason() == Reason::CorruptData) return unreadable(Reason::CorruptData);
    return merged;
}

bool writeSelectedVmg(const Drawing& drawing, std::vector<uint8_t>& out) {
    out.clear();
    // Counted from the flags, so the count always matches the records that follow.
    const auto n = std::count_if(drawing.objects.begin(), drawing.objects.end(),
                                 [](const VectorObject& o) { return o.selected != 0; });
    if (n > kMaxObjects) return false;
    putCount(out, static_cast<int>(n));
    for (VectorObject o : drawing.objects) {
        if (o.selected == 0) continue;
        o.selected = 0;
        // Indices into the full table would name the wrong records in a file that holds only part
        // of it.
        o.prevLink = o.nextLink = -1;
        appendRecord(out, o);
    }
    return true;
}

Outcome loadVmgFile(const std::string& path, Drawing& drawing) {
    common::ByteBlock bytes;
    if (!common::readWholeFile(path, bytes)) return unreadable(Reason::ReadFailed);
    return readVmg(bytes, drawing);
}

Outcome mergeVmgFile(const std::string& path, Drawing& drawing) {
    common::ByteBlock bytes;
    if (!common::readWholeFile(path, bytes)) return unreadable(Reason::ReadFailed);
    return mergeVmg(bytes, drawing);
}

Outcome saveVmgFile(const std::string& path, Drawing& drawing) {
    std::vector<uint8_t> bytes;
    if (!writeVmg(drawing, bytes)) return Outcome::refused(Reason::TooLarge, msg::kSaveFailed);
    if (!common::writeFileAtomically(path, bytes))
        return Outcome::refused(Reason::WriteFailed, msg::kSaveFailed);
    // Reached only after the file has been written, so a failed save still counts as unsaved
    // changes.
    drawing.drawingModified = false;
    return Outcome::done();
}

// Leaves drawingModified as it is, since a file of selected objects does not save the drawing.
Outcome saveSelectedVmgFile(const std::string& path, const Drawing& drawing) {
    std::vector<uint8_t> bytes;
    if (!writeSelectedVmg(drawing, bytes))
        return Outcome::refused(Reason::TooLarge, msg::kSaveFailed);
    if (!common::writeFileAtomically(path, bytes))
        return Outcome::refused(Reason::WriteFailed, msg::kSaveFailed);
    return Outcome::done();
}

}  // namespace vistarel::vector
