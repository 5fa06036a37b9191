/*
 * Converts object records to and from their fixed byte layout and does the bookkeeping of the
 * drawing's table. The encoder and decoder mirror each other offset by offset, so a change to one
 * must be made in the other as well. The table functions leave the selected flags and their cached
 * count to the caller, except where the count is reset or recounted.
 */
#include "core/vector/vector_object.h"

#include <algorithm>

#include "core/common/endian.h"

namespace vistarel::vector {

using namespace common;

// Writes exactly 208 bytes, so the buffer must have that much room. The 32-bit fields sit at
// unaligned offsets such as 18, which is why the struct is not copied as a whole. The points fill
// 46 to 205 (46 + 8 * 20 = 206) and the group takes the last two bytes.
void encodeObject(const VectorObject& o, uint8_t* b) {
    putLE16(b + 0, static_cast<uint16_t>(o.prevLink));
    putLE16(b + 2, static_cast<uint16_t>(o.nextLink));
    putLE16(b + 4, static_cast<uint16_t>(o.kind));
    putLE16(b + 6, static_cast<uint16_t>(o.selected));
    putLE16(b + 8, static_cast<uint16_t>(o.closed));
    putLE16(b + 10, static_cast<uint16_t>(o.filled));
    putLEFloat(b + 12, o.lineWidth);
    putLE16(b + 16, static_cast<uint16_t>(o.penStyle));
    putLE32(b + 18, o.penColour);
    putLE32(b + 22, o.fillColour);
    putLE16(b + 26, static_cast<uint16_t>(o.spare));
    putLE16(b + 28, static_cast<uint16_t>(o.rounded));
    putLE16(b + 30, static_cast<uint16_t>(o.cornerRadius));
    putLE16(b + 32, static_cast<uint16_t>(o.pointCount));
    putLEFloat(b + 34, o.rotation);
    putLEFloat(b + 38, o.arcStart);
    putLEFloat(b + 42, o.arcEnd);
    for (int i = 0; i < kMaxPoints; ++i) {
        putLEFloat(b + 46 + 8 * i, o.points[i].x);
        putLEFloat(b + 50 + 8 * i, o.points[i].y);
    }
    putLE16(b + 206, static_cast<uint16_t>(o.group));
}

// Reads 208 bytes and checks no values; pointCount and the links can hold anything until
// validateObjects has seen them.
VectorObject decodeObject(const uint8_t* b) {
    VectorObject o;
    o.prevLink = static_cast<int16_t>(getLE16(b + 0));
    o.nextLink = static_cast<int16_t>(getLE16(b + 2));
    o.kind = static_cast<int16_t>(getLE16(b + 4));
    o.selected = static_cast<int16_t>(getLE16(b + 6));
    o.closed = static_cast<int16_t>(getLE16(b + 8));
    o.filled = static_cast<int16_t>(getLE16(b + 10));
    o.lineWidth = getLEFloat(b + 12);
    o.penStyle = static_cast<int16_t>(getLE16(b + 16));
    o.penColour = getLE32(b + 18);
    o.fillColour = getLE32(b + 22);
    o.spare = static_cast<int16_t>(getLE16(b + 26));
    o.rounded = static_cast<int16_t>(getLE16(b + 28));
    o.cornerRadius = static_cast<int16_t>(getLE16(b + 30));
    o.pointCount = static_cast<int16_t>(getLE16(b + 32));
    o.rotation = getLEFloat(b + 34);
    o.arcStart = getLEFloat(b + 38);
    o.arcEnd = getLEFloat(b + 42);
    for (int i = 0; i < kMaxPoints; ++i) {
        o.points[i].x = getLEFloat(b + 46 + 8 * i);
        o.points[i].y = getLEFloat(b + 50 + 8 * i);
    }
    o.group = static_cast<int16_t>(getLE16(b + 206));
    return o;
}

// Leaves selectedCount alone, so after appending a record with its selected flag set the count has
// to be adjusted or recounted.
bool Drawing::appendObject(const VectorObject& o) {
    if (!hasRoomFor(1)) return false;
    objects.push_back(o);
    return true;
}

// Keeps currentObject, scratchObject and the parameters.
void Drawing::clear() {
    objects.clear();
    selectedCount = 0;
    drawingModified = false;
}

void Drawing::recountSelected() {
    int n = 0;
    for (const auto& o : objects)
        if (o.selected != 0) ++n;
    selectedCount = n;
}

// Starting from 0 means negative group numbers never count.
int highestGroup(const Drawing& d) {
    int g = 0;
    for (const auto& o : d.objects) g = std::max<int>(g, o.group);
    return g;
}

}  // namespace vistarel::vector
