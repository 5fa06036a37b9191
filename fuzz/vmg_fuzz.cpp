// libFuzzer target for VMG drawings: read, open, merge and save-selected any bytes, then run
// every accepted object through the geometry that renderers and tools apply to it.
// An accepted file must save and reopen to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "core/vector/geometry.h"
#include "core/vector/handles.h"
#include "core/vector/spline.h"
#include "core/vector/vmg.h"

namespace {

using namespace vistarel::vector;

// Works on one accepted object without changing it; buffer is scratch space that the spline and
// the arc overwrite in turn.
void exerciseGeometry(const VectorObject& o, std::span<DevicePoint> buffer) {
    const int n = o.pointCount;
    if (o.kind == static_cast<int16_t>(ObjectKind::FreeForm) && n >= 3) {
        Spline s;
        // Mode 0 when the first and last points coincide, else 1: (0,0), (5,5), (0,0) gives 0.
        const int mode = (o.points[0].x == o.points[static_cast<size_t>(n - 1)].x &&
                          o.points[0].y == o.points[static_cast<size_t>(n - 1)].y)
                             ? 0
                             : 1;
        if (buildSpline(s, n, o.points.data(), mode))
            sampleSpline(s, 1, n, 0, kSplineStepsPerSegment, 10.0f, 10.0f, buffer);
    }
    (void)flattenedPointCount(o);
    const PointF w = toWorld(o, o.points[1].x, -o.points[1].y);
    (void)toLocal(o, w.x, w.y);
    arcPoints(o.points[0].x, o.points[0].y, o.arcStart, o.arcEnd, o.points[1].x, 0, 80, buffer);
    // Dragging alters the object, so it works on a copy. Each drag starts from the shape the
    // previous handle left.
    VectorObject copy = o;
    const int handle = hitHandle(copy, o.points[2].x, o.points[2].y, 8);
    if (handle < -1 || handle > 9) std::abort();
    for (int h = 0; h <= 9; ++h) dragHandle(copy, h, o.points[2].x, o.points[2].y);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> file(data, size);
    // Static, so the buffer is allocated once and reused by later inputs.
    static std::vector<DevicePoint> buffer(kPointBufferSize);

    Drawing opened;
    if (readVmg(file, opened).isDone()) {
        std::vector<uint8_t> saved, again;
        Drawing reopened;
        // The two saved forms are compared with each other, not with the input, so an accepted
        // file need not itself match what the writer produces.
        if (!writeVmg(opened, saved) || !readVmg(saved, reopened).isDone() ||
            !writeVmg(reopened, again) || saved != again)
            std::abort();
        for (const auto& o : opened.objects) exerciseGeometry(o, buffer);
    }

    Drawing merged;
    // The merge starts with one unselected object already present, so the checks below cover old
    // and new objects together.
    merged.objects.push_back(VectorObject{});
    merged.objects.back().group = 30000;
    if (mergeVmg(file, merged).isDone()) {
        // Just the merged objects may be selected: with three read, objectCount is 4 and
        // selectedCount must be 3.
        if (merged.selectedCount != merged.objectCount() - 1) std::abort();
        for (const auto& o : merged.objects)
            if (o.prevLink != -1 || o.nextLink != -1) std::abort();
        std::vector<uint8_t> selected;
        if (!writeSelectedVmg(merged, selected)) std::abort();
    }
    return 0;
}
