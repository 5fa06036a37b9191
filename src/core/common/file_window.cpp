/*
 * Serves byte ranges of a file through one reusable buffer, or straight from memory when no
 * descriptor is held. Opening fixes the size that requests are clipped to, and each read names its
 * own offset. A failed read leaves a mark that lasts until the next successful open.
 */
#include "core/common/file_window.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vistarel::common {

FileWindow::~FileWindow() {
    if (fd_ >= 0) ::close(fd_);
}

bool FileWindow::open(const std::string& path, uint64_t maxBytes) {
    const int fd = openRegularFile(path);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return false;
    }
    // The old file is let go only now, so a refused open leaves the window as it was.
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    memory_ = {};
    size_ = static_cast<uint64_t>(st.st_size);
    failed_ = false;
    return true;
}

std::span<const uint8_t> FileWindow::bytes(uint64_t offset, size_t n) {
    if (offset >= size_) return {};
    // The check above keeps this subtraction from wrapping: size 100, offset 90 and n 20 give 10.
    n = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
    if (fd_ < 0) return memory_.subspan(static_cast<size_t>(offset), n);
    if (buffer_.size() < n) buffer_.resize(n);
    size_t done = 0;
    while (done < n) {
        const ssize_t got =
            ::pread(fd_, buffer_.data() + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // An error, or the end of a file that has become shorter.
            failed_ = true;
            break;
        }
        done += static_cast<size_t>(got);
    }
    return {buffer_.data(), done};
}

}  // namespace vistarel::common
