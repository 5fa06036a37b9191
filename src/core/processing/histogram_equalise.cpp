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

inline unsigned levelOf(const uint8_t* bgr) {
    return (11u * bgr[0] + 59u * bgr[1] + 30u * bgr[2]) / 100u;
}

// Visits the selected pixels of one storage row: all of them, or the masked ones.
template <int S, typename F>
void forSelected(uint8_t* row, const uint8_t* mask, size_t width, F&& f) {
    if (!mask) {
        for (size_t x = 0; x < width; ++x) f(row + x * S);
        return;
    }
    for (size_t x = 0; x < width; ++x)
        if (bitAt(mask, x)) f(row + x * S);
}

template <int S>
bool countLevels(Picture& p, Histogram& h, common::Progress& progress) {
    const size_t width = p.width(), height = p.height();
    for (size_t r = 0; r < height; ++r) {
        forSelected<S>(p.storageRow(r), maskStorageRow(p, r), width, [&](const uint8_t* px) {
            const unsigned level = S == 1 ? px[0] : levelOf(px);
            ++h.counts[level];
        });
        if (progress.poll(rowPercent(r + 1, height))) return false;
    }
    // Counting every level and dropping the four outer ones afterwards keeps the loop free
    // of a branch.
    h.counts[0] = h.counts[1] = h.counts[254] = h.counts[255] = 0;
    h.total = 0;
    for (uint64_t c : h.counts) h.total += c;
    return true;
}

bool applyGrey(Picture& p, const std::array<uint8_t, 256>& table, common::Progress& progress) {
    const size_t width = p.width(), height = p.height();
    for (size_t r = 0; r < height; ++r) {
        forSelected<1>(p.storageRow(r), maskStorageRow(p, r), width,
                       [&](uint8_t* px) { px[0] = table[px[0]]; });
        if (progress.poll(rowPercent(r + 1, height))) return false;
    }
    return true;
}

bool applyTrueColour(Picture& p, const std::array<uint8_t, 256>& table,
                     common::Progress& progress) {
    // scaled[L][b] = min(255, table[L] * b / L): one division per table entry instead of three
    // per pixel. Row 0 (level 0) keeps the bytes.
    std::vector<uint8_t> scaled(256 * 256);
    for (unsigned b = 0; b < 256; ++b) scaled[b] = static_cast<uint8_t>(b);
    for (unsigned level = 1; level < 256; ++level)
        for (unsigned b = 0; b < 256; ++b)
            scaled[level * 256 + b] = static_cast<uint8_t>(std::min(255u, table[level] * b / level));
    const size_t width = p.width(), height = p.height();
    for (size_t r = 0; r < height; ++r) {
        forSelected<3>(p.storageRow(r), maskStorageRow(p, r), width, [&](uint8_t* px) {
            const uint8_t* s = scaled.data() + levelOf(px) * 256;
            px[0] = s[px[0]];
            px[1] = s[px[1]];
            px[2] = s[px[2]];
        });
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
        Histogram h;
        if (!(grey ? countLevels<1>(p, h, progress) : countLevels<3>(p, h, progress)))
            return cancel(p);
        // Nothing to spread: dividing by an empty total would be meaningless.
        if (h.total == 0) return OpResult::Done;
        progress.open(msg::kEqualiseProgress);  // the same window under its second title
        const auto table = equalisationTable(h);
        if (!(grey ? applyGrey(p, table, progress) : applyTrueColour(p, table, progress)))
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
