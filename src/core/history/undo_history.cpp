#include "core/history/undo_history.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <tuple>
#include <utility>

namespace vistarel::history {

using document::Picture;
using vector::Drawing;
using vector::VectorObject;

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
// Bookkeeping of a step besides its blocks, so that even empty steps cost something.
constexpr uint64_t kStepOverhead = 256;
// The palette entries behind the 40-byte header: what palette operations change. The header
// itself (resolution, sizes) follows the picture and is not taken back on its own.
constexpr size_t kPaletteOffset = document::kBitmapHeaderSize;

bool samePalette(const std::array<uint8_t, document::kBitmapInfoSize>& a,
                 const std::array<uint8_t, document::kBitmapInfoSize>& b) {
    return std::equal(a.begin() + kPaletteOffset, a.end(), b.begin() + kPaletteOffset);
}

// Objects compared as their records, leaving out the selection mark: marking objects is no
// edit of the drawing.
bool sameObject(VectorObject a, VectorObject b) {
    a.selected = b.selected = 0;
    std::array<uint8_t, vector::kRecordSize> ra{}, rb{};
    vector::encodeObject(a, ra.data());
    vector::encodeObject(b, rb.data());
    return ra == rb;
}

bool sameObjects(const std::vector<VectorObject>& a, const std::vector<VectorObject>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!sameObject(a[i], b[i])) return false;
    return true;
}

bool sameBytes(const uint8_t* a, size_t aSize, const uint8_t* b, size_t bSize, size_t n) {
    if (aSize < n || bSize < n) return false;
    return n == 0 || std::memcmp(a, b, n) == 0;
}

// Whether the picture differs from the copy taken before the edit.
bool pictureDiffers(const PictureState& s, const Picture& p) {
    if (s.hasPicture != p.hasPicture) return true;
    if (!p.hasPicture) return false;
    const auto& a = s.descriptor;
    const auto& b = p.descriptor;
    if (s.type != p.pictureType || a.width != b.width || a.height != b.height ||
        a.samplesPerPixel != b.samplesPerPixel || a.bitsPerSample != b.bitsPerSample ||
        a.imageBytes != b.imageBytes || s.bitmapInfo != p.bitmapInfo || s.maskState != p.maskState)
        return true;
    const size_t maskBytes = p.maskStride() * p.height();
    return !sameBytes(s.pixels.data(), s.pixels.size(), p.pixels.data(), p.pixels.size(),
                      b.imageBytes) ||
           (p.hasMask() && !sameBytes(s.maskBits.data(), s.maskBits.size(), p.maskBits.data(),
                                      p.maskBits.size(), maskBytes));
}

bool pixelStateFits(const PixelState& s, const Picture& p) {
    return p.hasPicture && s.type == p.pictureType && s.width == p.width() &&
           s.height == p.height() && s.imageBytes == p.descriptor.imageBytes &&
           p.pixels.size() >= s.imageBytes;
}

// Exchanges two blocks in place through a small buffer (block copies, not a byte loop: the
// pictures run to hundreds of megabytes).
void swapBytes(uint8_t* a, uint8_t* b, size_t n) {
    std::array<uint8_t, 64 * 1024> buffer;
    while (n > 0) {
        const size_t k = std::min(n, buffer.size());
        std::memcpy(buffer.data(), a, k);
        std::memcpy(a, b, k);
        std::memcpy(b, buffer.data(), k);
        a += k;
        b += k;
        n -= k;
    }
}

// Exchanges the step's pixels and palette with the picture's.
void swapPixels(PixelState& s, Picture& p) {
    if (s.pixels) swapBytes(s.pixels.get(), p.pixels.data(), s.imageBytes);
    std::swap_ranges(s.bitmapInfo.begin() + kPaletteOffset, s.bitmapInfo.end(),
                     p.bitmapInfo.begin() + kPaletteOffset);
}

// Exchanges the whole picture with the step's. The picture gets an undo block of the size its
// new pixel block needs; it is taken first, so that running out of memory changes nothing.
void swapPicture(PictureState& s, Picture& p, std::string& title) {
    document::UndoBytes undo(s.hasPicture ? s.pixels.size() : 0);
    std::swap(s.hasPicture, p.hasPicture);
    std::swap(s.type, p.pictureType);
    std::swap(s.descriptor, p.descriptor);
    std::swap(s.maskDescriptor, p.maskDescriptor);
    s.pixels.swap(p.pixels);
    std::swap(s.bitmapInfo, p.bitmapInfo);
    std::swap(s.maskState, p.maskState);
    s.maskBits.swap(p.maskBits);
    std::swap(s.maskInfo, p.maskInfo);
    std::swap(s.currentPath, p.currentPath);
    std::swap(s.title, title);
    p.undoPixels = std::move(undo);
}

