/*
 * Moves buffered bytes to the descriptor and corrects bytes appended earlier. base_ divides the
 * output: offsets below it are in the file, the rest in the buffer. A failed write sets failed_,
 * and flush then refuses further work.
 */
#include "core/common/byte_sink.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vistarel::common {

namespace {

// pwrite may write less than asked, so the loop continues from where it stopped; an interrupted
// call is repeated, and a result of zero ends the loop as a failure.
bool pwriteAll(int fd, const uint8_t* data, size_t n, uint64_t offset) {
    while (n > 0) {
        const ssize_t done = ::pwrite(fd, data, n, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        data += done;
        n -= static_cast<size_t>(done);
        offset += static_cast<uint64_t>(done);
    }
    return true;
}

}  // namespace

bool ByteSink::flush() {
    if (failed_) return false;
    // A sink in memory keeps its bytes and reports success.
    if (fd_ < 0 || buf_.empty()) return true;
    if (!pwriteAll(fd_, buf_.data(), buf_.size(), base_)) {
        failed_ = true;
        return false;
    }
    // Moves on by the bytes written before the buffer is cleared, so size() stays the same across
    // a flush.
    base_ += buf_.size();
    buf_.clear();  // the capacity stays: the next bytes land in pages already touched
    return true;
}

bool ByteSink::patch(uint64_t offset, std::span<const uint8_t> bytes) {
    // A patch can only replace existing bytes, not extend the output.
    if (offset + bytes.size() > size()) return false;
    size_t written = 0;
    // With base_ at 1000, four bytes at offset 998 are split: two go to the file and two to the
    // start of the buffer.
    if (offset < base_) {
        // The part already in the file.
        written = static_cast<size_t>(std::min<uint64_t>(bytes.size(), base_ - offset));
        if (failed_ || !pwriteAll(fd_, bytes.data(), written, offset)) {
            failed_ = true;
            return false;
        }
    }
    if (written < bytes.size())
        std::memcpy(buf_.data() + (offset + written - base_), bytes.data() + written,
                    bytes.size() - written);
    return true;
}

void ByteSink::patchLE32(uint64_t offset, uint32_t v) {
    // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    (void)patch(offset, b);
}

}  // namespace vistarel::common
