// A file read front to back through a buffer that moves along, for readers that pass each
// byte once and need only a little of the file at a time (the rows of an uncompressed picture
// on their way to a writer).
//
// Bytes copied by read() into a buffer that stays in the cache cost less than the page-table
// work of mapping a large file, which on virtual machines is dear, and the memory stays
// bounded. The file is opened as openRegularFile opens it (no waiting on a pipe, regular files
// only) and held to the same size limit as a file read whole. A file that turns out shorter
// than it was at opening (cut short while it is read) or that cannot be read any further
// marks the window failed: the caller drops what it made of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/common/byte_block.h"
#include "core/common/file_io.h"

namespace vistarel::common {

class FileWindow {
public:
    FileWindow() = default;
    // Over bytes in memory (tests, fuzzing): every window is a part of them.
    explicit FileWindow(std::span<const uint8_t> bytes) : memory_(bytes), size_(bytes.size()) {}
    ~FileWindow();
    FileWindow(const FileWindow&) = delete;
    FileWindow& operator=(const FileWindow&) = delete;

    // False for anything but a regular file of at most maxBytes.
    bool open(const std::string& path, uint64_t maxBytes = kMaxInputFileBytes);

    // The file's size when it was opened.
    uint64_t size() const { return size_; }
    // The bytes from offset on, n of them or as many as the file has; valid until the next
    // call. Fewer than that (and failed()) when the file could not be read that far.
    std::span<const uint8_t> bytes(uint64_t offset, size_t n);
    bool failed() const { return failed_; }

private:
    int fd_ = -1;
    std::span<const uint8_t> memory_;
    uint64_t size_ = 0;
    UninitialisedByteBlock buffer_;
    bool failed_ = false;
};

}  // namespace vistarel::common
