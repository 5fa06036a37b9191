// Splits a row loop over the machine's cores.
//
// Rows are handed out in bands of a few rows from a shared counter: the calling thread works
// on bands like the others and, between its bands, reports how many rows are finished, so a
// progress window stays on the thread that owns it and Esc is seen as quickly as before. The
// work on one band must not depend on the order in which bands run; per-thread results (such
// as partial counts) are combined by the caller afterwards, which keeps the outcome the same
// whatever the number of threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace vistarel::common {

// Threads worth using for a pass over `bytes` bytes: one for small jobs, where starting a
// thread costs more than it saves, otherwise the cores available (at most kMaxRowThreads).
inline constexpr size_t kMaxRowThreads = 8;
inline size_t rowThreadsFor(size_t bytes) {
    if (bytes < (size_t{2} << 20)) return 1;
    const size_t cores = std::thread::hardware_concurrency();
    return std::clamp<size_t>(cores, 1, kMaxRowThreads);
}

// Calls work(thread, first, last) for the bands [first, last) of rows 0..rows-1 on up to
// `threads` threads (thread 0 is the caller). After each band of its own the caller calls
// report(rowsDone); when that returns true no further band is started and forRowBands returns
// false once every thread has stopped. A final report(rows) follows when all rows are done.
// With one thread the bands are single rows, so the reports come row by row in order.
// `work` must not throw.
template <class Work, class Report>
bool forRowBands(size_t rows, size_t threads, Work&& work, Report&& report) {
    if (threads <= 1 || rows < 2) {
        for (size_t r = 0; r < rows; ++r) {
            work(size_t{0}, r, r + 1);
            if (report(r + 1)) return false;
        }
        return true;
    }
    const size_t band = std::clamp<size_t>(rows / (threads * 32), 1, 64);
    const size_t bands = (rows + band - 1) / band;
    std::atomic<size_t> next{0}, done{0};
    std::atomic<bool> stop{false};
    auto runBand = [&](size_t t) {
        const size_t b = next.fetch_add(1, std::memory_order_relaxed);
        if (b >= bands || stop.load(std::memory_order_relaxed)) return false;
        const size_t first = b * band, last = std::min(rows, first + band);
        work(t, first, last);
        done.fetch_add(last - first, std::memory_order_relaxed);
        return true;
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back([&runBand, t] {
                while (runBand(t)) {
                }
            });
        } catch (const std::system_error&) {
            break;  // fewer threads than asked for: the others share the bands
        }
    }
    bool cancelled = false;
    while (runBand(0)) {
        if (report(done.load(std::memory_order_relaxed))) {
            cancelled = true;
            stop.store(true, std::memory_order_relaxed);
            break;
        }
    }
    for (auto& h : helpers) h.join();
    if (cancelled) return false;
    return !report(rows);
}

}  // namespace vistarel::common