// Exchanges the object table with the step's. The drawing's own vector keeps its reserved
// capacity: tools may hold on to records while objects are appended.
void swapDrawing(DrawingState& s, Drawing& d) {
    std::vector<VectorObject> current(d.objects.begin(), d.objects.end());
    d.objects.assign(s.objects.begin(), s.objects.end());
    s.objects = std::move(current);
    d.recountSelected();
}

const std::string kNoLabel;

}  // namespace

uint64_t Step::bytes() const {
    uint64_t n = kStepOverhead + label.size();
    if (pixels) n += sizeof(PixelState) + (pixels->pixels ? pixels->imageBytes : 0);
    if (picture)
        n += sizeof(PictureState) + picture->pixels.size() + picture->maskBits.size() +
             picture->currentPath.size() + picture->title.size();
    if (drawing) n += sizeof(DrawingState) + drawing->objects.size() * sizeof(VectorObject);
    return n;
}

uint64_t defaultBudget() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    uint64_t quarter = 0;
    if (pages > 0 && pageSize > 0) quarter = uint64_t(pages) * uint64_t(pageSize) / 4;
    return std::clamp<uint64_t>(quarter, 64 * kMiB, 4096 * kMiB);
}

void UndoHistory::setBudget(uint64_t bytes) {
    budget_ = bytes;
    fit();
}

const std::string& UndoHistory::undoLabel() const {
    return undo_.empty() ? kNoLabel : undo_.back().label;
}

const std::string& UndoHistory::redoLabel() const {
    return redo_.empty() ? kNoLabel : redo_.back().label;
}

bool UndoHistory::push(Step step) {
    redo_.clear();
    const uint64_t n = step.bytes();
    if (n > budget_) {
        clear();
        return false;
    }
    undo_.push_back(std::move(step));
    fit();
    return true;
}

void UndoHistory::clear() {
    undo_.clear();
    redo_.clear();
    used_ = 0;
}

// Drops the oldest steps, then the farthest redo steps, until the kept ones fit.
void UndoHistory::fit() {
    const auto total = [this] {
        uint64_t n = 0;
        for (const Step& s : undo_) n += s.bytes();
        for (const Step& s : redo_) n += s.bytes();
        return n;
    };
    used_ = total();
    while (used_ > budget_ && (!undo_.empty() || !redo_.empty())) {
        if (!undo_.empty()) {
            used_ -= undo_.front().bytes();
            undo_.pop_front();
        } else {
            used_ -= redo_.front().bytes();
            redo_.pop_front();
        }
    }
}

Restored UndoHistory::undo(Picture& p, Drawing& d, std::string& title) {
    return move(undo_, redo_, p, d, title);
}

Restored UndoHistory::redo(Picture& p, Drawing& d, std::string& title) {
    return move(redo_, undo_, p, d, title);
}

Restored UndoHistory::move(std::deque<Step>& from, std::deque<Step>& to, Picture& p, Drawing& d,
                           std::string& title) {
    Restored r;
    if (from.empty()) return r;
    Step& step = from.back();
    // A step that no longer fits the picture means the history lost track of it; nothing of it
    // is applied, and no other step can be trusted either.
    if (step.pixels && !pixelStateFits(*step.pixels, p)) {
        clear();
        return r;
    }
    if (step.picture) {
        const auto before = std::make_tuple(p.hasPicture, p.pictureType, p.width(), p.height());
        swapPicture(*step.picture, p, title);
        r.geometry = before != std::make_tuple(p.hasPicture, p.pictureType, p.width(), p.height());
        r.picture = true;
    }
    if (step.pixels) {
        swapPixels(*step.pixels, p);
        r.picture = true;
    }
    if (step.drawing) {
        swapDrawing(*step.drawing, d);
        r.drawing = true;
    }
    // Whether the document now equals a saved file is not known: it counts as changed, so that
    // closing still asks before anything is lost.
    if (r.picture) {
        p.undoValid = false;
        p.pictureModified = true;
    }
    if (r.drawing) {
        d.drawingModified = true;
        p.drawingModified = true;
    }
    r.done = true;
    r.label = step.label;
    to.push_back(std::move(step));
    from.pop_back();
    fit();
    return r;
}

