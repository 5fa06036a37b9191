#include "core/common/file_io.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

namespace vistarel::common {

int openRegularFile(const std::string& path) {
    // Without O_NONBLOCK, opening a named pipe waits for a writer, possibly for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool readWholeFile(const std::string& path, ByteBlock& out, uint64_t maxBytes) {
    const int fd = openRegularFile(path);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return false;
    }
    ByteBlock data;
    try {
        data.resize(static_cast<size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return false;
    }
    size_t done = 0;
    bool ok = true;
    while (done < data.size()) {
        const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;  // a file that shrank meanwhile ends early
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (!ok) return false;
    data.resize(done);
    out = std::move(data);
    return true;
}

namespace {

// ---- Cleanup of named temporaries on SIGINT, SIGTERM and SIGHUP ----
//
// A signal handler can reach nothing but process-wide state, so the names of the named
// temporaries being written live in this fixed table. A slot is 0 free, 1 being filled, 2
// armed; the handler removes the armed ones and lets the signal's default action go on.

constexpr int kCleanupSlots = 8;
struct CleanupSlot {
    std::atomic<int> state{0};
    char path[PATH_MAX];
};
CleanupSlot cleanupSlots[kCleanupSlots];
std::once_flag cleanupHandlersOnce;

extern "C" void removeTemporariesAndDie(int sig) {
    const int saved = errno;
    for (auto& slot : cleanupSlots)
        if (slot.state.load(std::memory_order_acquire) == 2) ::unlink(slot.path);
    errno = saved;
    // SA_RESETHAND has put the default action back: the signal ends the process as usual.
    ::raise(sig);
}

void installCleanupHandlers() {
    std::call_once(cleanupHandlersOnce, [] {
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction old {};
            // A program that handles the signal itself, or ignores it, keeps its choice.
            if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
            struct sigaction sa {};
            sa.sa_handler = removeTemporariesAndDie;
            sigemptyset(&sa.sa_mask);
            sa.sa_flags = SA_RESETHAND | SA_RESTART;
            ::sigaction(sig, &sa, nullptr);
        }
    });
}

// The slot that now holds path, or -1 when all are in use (the save goes on without).
int armCleanup(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    installCleanupHandlers();
    for (int i = 0; i < kCleanupSlots; ++i) {
        int expected = 0;
        auto& slot = cleanupSlots[i];
        if (!slot.state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.state.store(2, std::memory_order_release);
        return i;
    }
    return -1;
}

void disarmCleanup(int slot) {
    if (slot >= 0) cleanupSlots[slot].state.store(0, std::memory_order_release);
}

// ---- Where a save goes and what it must keep ----

// A symbolic link is followed to the file it names: the link stays and its target gets the
// new content. A dangling link names the file to create.
bool resolveSaveTarget(const std::string& path, std::string& target) {
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            target = current;
            return errno == ENOENT;
        }
        if (!S_ISLNK(st.st_mode)) {
            target = current;
            return true;
        }
        std::vector<char> link(PATH_MAX + 1);
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size() - 1);
        if (n <= 0) return false;
        const std::string to(link.data(), static_cast<size_t>(n));
        current = to.front() == '/' ? to : directoryOf(current) + "/" + to;
    }
    return false;  // a loop of links
}

struct Existing {
    bool exists = false;
    struct stat st {};
};

