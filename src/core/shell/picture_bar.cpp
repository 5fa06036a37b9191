/*
 * Computes where the bar's slots go, scales pictures down to thumbnails, and keeps packed pictures
 * within a byte budget. store packs a copy, adds a thumbnail and appends the entry; takeOut
 * unpacks an entry into the caller's picture and removes it. The two share the entries, the used
 * byte count and the first shown index, which change only once the step that can fail has
 * succeeded. setSlotCount must run after a layout, since the slot count starts at 0 and no slot
 * shows an entry until then.
 */
#include "core/shell/picture_bar.h"

#include <algorithm>
#include <new>

#include "core/document/clipboard_dib.h"
#include "core/shell/system_info.h"

namespace vistarel::shell {

using document::Picture;
using document::PictureType;

// Slots are placed from the right edge. At a width of 800 the room is 800 - 29 - 150 = 621, which
// fits 10 slots of 59; the first starts at 800 - 29 - 590 = 181, with the left arrow at 152 and
// the right one at 771.
BarLayout layoutPictureBar(int clientWidth, int clientHeight) {
    constexpr int a = kBarSlotSize;
    BarLayout l;
    const int room = clientWidth - kBarArrowWidth - kBarStatusRoom;
    // A wide window fits more than the store holds; the slots stop at its capacity.
    l.slotCount = std::clamp(room > 0 ? room / a : 0, 0, kBarCapacity);
    const int y = clientHeight - a;
    for (int k = 0; k < l.slotCount; ++k)
        l.slotRects[static_cast<size_t>(k)] = {clientWidth - kBarArrowWidth - a * (l.slotCount - k),
                                               y, a, a};
    // Without slots there is no first slot to place the left arrow by, so both arrows go wholly
    // outside the client area.
    if (l.slotCount == 0) {
        l.leftArrow = l.rightArrow = {-100, -100, kBarArrowWidth, a};
    } else {
        l.leftArrow = {l.slotRects[0].x - kBarArrowWidth, y, kBarArrowWidth, a};
        l.rightArrow = {clientWidth - kBarArrowWidth, y, kBarArrowWidth, a};
    }
    return l;
}

namespace {

uint32_t thumbnailPixel(const Picture& p, uint32_t x, uint32_t y) {
    const uint8_t* row = p.pictureRow(y);
    uint8_t r = 0, g = 0, b = 0;
    switch (p.pictureType) {
        case PictureType::BlackWhite:
            // The leftmost pixel is the highest bit of its byte: x = 10 reads bit 5 of byte 1.
            r = g = b = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
            break;
        case PictureType::Grey:
            r = g = b = row[x];
            break;
        case PictureType::Palette: {
            const auto e = p.paletteEntry(row[x]);
            r = e.red, g = e.green, b = e.blue;
            break;
        }
        case PictureType::TrueColour:
            b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
            break;
    }
    // Full alpha marks a real pixel; the untouched zeros in a thumbnail are transparent.
    return 0xFF000000u | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}

// Bytes of the packed block of a picture, as packPicture makes it.
uint64_t packedSize(const Picture& p) {
    // Colour table entries of 4 bytes each: 2 for BlackWhite, none for TrueColour, 256 for Grey
    // and Palette. This must match what packPicture produces, because store checks the budget with
    // it before packing.
    const uint64_t entries = p.pictureType == PictureType::BlackWhite   ? 2
                             : p.pictureType == PictureType::TrueColour ? 0
                                                                        : 256;
    return document::kBitmapHeaderSize + 4 * entries + uint64_t{p.stride()} * p.height();
}

}  // namespace

Thumbnail makeThumbnail(const Picture& p, int width, int height) {
    Thumbnail t;
    if (!p.hasPicture || width < 1 || height < 1 || p.width() == 0 || p.height() == 0) return t;
    t.width = width;
    t.height = height;
    t.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    // Scale s/d: the side that fills its room first decides (real division to choose).
    const bool byHeight = double(p.height()) / height > double(p.width()) / width;
    // One ratio serves both axes, which keeps the aspect. An 800 x 600 picture in 56 x 41 is
    // limited by its height (600/41 is more than 800/56), so s/d is 600/41; column 54 reads x =
    // 790, column 55 would read 804 and ends the row, leaving it transparent.
    const uint64_t s = byHeight ? p.height() : p.width();
    const uint64_t d = static_cast<uint64_t>(byHeight ? height : width);
    for (int v = 0; v < height; ++v) {
        const uint64_t y = v * s / d;
        if (y >= p.height()) break;
        for (int u = 0; u < width; ++u) {
            const uint64_t x = u * s / d;
            if (x >= p.width()) break;
            t.pixels[static_cast<size_t>(v) * static_cast<size_t>(width) + static_cast<size_t>(u)] =
                thumbnailPixel(p, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        }
    }
    return t;
}

void PictureBarStore::setSlotCount(int slots) {
    slotCount_ = std::clamp(slots, 0, kBarCapacity);
    firstShown_ = 0;
}

// Callers must test for -1 before using entry(), which does no range check.
int PictureBarStore::entryInSlot(int slot) const {
    if (slot < 0 || slot >= slotCount_) return -1;
    const int n = firstShown_ + slot;
    return n < storedCount() ? n : -1;
}

BarResult PictureBarStore::store(const Picture& picture, const std::string& name, bool modified) {
    if (!picture.hasPicture) return BarResult::NoPicture;
    if (storedCount() >= kBarCapacity) return BarResult::OutOfMemory;
    const uint64_t size = packedSize(picture);
    // Comparing with budget_ - size avoids a sum that could overflow, and the first test keeps
    // that difference from wrapping below zero.
    if (size > budget_ || used_ > budget_ - size) return BarResult::OutOfMemory;
    BarEntry e;
    try {
        if (!document::packPicture(picture, e.block)) return BarResult::OutOfMemory;
        e.thumbnail = makeThumbnail(picture, kThumbWidth, kThumbHeight);
        e.name = name;
        e.type = picture.pictureType;
        e.modified = modified;
        e.path = picture.currentPath;
        entries_.push_back(std::move(e));
    } catch (const std::bad_alloc&) {
        return BarResult::OutOfMemory;
    }
    // Counts the packed block only, not the thumbnail or the strings; takeOut subtracts the same
    // amount.
    used_ += entries_.back().block.size();
    // With 12 pictures and 10 slots the row starts at 2, so the new picture is in the last slot.
    firstShown_ = std::max(0, storedCount() - slotCount_);
    return BarResult::Done;
}

BarResult PictureBarStore::takeOut(int index, Picture& current, std::string& name) {
    if (index < 0 || index >= storedCount()) return BarResult::NotStored;
    BarEntry& e = entries_[static_cast<size_t>(index)];
    // The unpacked picture lives beside the store until the block is freed.
    if (e.block.size() > budget_ || used_ > budget_ - e.block.size()) return BarResult::OutOfMemory;
    // unpackPicture commits only a complete picture: a failure leaves the current one as it was.
    try {
        if (!document::unpackPicture(e.block, current)) return BarResult::OutOfMemory;
    } catch (const std::bad_alloc&) {
        return BarResult::OutOfMemory;
    }
    // A palette picture whose palette happens to be a grey ramp unpacks as grey; it was not.
    if (e.type == PictureType::Palette && current.pictureType == PictureType::Grey) {
        current.pictureType = PictureType::Palette;
        current.descriptor.photometric = 3;
    }
    // From here on nothing is refused. e refers into entries_, so its path, name and block size
    // must be taken before the erase.
    current.pictureModified = e.modified;
    current.currentPath = std::move(e.path);
    name = std::move(e.name);
    used_ -= e.block.size();
    entries_.erase(entries_.begin() + index);
    // Closes the gap at the end: with 10 slots and the row at 2, going from 12 pictures to 11
    // moves it back to 1.
    firstShown_ = std::clamp(firstShown_, 0, std::max(0, storedCount() - slotCount_));
    return BarResult::Done;
}

bool PictureBarStore::scrollLeft() {
    if (firstShown_ <= 0) return false;
    --firstShown_;
    return true;
}

bool PictureBarStore::scrollRight() {
    // The row stops once the last stored picture is in the last slot, so it never scrolls into
    // empty slots.
    if (firstShown_ + slotCount_ >= storedCount()) return false;
    ++firstShown_;
    return true;
}

uint64_t defaultBarBudget() {
    const auto total = readMeminfo("MemTotal");
    return total ? *total / 4 : uint64_t{256} << 20;
}

}  // namespace vistarel::shell
