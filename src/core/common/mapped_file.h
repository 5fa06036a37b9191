// A picture file read through a private, read-only mapping instead of a copy in memory.
//
// The kernel brings the pages in as a reader touches them, and a reader's ReleaseHint gives
// the pages it is done with back, so a large picture costs its pixels and a few megabytes of
// file rather than the whole file beside the pixels. The file is opened as openRegularFile
// opens it (no waiting on a pipe, regular files only) and held to the same size limit as a
// file read whole.
//
// Another program may cut the file short while it is mapped. Touching a page past the new
// end then raises SIGBUS, which would end the program. A process-wide handler, installed on
// first use, looks the faulting address up in a small lock-free table of the live mappings:
// inside one of ours it puts a page of zeros in place of the lost one, marks that mapping
// damaged and lets the reader go on; any other SIGBUS goes to whatever handled it before
// (the default ends the program as usual). A damaged read, or one of a file that has become
// shorter, is a read failure: the caller drops whatever the reader built from the zeros.
//
// Where no mapping can be had (all table slots in use, a filesystem without mmap) the file
// is read whole instead, as before; the hint then does nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/common/byte_block.h"
#include "core/common/file_io.h"
#include "core/common/release_hint.h"

namespace vistarel::common {

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // False for anything but a regular file of at most maxBytes that could be mapped or read.
    // An empty file opens as an empty span.
    bool open(const std::string& path, uint64_t maxBytes = kMaxInputFileBytes);
    void close() noexcept;

    std::span<const uint8_t> bytes() const { return {data_, size_}; }

    // True when what was read cannot be trusted to be the file: a page vanished while mapped,
    // or the file is now shorter than when it was opened.
    bool damaged() const;

    // Whole pages before `below` go back to the system (in steps, not on every call).
    // Pointers outside the file are ignored.
    void releaseBefore(const uint8_t* below) noexcept;
    ReleaseHint releaseHint() noexcept;

private:
    void unmap() noexcept;

    int fd_ = -1;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    void* map_ = nullptr;  // the mapping, page-rounded length mapLength_
    size_t mapLength_ = 0;
    int slot_ = -1;        // our entry in the table of live mappings
    size_t released_ = 0;  // bytes from the start already given back
    ByteBlock copy_;       // the whole file where it could not be mapped
};

}  // namespace vistarel::common
