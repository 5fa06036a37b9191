#include "core/common/mapped_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <new>

namespace vistarel::common {

namespace {

// Pages are given back in steps of this much, so that a reader may hint on every row.
constexpr size_t kReleaseStep = size_t{1} << 20;

// ---- The table of live mappings, read by the SIGBUS handler ----
//
// A signal handler may take no lock, so each slot is guarded like a sequence lock: its state
// holds a generation count above a two-bit phase. A mapping claims a free slot (Filling),
// writes its range and publishes it (Live, next generation); the handler trusts a range only
// when it read the same Live state before and after it.

constexpr uint64_t kFree = 0, kFilling = 1, kLive = 2, kPhase = 3;
constexpr int kSlots = 32;

struct Slot {
    std::atomic<uint64_t> state{kFree};
    std::atomic<uintptr_t> start{0}, end{0};
    std::atomic<bool> damaged{false};
};
static_assert(std::atomic<uint64_t>::is_always_lock_free &&
              std::atomic<uintptr_t>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

Slot slots[kSlots];
std::atomic<size_t> pageBytes{4096};
struct sigaction previousBusAction {};
std::atomic<bool> busHandlerActive{false};
std::once_flag busHandlerOnce;

int claimSlot() {
    for (int i = 0; i < kSlots; ++i) {
        uint64_t s = slots[i].state.load(std::memory_order_relaxed);
        if ((s & kPhase) != kFree) continue;
        if (slots[i].state.compare_exchange_strong(s, s | kFilling, std::memory_order_acquire)) {
            std::atomic_thread_fence(std::memory_order_release);
            return i;
        }
    }
    return -1;
}

void publishSlot(int i, const void* start, size_t length) {
    Slot& s = slots[i];
    const auto from = reinterpret_cast<uintptr_t>(start);
    s.start.store(from, std::memory_order_relaxed);
    s.end.store(from + length, std::memory_order_relaxed);
    s.damaged.store(false, std::memory_order_relaxed);
    const uint64_t generation = (s.state.load(std::memory_order_relaxed) >> 2) + 1;
    s.state.store(generation << 2 | kLive, std::memory_order_release);
}

void freeSlot(int i) {
    Slot& s = slots[i];
    s.state.store(s.state.load(std::memory_order_relaxed) & ~kPhase, std::memory_order_release);
}

// Puts a page of zeros over the lost page at `address` when it lies in a live mapping of
// ours. Only async-signal-safe calls: an anonymous fixed mapping is a single system call.
bool replaceLostPage(const void* address) {
    const auto at = reinterpret_cast<uintptr_t>(address);
    for (Slot& s : slots) {
        const uint64_t before = s.state.load(std::memory_order_acquire);
        if ((before & kPhase) != kLive) continue;
        const uintptr_t start = s.start.load(std::memory_order_relaxed);
        const uintptr_t end = s.end.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (s.state.load(std::memory_order_relaxed) != before) continue;
        if (at < start || at >= end) continue;
        const size_t page = pageBytes.load(std::memory_order_relaxed);
        void* lost = reinterpret_cast<void*>(at & ~uintptr_t{page - 1});
        if (::mmap(lost, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
            MAP_FAILED)
            return false;
        s.damaged.store(true, std::memory_order_relaxed);
        return true;
    }
    return false;
}

bool isDefaultOrIgnored(const struct sigaction& a) {
    return a.sa_handler == SIG_DFL || a.sa_handler == SIG_IGN;
}

extern "C" void onBusError(int sig, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    // BUS_ADRERR: a page of a file mapping that has no file behind it any more (or could not
    // be read from the disk).
    const bool ours = info && info->si_code == BUS_ADRERR && replaceLostPage(info->si_addr);
    errno = savedErrno;
    if (ours) return;
    const struct sigaction& previous = previousBusAction;
    if (isDefaultOrIgnored(previous)) {
        // The default action, which ignoring cannot replace for a fault: a fault comes back
        // when the instruction runs again, a signal sent by someone is raised again.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(sig, &fallback, nullptr);
        if (!info || info->si_code <= 0) ::raise(sig);
        return;
    }
    if (previous.sa_flags & SA_SIGINFO)
        previous.sa_sigaction(sig, info, context);
    else
        previous.sa_handler(sig);
}

// Installs the handler once. Where it does not take (a sanitizer that keeps SIGBUS to
// itself), files are read whole instead of mapped.
void installBusHandler() {
    std::call_once(busHandlerOnce, [] {
        const long page = ::sysconf(_SC_PAGESIZE);
        pageBytes.store(page > 0 ? static_cast<size_t>(page) : 4096, std::memory_order_relaxed);
        if (::sigaction(SIGBUS, nullptr, &previousBusAction) != 0) return;
        struct sigaction sa {};
        sa.sa_sigaction = onBusError;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        if (::sigaction(SIGBUS, &sa, nullptr) != 0) return;
        struct sigaction now {};
        busHandlerActive.store(::sigaction(SIGBUS, nullptr, &now) == 0 &&
                                   (now.sa_flags & SA_SIGINFO) && now.sa_sigaction == onBusError,
                               std::memory_order_release);
    });
}

// The fallback: the whole file through read, as readWholeFile does it. A file that shrank
// meanwhile ends early.
bool readAll(int fd, size_t size, ByteBlock& out) {
    ByteBlock data;
    try {
        data.resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, data.data() + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    data.resize(done);
    out = std::move(data);
    return true;
}

}  // namespace

MappedFile::~MappedFile() { close(); }

bool MappedFile::open(const std::string& path, uint64_t maxBytes) {
    close();
    const int fd = openRegularFile(path);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxBytes ||
        static_cast<uint64_t>(st.st_size) > SIZE_MAX / 2) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    size_ = static_cast<size_t>(st.st_size);
    if (size_ == 0) return true;  // nothing to map: an empty span

    installBusHandler();
    if (busHandlerActive.load(std::memory_order_acquire)) slot_ = claimSlot();
    if (slot_ >= 0) {
        const size_t page = pageBytes.load(std::memory_order_relaxed);
        const size_t length = (size_ + page - 1) & ~(page - 1);
        void* m = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd_, 0);
        if (m != MAP_FAILED) {
            map_ = m;
            mapLength_ = length;
            data_ = static_cast<const uint8_t*>(m);
            publishSlot(slot_, m, length);
            return true;
        }
        freeSlot(slot_);
        slot_ = -1;
    }
    if (!readAll(fd_, size_, copy_)) {
        close();
        return false;
    }
    data_ = copy_.data();
    size_ = copy_.size();
    return true;
}

void MappedFile::unmap() noexcept {
    if (!map_) return;
    // Out of the table first: from here on a fault in the range is none of ours.
    freeSlot(slot_);
    slot_ = -1;
    ::munmap(map_, mapLength_);
    map_ = nullptr;
    mapLength_ = 0;
}

void MappedFile::close() noexcept {
    unmap();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ByteBlock().swap(copy_);
    data_ = nullptr;
    size_ = 0;
    released_ = 0;
}

bool MappedFile::damaged() const {
    if (!map_) return false;
    if (slots[slot_].damaged.load(std::memory_order_relaxed)) return true;
    struct stat st {};
    return ::fstat(fd_, &st) != 0 || static_cast<uint64_t>(st.st_size) < size_;
}

void MappedFile::releaseBefore(const uint8_t* below) noexcept {
    if (!map_) return;
    const auto start = reinterpret_cast<uintptr_t>(data_);
    const auto at = reinterpret_cast<uintptr_t>(below);
    if (at < start || at - start > size_) return;
    const size_t page = pageBytes.load(std::memory_order_relaxed);
    const size_t upto = (at - start) & ~(page - 1);
    if (upto < released_ + kReleaseStep) return;
    // The mapping is private and never written: dropped pages are read from the file again
    // if they are touched once more.
    ::madvise(static_cast<uint8_t*>(map_) + released_, upto - released_, MADV_DONTNEED);
    released_ = upto;
}

ReleaseHint MappedFile::releaseHint() noexcept {
    return ReleaseHint(
        [](void* owner, const uint8_t* below) noexcept {
            static_cast<MappedFile*>(owner)->releaseBefore(below);
        },
        this);
}

}  // namespace vistarel::common
