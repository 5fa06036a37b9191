// The picture bar: a store of up to 20 pictures held in memory (packed as the picture
// clipboard packs them), the layout of its thumbnail slots and arrows along the bottom of the
// main window, and the thumbnails. The gui draws the slots and forwards the clicks.
//
// Every slot is derived from `firstShown`: slot k shows stored picture firstShown + k (counted
// from 0), so a resize or a take-out can never leave a slot showing one picture while a click
// on it takes out another. The store is lost at exit; nothing of it is written anywhere.
//
// Linux rarely reports a failed allocation (memory is overcommitted), so the store keeps a
// byte budget, a share of the machine's memory, and treats going over it as running out of
// memory: the out-of-memory box, nothing changed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/common/byte_block.h"
#include "core/document/picture.h"

namespace vistarel::shell {

inline constexpr int kBarCapacity = 20;
// Slot side a (80 less a scroll bar's and a sizing frame's height); arrows are a/2 wide.
inline constexpr int kBarSlotSize = 59;
inline constexpr int kBarArrowWidth = kBarSlotSize / 2;
// Room kept free on the left for the status text.
inline constexpr int kBarStatusRoom = 150;
// Thumbnail inside a bordered slot: the client width (a - 2) down to a multiple of 4, and the
// client height less 16 pixels for the name. Fixed, so that no slot size can make it empty.
inline constexpr int kThumbWidth = (kBarSlotSize - 2) / 4 * 4;
inline constexpr int kThumbHeight = kBarSlotSize - 2 - 16;

struct BarRect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct BarLayout {
    int slotCount = 0;                              // 0 ... kBarCapacity
    std::array<BarRect, kBarCapacity> slotRects{};  // slots from slotCount on: at (0, 0), size 0
    BarRect leftArrow, rightArrow;                  // at (-100, -100) when no slot fits
};

// Slots run left to right and end half a slot before the right edge, with the arrows on
// either side, along the bottom of a client area of the given size.
BarLayout layoutPictureBar(int clientWidth, int clientHeight);

// A thumbnail as 0xAARRGGBB pixels, top row first; transparent beyond the scaled picture.
struct Thumbnail {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// The picture scaled to fit width x height, nearest pixel, aspect kept, at the top left.
// Empty for no picture or a size below 1.
Thumbnail makeThumbnail(const document::Picture& picture, int width, int height);

struct BarEntry {
    common::ByteBlock block;  // packed as the clipboard packs it
    std::string name;         // the file title the picture had when it was stored
    std::string path;         // and its file, for the save dialog
    document::PictureType type = document::PictureType::TrueColour;
    bool modified = false;  // unsaved changes come back with the picture
    Thumbnail thumbnail;
};

enum class BarResult { Done, NoPicture, OutOfMemory, NotStored };

class PictureBarStore {
public:
    explicit PictureBarStore(uint64_t budgetBytes) : budget_(budgetBytes) {}

    int storedCount() const { return static_cast<int>(entries_.size()); }
    int slotCount() const { return slotCount_; }
    int firstShown() const { return firstShown_; }
    uint64_t usedBytes() const { return used_; }
    uint64_t budget() const { return budget_; }
    const BarEntry& entry(int index) const { return entries_[static_cast<size_t>(index)]; }

    // A new layout: the number of slots (capped at kBarCapacity), the row back at its start.
    void setSlotCount(int slots);
    // Stored picture shown in slot k (from 0), or -1 for an empty slot or none.
    int entryInSlot(int slot) const;

    // A copy of the picture at the end of the store; the row moves on so that it shows.
    // NoPicture without one; OutOfMemory (store unchanged) when full or over the budget.
    BarResult store(const document::Picture& picture, const std::string& name, bool modified);
    // Replaces `current` by stored picture `index` (from 0) and removes it from the store,
    // with its name, type and modified flag. The picture is unpacked on the side first: on
    // failure (OutOfMemory, NotStored) `current` and the store stay as they were.
    BarResult takeOut(int index, document::Picture& current, std::string& name);

    // The arrows: false when the row is already at its end.
    bool scrollLeft();
    bool scrollRight();

private:
    std::vector<BarEntry> entries_;
    uint64_t budget_;
    uint64_t used_ = 0;
    int slotCount_ = 0;
    int firstShown_ = 0;
};

// The share of the machine's memory the bar may hold: a quarter of MemTotal, 256 MiB when
// that cannot be read.
uint64_t defaultBarBudget();

}  // namespace vistarel::shell
