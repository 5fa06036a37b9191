#include "core/processing/histogram_equalise.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include "core/common/messages.h"
#include "core/processing/pixel_access.h"

namespace vistarel::processing {

namespace {

using document::Picture;
using document::PictureType;

// Level of each true-colour pixel of a row, (11 B + 59 G + 30 R) / 100.
VISTAREL_VECTOR_CLONES void levelRow(const uint8_t* __restrict row, size_t width,
                                     uint8_t* __restrict levels) {
    for (size_t x = 0; x < width; ++x) {
        const uint32_t weighted = 11u * row[3 * x] + 59u * row[3 * x + 1] + 30u * row[3 * x + 2];
        levels[x] = static_cast<uint8_t>(weighted / 100u);
    }
}

// Four interleaved 32-bit histograms, so that runs of equal values do not wait on one
// counter; emptied into the 64-bit histogram before any of them could overflow.
class Counter {
public:
    void countRow(const uint8_t* values, const uint8_t* mask, size_t width) {
        if (pending_ + width > kFlushAt) flush();
        pending_ += width;
        size_t x = 0;
        if (!mask) {
            for (; x + 4 <= width; x += 4) {
                ++sub_[0][values[x]];
                ++sub_[1][values[x + 1]];
                ++sub_[2][values[x + 2]];
                ++sub_[3][values[x + 3]];
            }
            for (; x < width; ++x) ++sub_[0][values[x]];
            return;
        }
        for (; x < width; ++x)
            if (bitAt(mask, x)) ++sub_[x & 3][values[x]];
    }
    void flush() {
        for (auto& sub : sub_)
            for (size_t i = 0; i < 256; ++i) {
                out_.counts[i] += sub[i];
                sub[i] = 0;
            }
        pending_ = 0;
    }
    Histogram& out() { return out_; }

private:
    static constexpr uint64_t kFlushAt = uint64_t{1} << 31;
    uint32_t sub_[4][256] = {};
    uint64_t pending_ = 0;
    Histogram out_;
};

bool countLevels(Picture& p, bool grey, std::vector<uint8_t>& levels, Histogram& h,
                 common::Progress& progress) {
    const size_t width = p.width(), height = p.height();
    Counter counter;
    for (size_t r = 0; r < height; ++r) {
        const uint8_t* values = p.storageRow(r);
        if (!grey) {
            levelRow(values, width, levels.data());
            values = levels.data();
        }
        counter.countRow(values, maskStorageRow(p, r), width);
        if (progress.poll(rowPercent(r + 1, height))) return false;
    }
    counter.flush();
    h = counter.out();
    // Levels 0, 1, 254 and 255 are counted like the others and dropped here, which keeps
    // the counting loop free of a branch.
    h.counts[0] = h.counts[1] = h.counts[254] = h.counts[255] = 0;
    h.total = 0;
    for (uint64_t c : h.counts) h.total += c;
    return true;
}

bool applyGrey(Picture& p, const std::array<uint8_t, 256>& table, common::Progress& progress) {
    const size_t width = p.width(), height = p.height();
    for (size_t r = 0; r < height; ++r) {
        uint8_t* row = p.storageRow(r);
        const uint8_t* mask = maskStorageRow(p, r);
        if (!mask) {
            for (size_t x = 0; x < width; ++x) row[x] = table[row[x]];
        } else {
            for (size_t x = 0; x < width; ++x)
                if (bitAt(mask, x)) row[x] = table[row[x]];
        }
        if (progress.poll(rowPercent(r + 1, height))) return false;
    }
    return true;
}

bool applyTrueColour(Picture& p, const std::array<uint8_t, 256>& table,
                     std::vector<uint8_t>& levels, common::Progress& progress) {
    // scaled[L][b] = min(255, table[L] * b / L): one division per table entry instead of three
    // per pixel. Row 0 (level 0) keeps the bytes.
    std::vector<uint8_t> scaled(256 * 256);
    for (unsigned b = 0; b < 256; ++b) scaled[b] = static_cast<uint8_t>(b);
    for (unsigned level = 1; level < 256; ++level)
        for (unsigned b = 0; b < 256; ++b)
            scaled[level * 256 + b] =
                static_cast<uint8_t>(std::min(255u, table[level] * b / level));
    const size_t width = p.width(), height = p.height();
    for (size_t r = 0; r < height; ++r) {
        uint8_t* row = p.storageRow(r);
        const uint8_t* mask = maskStorageRow(p, r);
        levelRow(row, width, levels.data());
        for (size_t x = 0; x < width; ++x) {
            if (mask && !bitAt(mask, x)) continue;
            const uint8_t* s = scaled.data() + levels[x] * 256;
            uint8_t* px = row + 3 * x;
            px[0] = s[px[0]];
            px[1] = s[px[1]];
            px[2] = s[px[2]];
        }
        if (progress.poll(rowPercent(r + 1, height))) return false;
    }
    return true;
}

OpResult cancel(Picture& p) {
    document::restoreUndo(p);
    document::discardUndo(p);
    return OpResult::Cancelled;
}

}  // namespace

std::array<uint8_t, 256> equalisationTable(const Histogram& h) {
    std::array<uint8_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
    if (h.total == 0) return table;
    uint64_t sum = 0;
    for (unsigned level = 2; level <= 253; ++level) {
        sum += h.counts[level];
        // 255 times a pixel count needs more than 32 bits for large pictures.
        table[level] = static_cast<uint8_t>(std::min<uint64_t>(255, 255 * sum / h.total));
    }
    return table;
}

OpResult equaliseHistogram(Picture& p, common::Progress& progress) {
    if (!buffersFit(p)) return OpResult::NotApplicable;
    const bool grey = p.pictureType == PictureType::Grey;
    if (!grey && p.pictureType != PictureType::TrueColour) return OpResult::NotApplicable;
    try {
        common::ProgressScope scope(progress, msg::kHistogramProgress);
        std::vector<uint8_t> levels(grey ? 0 : p.width());
        Histogram h;
        if (!countLevels(p, grey, levels, h, progress)) return cancel(p);
        // Nothing to spread: dividing by an empty total would be meaningless.
        if (h.total == 0) return OpResult::Done;
        progress.open(msg::kEqualiseProgress);  // the same window under its second title
        const auto table = equalisationTable(h);
        if (!(grey ? applyGrey(p, table, progress) : applyTrueColour(p, table, levels, progress)))
            return cancel(p);
    } catch (const std::bad_alloc&) {
        return OpResult::OutOfMemory;
    }
    return OpResult::Done;
}

OpResult equaliseCommand(Picture& p, common::Progress& progress) {
    if (!buffersFit(p)) return OpResult::NotApplicable;
    if (p.pictureType != PictureType::Grey && p.pictureType != PictureType::TrueColour)
        return OpResult::NotApplicable;
    document::saveUndo(p);
    p.pictureModified = true;
    return equaliseHistogram(p, progress);
}

}  // namespace vistarel::processing
