// Where a writer puts the file it codes.
//
// Bytes are appended at the end through buffer(); a few are overwritten later (offsets and
// counts that are known only once the data behind them exists) through patch(). A sink in
// memory keeps everything, for the clipboard and the tests. A sink on a file descriptor
// writes out what it holds whenever drain() finds more than kFlushBytes, and reuses the same
// buffer afterwards, so that a large file is never held whole and its pages are touched once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/common/byte_block.h"

namespace vistarel::common {

class ByteSink {
public:
    static constexpr size_t kFlushBytes = size_t{1} << 20;

    // Keeps every byte in memory (take() hands them over).
    ByteSink() = default;
    // Writes to fd, a fresh file positioned at its start. The descriptor stays the caller's.
    // Its buffer is taken whole at once (a block of huge pages where the system has them),
    // not grown step by step into fresh memory.
    explicit ByteSink(int fd) : fd_(fd) { buf_.reserve(2 * kFlushBytes); }
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;

    // Append here; buffer()[0] lies at file offset base().
    ByteBlock& buffer() { return buf_; }
    uint64_t base() const { return base_; }
    // Bytes appended so far, written out or not: the file offset of the next byte.
    uint64_t size() const { return base_ + buf_.size(); }

    // A sink that takes nothing: the first drain fails. A writer run into it checks the
    // picture and stops at once where it would write.
    static ByteSink refusing() {
        ByteSink s;
        s.failed_ = true;
        return s;
    }
    ByteSink(ByteSink&&) = default;

    // Writes out what is buffered once it is large. False once a write has failed.
    bool drain() { return !failed_ && (buf_.size() < kFlushBytes || flush()); }
    // Overwrites bytes appended before. False when they cannot be written.
    bool patch(uint64_t offset, std::span<const uint8_t> bytes);
    void patchLE32(uint64_t offset, uint32_t v);
    // Writes out the rest. False when any write failed.
    bool finish() { return flush(); }
    bool failed() const { return failed_; }

    // Everything appended to a sink in memory.
    ByteBlock take() { return std::move(buf_); }

private:
    bool flush();

    int fd_ = -1;
    ByteBlock buf_;
    uint64_t base_ = 0;
    bool failed_ = false;
};

}  // namespace vistarel::common