void EditTracker::rebase(const Picture& p, const Drawing& d) {
    hasPicture_ = p.hasPicture;
    type_ = p.pictureType;
    width_ = p.width();
    height_ = p.height();
    imageBytes_ = p.descriptor.imageBytes;
    bitmapInfo_ = p.bitmapInfo;
    undoSerial_ = p.undoSerial;
    objects_.assign(d.objects.begin(), d.objects.end());
    whole_.reset();
    wholeRefused_ = false;
}

namespace {

PictureState copyPicture(const Picture& p, const std::string& title) {
    PictureState s;
    s.hasPicture = p.hasPicture;
    s.type = p.pictureType;
    s.descriptor = p.descriptor;
    s.maskDescriptor = p.maskDescriptor;
    if (p.hasPicture) {
        // Block copies: an element-wise vector copy is slow for pictures this size.
        s.pixels.resize(p.pixels.size());
        std::memcpy(s.pixels.data(), p.pixels.data(), p.pixels.size());
        s.maskBits.resize(p.maskBits.size());
        std::memcpy(s.maskBits.data(), p.maskBits.data(), p.maskBits.size());
    }
    s.bitmapInfo = p.bitmapInfo;
    s.maskState = p.maskState;
    s.maskInfo = p.maskInfo;
    s.currentPath = p.currentPath;
    s.title = title;
    return s;
}

}  // namespace

bool EditTracker::keepWholePicture(const Picture& p, const std::string& title, uint64_t budget) {
    if (whole_) return true;
    const uint64_t bytes =
        p.hasPicture ? uint64_t{p.pixels.size()} + p.maskBits.size() + kStepOverhead : 0;
    try {
        if (bytes <= budget) whole_ = copyPicture(p, title);
    } catch (const std::bad_alloc&) {
    }
    // Without the copy the edit still runs; the history starts afresh after it.
    wholeRefused_ = !whole_;
    return !wholeRefused_;
}

void EditTracker::commitDrawing(const Drawing& d, UndoHistory& h, const std::string& label) {
    if (sameObjects(d.objects, objects_)) {
        objects_.assign(d.objects.begin(), d.objects.end());  // the marks follow
        return;
    }
    try {
        Step step;
        step.label = label;
        step.drawing = DrawingState{std::move(objects_)};
        h.push(std::move(step));
    } catch (const std::bad_alloc&) {
        h.clear();
    }
    objects_.assign(d.objects.begin(), d.objects.end());
}

void EditTracker::commit(Picture& p, Drawing& d, UndoHistory& h, const std::string& label) {
    const auto record = [&] {
        Step step;
        step.label = label;
        bool lost = false;
        const bool sameShape =
            p.hasPicture == hasPicture_ &&
            (!p.hasPicture || (p.pictureType == type_ && p.width() == width_ &&
                               p.height() == height_ && p.descriptor.imageBytes == imageBytes_));
        if (whole_) {
            if (pictureDiffers(*whole_, p)) step.picture = std::move(*whole_);
        } else if (!sameShape || wholeRefused_) {
            lost = true;  // replaced, and the old picture is gone
        } else if (p.hasPicture) {
            const size_t n = p.descriptor.imageBytes;
            bool pixelsChanged = false;
            if (p.undoSerial != undoSerial_ && p.undoValid) {
                // A copy larger than the budget is not taken at all.
                if (p.undoPixels.size() < n || p.pixels.size() < n ||
                    uint64_t{n} + kStepOverhead > h.budget())
                    lost = true;
                else
                    pixelsChanged = std::memcmp(p.pixels.data(), p.undoPixels.data(), n) != 0;
            }
            const bool paletteChanged = !samePalette(p.bitmapInfo, bitmapInfo_);
            if (!lost && (pixelsChanged || paletteChanged)) {
                PixelState s;
                s.type = p.pictureType;
                s.width = p.width();
                s.height = p.height();
                s.imageBytes = p.descriptor.imageBytes;
                if (pixelsChanged) {
                    s.pixels = std::make_unique_for_overwrite<uint8_t[]>(n);
                    std::memcpy(s.pixels.get(), p.undoPixels.data(), n);
                }
                s.bitmapInfo = bitmapInfo_;
                step.pixels = std::move(s);
            }
        }
        if (!sameObjects(d.objects, objects_)) step.drawing = DrawingState{std::move(objects_)};
        if (lost)
            h.clear();
        else if (step.pixels || step.picture || step.drawing)
            h.push(std::move(step));
    };
    try {
        record();
    } catch (const std::bad_alloc&) {
        // No memory for the step: the edit stays, and the steps before it cannot be reached
        // in order any more.
        h.clear();
    }
    rebase(p, d);
}

}  // namespace vistarel::history