// False when the target may not be replaced.
bool inspectTarget(const std::string& target, Existing& e) {
    if (::stat(target.c_str(), &e.st) != 0) return errno == ENOENT;
    e.exists = true;
    if (!S_ISREG(e.st.st_mode)) return false;
    if ((e.st.st_mode & 0222) == 0) return false;
    return ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

mode_t currentUmask() {
    // Read from /proc where it can be, since setting it to read it back races with threads.
    if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(f);
        if (found) return static_cast<mode_t>(mask);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Owner, group and permission bits for the new file: the old file's where there is one.
bool applyOwnership(int fd, const Existing& e) {
    if (!e.exists) return ::fchmod(fd, 0666 & ~currentUmask()) == 0;
    mode_t mode = e.st.st_mode & 0777;
    if (::geteuid() == 0) {
        if (::fchown(fd, e.st.st_uid, e.st.st_gid) != 0) mode &= ~mode_t{070};
    } else if (::fchown(fd, static_cast<uid_t>(-1), e.st.st_gid) != 0) {
        mode &= ~mode_t{070};  // another group would get what was meant for the old one
    }
    return ::fchmod(fd, mode) == 0;
}

bool writeAll(int fd, std::span<const uint8_t> data) {
    // A write to a file finishes before a caught signal is handled: in pieces, Ctrl-C during a
    // large save takes effect at once instead of after the whole file.
    constexpr size_t kPiece = size_t{4} << 20;
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, std::min(kPiece, data.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// ".vistarel-" and twelve random characters; a clash is tried again by the caller.
std::string temporaryName() {
    uint64_t v = 0;
    if (::getrandom(&v, sizeof v, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof v)) {
        struct timespec ts {};
        ::clock_gettime(CLOCK_MONOTONIC, &ts);
        v = static_cast<uint64_t>(ts.tv_nsec) * 0x9E3779B97F4A7C15u ^
            static_cast<uint64_t>(::getpid()) << 32 ^ static_cast<uint64_t>(ts.tv_sec);
    }
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string name = ".vistarel-";
    for (int i = 0; i < 12; ++i, v /= 62) name += digits[v % 62];
    return name;
}

// Gives the unnamed file a name in the folder. The /proc link works for every user;
// AT_EMPTY_PATH is the way where /proc is not mounted (it needs a privilege).
bool linkUnnamed(int fd, int dirFd, const std::string& name) {
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, proc, dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno == EEXIST) return false;
    return ::linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0;
}

// Puts a complete unnamed file in place of the target.
bool placeUnnamed(int fd, int dirFd, const std::string& dir, const std::string& base,
                  bool targetExists) {
    // Nothing there yet: the file gets its final name in one step.
    if (!targetExists && linkUnnamed(fd, dirFd, base)) return true;
    // Otherwise under a temporary name first, since only rename replaces a file atomically.
    // That name lives for two system calls; a signal meanwhile still removes it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporaryName();
        const int slot = armCleanup(dir + "/" + name);
        if (!linkUnnamed(fd, dirFd, name)) {
            disarmCleanup(slot);
            if (errno == EEXIST) continue;
            return false;
        }
        const bool ok = ::renameat(dirFd, name.c_str(), dirFd, base.c_str()) == 0;
        if (!ok) ::unlinkat(dirFd, name.c_str(), 0);
        disarmCleanup(slot);
        return ok;
    }
    return false;
}

bool saveUnnamed(int dirFd, const std::string& dir, const std::string& base,
                 const FileContent& content, const Existing& existing, bool& unsupported) {
    const int fd = ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Filesystems (and kernels) without unnamed files answer with one of these.
        unsupported = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT;
        return false;
    }
    bool ok = content(fd) && applyOwnership(fd, existing) && ::fsync(fd) == 0;
    if (ok) {
        ok = placeUnnamed(fd, dirFd, dir, base, existing.exists);
        // No /proc and no right to link by descriptor: the file cannot get a name this way.
        unsupported = !ok && (errno == ENOENT || errno == EPERM);
    }
    if (::close(fd) != 0) ok = false;
    return ok;
}

bool saveNamed(int dirFd, const std::string& dir, const std::string& base,
               const FileContent& content, const Existing& existing) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporaryName();
        const int slot = armCleanup(dir + "/" + name);
        const int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            disarmCleanup(slot);
            if (errno == EEXIST) continue;
            return false;
        }
        bool ok = content(fd) && applyOwnership(fd, existing) && ::fsync(fd) == 0;
        if (::close(fd) != 0) ok = false;
        if (ok) ok = ::renameat(dirFd, name.c_str(), dirFd, base.c_str()) == 0;
        if (!ok) ::unlinkat(dirFd, name.c_str(), 0);
        disarmCleanup(slot);
        return ok;
    }
    return false;
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::span<const uint8_t> data,
                         SaveTemporary temporary) {
    return writeFileAtomically(
        path, [data](int fd) { return writeAll(fd, data); }, temporary);
}

bool writeFileAtomically(const std::string& path, const FileContent& content,
                         SaveTemporary temporary) {
    std::string target;
    Existing existing;
    if (!resolveSaveTarget(path, target) || !inspectTarget(target, existing)) return false;
    const std::string dir = directoryOf(target), base = fileTitleOf(target);
    if (base.empty() || base == "." || base == "..") return false;
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return false;
    bool unsupported = temporary == SaveTemporary::Named;
    bool ok = !unsupported && saveUnnamed(dirFd, dir, base, content, existing, unsupported);
    if (!ok && unsupported) ok = saveNamed(dirFd, dir, base, content, existing);
    // The new name on disk too; a folder that cannot be synced has still been written.
    if (ok) ::fsync(dirFd);
    ::close(dirFd);
    return ok;
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string upperExtension(const std::string& path) {
    const std::string title = fileTitleOf(path);
    const auto dot = title.rfind('.');
    if (dot == std::string::npos || dot == 0) return "";
    std::string ext = title.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : char(c); });
    return ext;
}

std::string fileTitleOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace vistarel::common
