/*
 * Chooses between malloc and a direct kernel mapping by block size alone. Nothing is recorded
 * about a block, so releaseBlock repeats the decision from the byte count and needs the same count
 * as allocateBlock got.
 */
#include "core/common/byte_block.h"

#include <sys/mman.h>

#include <cstdlib>

namespace vistarel::common {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMapLargeBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test is nested because a compiler without __has_feature could not parse it in a combined
// condition.
constexpr bool kMapLargeBlocks = false;
#else
constexpr bool kMapLargeBlocks = true;
#endif
#else
constexpr bool kMapLargeBlocks = true;
#endif

constexpr size_t kHugePage = size_t{2} << 20;

bool mapped(size_t bytes) { return kMapLargeBlocks && bytes >= kLargeBlockBytes; }
// Rounds up to whole huge pages, 3 MiB to 4 MiB for example; the mask needs a power of two.
size_t mappedLength(size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

}  // namespace

void* allocateBlock(size_t bytes, bool zeroed) {
    if (mapped(bytes)) return mapBlock(bytes);
    // An empty request asks for one byte, since malloc(0) may return null and would look like a
    // failure.
    void* p = zeroed ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void releaseBlock(void* block, size_t bytes) noexcept {
    if (mapped(bytes))
        unmapBlock(block, bytes);
    else
        std::free(block);
}

void* mapBlock(size_t bytes) {
    // Keeps the rounding and the extra page below from overflowing.
    if (bytes > SIZE_MAX - 2 * kHugePage) throw std::bad_alloc();
    const size_t length = mappedLength(bytes);
    const size_t span = length + kHugePage;  // room to slide the block to a 2 MiB boundary
    void* base = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(base);
    // With a base at 5 MiB and 3 MiB wanted, length is 4 MiB and span 6 MiB. The block starts at 6
    // MiB, and the 1 MiB before it and the 1 MiB after 10 MiB are given back.
    const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t{kHugePage - 1};
    if (aligned > start) ::munmap(base, aligned - start);
    const uintptr_t end = aligned + length;
    if (start + span > end) ::munmap(reinterpret_cast<void*>(end), start + span - end);
    // Advice only: without huge pages the block works the same, just with more faults.
    ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void unmapBlock(void* block, size_t bytes) noexcept {
    // Head and tail are already unmapped, so the rounded length covers exactly what is left.
    if (block) ::munmap(block, mappedLength(bytes));
}

}  // namespace vistarel::common
