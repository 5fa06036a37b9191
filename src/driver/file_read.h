// Opening the files the driver reads: the configuration, the simulated board's frames and
// QXIFF images.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace norgrab {

// Null for anything but a regular file. The open does not block: a named pipe in a file's
// place would otherwise wait for a writer for ever.
inline std::FILE* openRegularFile(const char* path) {
    if (!path) return nullptr;
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    std::FILE* file = nullptr;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) file = ::fdopen(fd, "r");
    if (!file) ::close(fd);
    return file;
}

}  // namespace norgrab
