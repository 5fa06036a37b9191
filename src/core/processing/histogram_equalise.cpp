#include "core/processing/histogram_equalise.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "core/common/messages.h"
#include "core/common/row_bands.h"
#include "core/processing/histogram_equalise_kernels.h"
#include "core/processing/pixel_access.h"

namespace vistarel::processing {

namespace {

using document::Picture;
using document::PictureType;

// Four interleaved 32-bit histograms, so that runs of equal values do not wait on one
// counter; emptied into the 64-bit histogram before any of them could overflow. (A table of
// byte pairs would halve the counter updates, but its 256 KiB cost more in fresh pages per
// run than they save.)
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

// Progress of a pass: rows done out of all, polled on the calling thread only.
auto rowReport(common::Progress& progress, size_t height) {
    return [&progress, height](size_t done) { return progress.poll(rowPercent(done, height)); };
}

bool countLevels(Picture& p, bool grey, Histogram& h, common::Progress& progress) {
    const size_t width = p.width(), height = p.height();
    const size_t threads = common::rowThreadsFor(p.imageBytes());
    // Each thread counts into its own histograms; the sum does not depend on who counted what.
    std::vector<Counter> counters(threads);
    std::vector<std::vector<uint8_t>> levels(threads, std::vector<uint8_t>(grey ? 0 : width));
    auto count = [&](size_t t, size_t first, size_t last) {
        for (size_t r = first; r < last; ++r) {
            const uint8_t* values = p.storageRow(r);
            if (!grey) {
                equalise::levelRow(values, width, levels[t].data());
                values = levels[t].data();
            }
            counters[t].countRow(values, maskStorageRow(p, r), width);
        }
    };
    if (!common::forRowBands(height, threads, count, rowReport(progress, height))) return false;
    h = Histogram{};
    for (auto& counter : counters) {
        counter.flush();
        for (size_t i = 0; i < 256; ++i) h.counts[i] += counter.out().counts[i];
    }
    // Levels 0, 1, 254 and 255 are counted like the others and dropped here, which keeps
    // the counting loop free of a branch.
    h.counts[0] = h.counts[1] = h.counts[254] = h.counts[255] = 0;
    h.total = 0;
    for (uint64_t c : h.counts) h.total += c;
    return true;
}

bool applyGrey(Picture& p, const std::array<uint8_t, 256>& table, common::Progress& progress) {
    const size_t width = p.width(), height = p.height();
    auto apply = [&](size_t, size_t first, size_t last) {
        for (size_t r = first; r < last; ++r) {
            uint8_t* row = p.storageRow(r);
            const uint8_t* mask = maskStorageRow(p, r);
            if (!mask) {
                equalise::mapRow(row, width, table);
                continue;
            }
            for (size_t x = 0; x < width; ++x)
                if (bitAt(mask, x)) row[x] = table[row[x]];
        }
    };
    return common::forRowBands(height, common::rowThreadsFor(p.imageBytes()), apply,
                               rowReport(progress, height));
}

bool applyTrueColour(Picture& p, const std::array<uint8_t, 256>& table,
                     common::Progress& progress) {
    const equalise::ScaleFactors factors =
        equalise::scaleFactors(table, !equalise::vectorKernels());
    const size_t width = p.width(), height = p.height();
    auto apply = [&](size_t, size_t first, size_t last) {
        for (size_t r = first; r < last; ++r) {
            uint8_t* row = p.storageRow(r);
            const uint8_t* mask = maskStorageRow(p, r);
            if (!mask) {
                equalise::scaleRow(row, width, factors);
                continue;
            }
            for (size_t x = 0; x < width; ++x)
                if (bitAt(mask, x)) equalise::scaleRowPlain(row + 3 * x, 1, factors);
        }
    };
    return common::forRowBands(height, common::rowThreadsFor(p.imageBytes()), apply,
                               rowReport(progress, height));
}

common::Outcome cancel(Picture& p) {
    document::restoreUndo(p);
    document::discardUndo(p);
    return common::Outcome::cancelled();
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

common::Outcome equaliseHistogram(Picture& p, common::Progress& progress) {
    if (!buffersFit(p)) return notForThisPicture();
    const bool grey = p.pictureType == PictureType::Grey;
    if (!grey && p.pictureType != PictureType::TrueColour) return notForThisPicture();
    try {
        common::ProgressScope scope(progress, msg::kHistogramProgress);
        Histogram h;
        if (!countLevels(p, grey, h, progress)) return cancel(p);
        // Nothing to spread: dividing by an empty total would be meaningless.
        if (h.total == 0) return common::Outcome::done();
        progress.open(msg::kEqualiseProgress);  // the same window under its second title
        const auto table = equalisationTable(h);
        if (!(grey ? applyGrey(p, table, progress) : applyTrueColour(p, table, progress)))
            return cancel(p);
    } catch (const std::bad_alloc&) {
        return common::Outcome::outOfMemory();
    }
    return common::Outcome::done();
}

common::Outcome equaliseCommand(Picture& p, common::Progress& progress) {
    if (!buffersFit(p)) return notForThisPicture();
    if (p.pictureType != PictureType::Grey && p.pictureType != PictureType::TrueColour)
        return notForThisPicture();
    document::saveUndo(p);
    p.pictureModified = true;
    return equaliseHistogram(p, progress);
}

}  // namespace vistarel::processing
