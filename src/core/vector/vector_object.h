// The drawing: a flat, ordered table of fixed 208-byte object records over the picture.
// The same bytes are the VMG file record, the private clipboard record and the objects
// stored in TIFF and picture-part files, so the record is encoded field by field here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vistarel::vector {

enum class ObjectKind : int16_t {
    Line = 1,
    Polyline = 2,
    Rectangle = 3,
    Ellipse = 4,
    FreeForm = 5,
    RectangleTemplate = 31,
    EllipseTemplate = 41,
};

inline constexpr size_t kRecordSize = 208;
inline constexpr int kMaxObjects = 2000;
inline constexpr int kMaxPoints = 20;
inline constexpr uint32_t kNoColour = 0xFFFFFFFFu;

struct PointF {
    float x = 0.0f, y = 0.0f;
};

struct VectorObject {
    int16_t prevLink = -1;
    int16_t nextLink = -1;
    int16_t kind = 0;
    int16_t selected = 0;
    int16_t closed = 0;
    int16_t filled = 0;
    float lineWidth = 0.0f;  // 1/100 mm
    int16_t penStyle = 0;    // 0 solid, 5 none
    uint32_t penColour = 0;  // 0x00BBGGRR
    uint32_t fillColour = kNoColour;
    int16_t spare = 0;
    int16_t rounded = 0;
    int16_t cornerRadius = 0;
    int16_t pointCount = 0;
    float rotation = 0.0f;
    float arcStart = 0.0f;
    float arcEnd = 360.0f;
    std::array<PointF, kMaxPoints> points{};
    int16_t group = 0;

    ObjectKind objectKind() const { return static_cast<ObjectKind>(kind); }
};

// The values new objects are made from. The first four are edited in the drawing-parameter
// dialog; fillShapes and the two colours are also kept in the settings file.
struct DrawingParameters {
    float penWidthMm = 0.35f;
    float rotationDeg = 0.0f;
    float roundingMm = 0.0f;
    int16_t fillShapes = 0;
    uint32_t penColourParam = 0x00000000u;  // kNoColour = no pen
    uint32_t fillColourParam = kNoColour;
};

// Record <-> 208 bytes, little-endian, floats bit for bit.
void encodeObject(const VectorObject& o, uint8_t* out);
VectorObject decodeObject(const uint8_t* in);

// The object table. Records 0..objectCount()-1 are valid, in drawing order.
struct Drawing {
    std::vector<VectorObject> objects;  // capacity reserved for kMaxObjects
    int selectedCount = 0;
    bool drawingModified = false;
    VectorObject currentObject;  // edited by the active tool, overlaid by the canvas
    VectorObject scratchObject;  // second scratch record: templates, reordering, copies
    DrawingParameters parameters;

    Drawing() { objects.reserve(kMaxObjects); }
    int objectCount() const { return static_cast<int>(objects.size()); }
    VectorObject& objectAt(int i) { return objects[static_cast<size_t>(i)]; }
    const VectorObject& objectAt(int i) const { return objects[static_cast<size_t>(i)]; }
    bool hasRoomFor(int n) const { return n >= 0 && objectCount() + n <= kMaxObjects; }
    // Appends when there is room; false otherwise.
    bool appendObject(const VectorObject& o);
    void clear();
    // Recounts selectedCount from the records' flags.
    void recountSelected();
};

// The largest group number in the table, 0 when no object is grouped.
int highestGroup(const Drawing& d);

}  // namespace vistarel::vector
