// Several steps of undo and redo for the picture and the drawing.
//
// A step holds what one command or one tool session changed, as it was before:
//   - the picture's pixels (the first imageBytes bytes) and its header with palette, for edits
//     that keep the picture's geometry and type (filters, tone, paint tools, palette changes);
//   - the whole picture (type, descriptor, pixel block, header and palette, mask) for edits
//     that replace it (conversion, rotation, paste, cut, a grabbed frame);
//   - the drawing's object table.
// Undo and redo exchange a step's contents with the current document and move the step to the
// other list, so that a step always holds exactly the state it takes the document to. That
// makes redo cheap (no second copy) and keeps the picture's own undo copy, which tools read
// while they run, independent of the history.
//
// Memory: every kept step counts its bytes; the history never holds more than its budget. A
// new step drops the oldest ones until it fits; a step larger than the whole budget is not
// kept, and since the steps before it could no longer be reached in order, the history starts
// afresh (the picture's single undo copy still takes back that one edit).
//
// EditTracker finds the steps: it keeps the state last committed (cheap fields of the picture,
// a copy of the drawing) and, at the end of each command or tool session, compares the
// document with it. Pixel edits are recognised by the undo copy they take before changing
// anything; edits that replace the whole picture need a copy taken beforehand
// (keepWholePicture), since the old buffers are gone afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/document/picture.h"
#include "core/vector/vector_object.h"

namespace vistarel::history {

// Pixels and header of a picture whose geometry stays. Without pixels only the header and
// palette are kept (palette operations).
struct PixelState {
    document::PictureType type = document::PictureType::TrueColour;
    uint32_t width = 0, height = 0, imageBytes = 0;
    std::unique_ptr<uint8_t[]> pixels;  // imageBytes bytes, or none
    std::array<uint8_t, document::kBitmapInfoSize> bitmapInfo{};
};

// Everything of the picture that a replacing edit may change.
struct PictureState {
    bool hasPicture = false;
    document::PictureType type = document::PictureType::TrueColour;
    document::ImageDescriptor descriptor;
    document::ImageDescriptor maskDescriptor;
    document::PixelBytes pixels;  // the whole block, margin included
    std::array<uint8_t, document::kBitmapInfoSize> bitmapInfo{};
    uint16_t maskState = 0;
    document::PixelBytes maskBits;
    std::array<uint8_t, document::kBitmapInfoSize> maskInfo{};
    std::string currentPath;
    std::string title;  // the window title's file name, kept by the caller
};

struct DrawingState {
    std::vector<vector::VectorObject> objects;
};

struct Step {
    std::string label;  // the command's name as the menus show it
    std::optional<PixelState> pixels;
    std::optional<PictureState> picture;
    std::optional<DrawingState> drawing;
    uint64_t bytes() const;
};

// What an undo or redo changed, so that the caller can update the view.
struct Restored {
    bool done = false;
    bool picture = false;   // pixels, palette or the whole picture
    bool geometry = false;  // size, type or presence of the picture changed
    bool drawing = false;
    std::string label;
};

// The budget for a machine: a quarter of its physical memory, at least 64 MiB, at most 4 GiB.
uint64_t defaultBudget();

class UndoHistory {
public:
    explicit UndoHistory(uint64_t budgetBytes = defaultBudget()) : budget_(budgetBytes) {}

    uint64_t budget() const { return budget_; }
    // A smaller budget drops the oldest steps at once.
    void setBudget(uint64_t bytes);
    uint64_t usedBytes() const { return used_; }

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    size_t undoCount() const { return undo_.size(); }
    size_t redoCount() const { return redo_.size(); }
    const std::string& undoLabel() const;
    const std::string& redoLabel() const;

    // A new edit: clears the redo list and keeps the step when it fits the budget. Returns
    // false when it did not fit (the history is then empty).
    bool push(Step step);
    void clear();

    // Take the document back one step, or forward again. The title is the window title's file
    // name, which whole-picture steps carry along. Nothing happens when there is no step, or
    // when the step no longer fits the picture (the history is then cleared).
    Restored undo(document::Picture& p, vector::Drawing& d, std::string& title);
    Restored redo(document::Picture& p, vector::Drawing& d, std::string& title);

private:
    Restored move(std::deque<Step>& from, std::deque<Step>& to, document::Picture& p,
                  vector::Drawing& d, std::string& title);
    void fit();

    std::deque<Step> undo_;  // oldest first
    std::deque<Step> redo_;  // the step to redo next last
    uint64_t budget_;
    uint64_t used_ = 0;
};

// Recognises the edits between two checkpoints.
class EditTracker {
public:
    // The current document becomes the committed state; a whole-picture copy is dropped.
    void rebase(const document::Picture& p, const vector::Drawing& d);
    // Before an edit that may replace the picture: copies it, when the copy could be kept
    // within the budget. Returns whether a copy is held.
    bool keepWholePicture(const document::Picture& p, const std::string& title, uint64_t budget);
    bool holdsWholePicture() const { return whole_.has_value(); }
    // After a command or tool session: pushes one step for what changed since the committed
    // state (nothing when nothing changed), then rebases. A picture replaced without a copy
    // cannot be taken back: the history starts afresh.
    void commit(document::Picture& p, vector::Drawing& d, UndoHistory& h, const std::string& label);
    // While a drawing tool runs on: each finished object or move becomes a step of its own.
    // The picture's part stays open until the session's commit.
    void commitDrawing(const vector::Drawing& d, UndoHistory& h, const std::string& label);

private:
    bool hasPicture_ = false;
    document::PictureType type_ = document::PictureType::TrueColour;
    uint32_t width_ = 0, height_ = 0, imageBytes_ = 0;
    std::array<uint8_t, document::kBitmapInfoSize> bitmapInfo_{};
    uint64_t undoSerial_ = 0;
    std::vector<vector::VectorObject> objects_;
    std::optional<PictureState> whole_;
    // A copy was wanted but could not be had: whatever the edit does to the picture cannot be
    // taken back, and the steps before it must not be applied to what it leaves.
    bool wholeRefused_ = false;
};

}  // namespace vistarel::history
