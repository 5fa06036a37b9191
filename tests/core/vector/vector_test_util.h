// Small helpers shared by the drawing tests: sample records and a fresh temporary folder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/vector/vector_object.h"

namespace vistarel::vector::testing {

// Copies the bit pattern instead of converting the number, so special values such as a NaN with a
// given payload can be planted in a record.
inline float floatFromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

inline uint32_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

inline VectorObject polyline(std::initializer_list<PointF> pts, int16_t group = 0) {
    VectorObject o;
    o.kind = static_cast<int16_t>(ObjectKind::Polyline);
    o.lineWidth = 35.0f;
    int i = 0;
    for (const auto& p : pts) o.points[static_cast<size_t>(i++)] = p;
    o.pointCount = static_cast<int16_t>(i);
    o.group = group;
    return o;
}

// Builds the kinds described by a box: the centre goes into points[0] and the extents into
// points[1], so pointCount is 2.
inline VectorObject frame(ObjectKind kind, float cx, float cy, float dx, float dy,
                          float rotation = 0) {
    VectorObject o;
    o.kind = static_cast<int16_t>(kind);
    o.pointCount = 2;
    o.points[0] = {cx, cy};
    o.points[1] = {dx, dy};
    o.rotation = rotation;
    return o;
}

// Links objects[first..last] into one contour, head first. The members share one group, as
// building a contour gives them: the head's when it has one, else a number not yet used.
inline void linkContour(std::vector<VectorObject>& objects, int first, int last) {
    int16_t group = objects[static_cast<size_t>(first)].group;
    if (group <= 0) {
        // Starting from 0 ignores negative groups. With groups 0, 0 and 4 the contour gets 5; with
        // none in use it gets 1.
        group = 0;
        for (const auto& o : objects) group = std::max(group, o.group);
        ++group;
    }
    // For first = 1 and last = 3 the prevLinks become -1, 1, 2 and the nextLinks 2, 3, -1.
    for (int i = first; i <= last; ++i) {
        objects[static_cast<size_t>(i)].group = group;
        objects[static_cast<size_t>(i)].prevLink = static_cast<int16_t>(i == first ? -1 : i - 1);
        objects[static_cast<size_t>(i)].nextLink = static_cast<int16_t>(i == last ? -1 : i + 1);
    }
    // The fill flag is set on the head alone.
    objects[static_cast<size_t>(first)].filled = 1;
}

// Owns a fresh folder for the lifetime of the object and removes it with its contents at the end.
class TempDir {
public:
    TempDir() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "vistarel-vector-XXXXXX").string();
        // mkdtemp writes the final name over the X characters, so it needs a writable buffer
        // ending in a null character.
        std::vector<char> name(tmpl.begin(), tmpl.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) != nullptr) path_ = name.data();
    }
    ~TempDir() {
        // The error_code overload reports failure without throwing, which a destructor must not
        // do. An empty path means no folder was created, so nothing is removed.
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace vistarel::vector::testing
