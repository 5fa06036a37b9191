/*
 * Checks the whole run of records against the drawing's limit and the file, then decodes, cleans
 * and shifts each in a local list, appended to the caller's only once all have passed.
 */
#include "core/formats/stored_objects.h"

namespace vistarel::formats {

using vector::ObjectKind;
using vector::VectorObject;

bool readStoredObjects(std::span<const uint8_t> file, uint64_t offset, uint32_t count, float dx,
                       float dy, int existingObjects, std::vector<VectorObject>& out) {
    // The negative test comes first: cast to 64 bits, -1 plus one record would wrap to 0 and pass.
    if (existingObjects < 0 || uint64_t{count} + uint64_t(existingObjects) > vector::kMaxObjects)
        return false;
    const uint64_t bytes = uint64_t{count} * vector::kRecordSize;
    // Testing offset first keeps the subtraction from wrapping; 1000 bytes with offset 900 leave
    // 100, too few for one record.
    if (offset > file.size() || bytes > file.size() - offset) return false;
    std::vector<VectorObject> objects;
    objects.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        VectorObject o = vector::decodeObject(file.data() + offset + i * vector::kRecordSize);
        // The loop over points below relies on this bound.
        if (o.pointCount < 0 || o.pointCount > vector::kMaxPoints) return false;
        // Only a record that had a link loses its fill too.
        if (o.prevLink != -1 || o.nextLink != -1) {
            o.prevLink = o.nextLink = -1;
            o.filled = 0;
        }
        o.selected = 0;
        switch (o.objectKind()) {
            case ObjectKind::Line:
            case ObjectKind::Polyline:
            case ObjectKind::FreeForm:
                for (int k = 0; k < o.pointCount; ++k) {
                    o.points[k].x += dx;
                    o.points[k].y += dy;
                }
                break;
            case ObjectKind::Rectangle:
            case ObjectKind::Ellipse:
            case ObjectKind::RectangleTemplate:
            case ObjectKind::EllipseTemplate:
                o.points[0].x += dx;
                o.points[0].y += dy;
                break;
            default:
                break;
        }
        objects.push_back(o);
    }
    out.insert(out.end(), objects.begin(), objects.end());
    return true;
}

}  // namespace vistarel::formats
