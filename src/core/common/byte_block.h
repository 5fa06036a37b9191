// Storage for large byte blocks: pictures, their undo copies, whole files and encoded output.
//
// Blocks of kLargeBlockBytes and more are mapped straight from the kernel, aligned to 2 MiB and
// marked for transparent huge pages. A 12-megapixel colour picture then costs a few dozen page
// faults on first touch instead of nine thousand, which on virtualised machines is most of the
// time of a simple operation. Smaller blocks come from malloc. Under AddressSanitizer every
// block comes from malloc, so overruns stay detectable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace vistarel::common {

inline constexpr size_t kLargeBlockBytes = size_t{1} << 20;

// Throws std::bad_alloc on failure. Release with the same byte count. With `zeroed` the block
// arrives cleared (mapped blocks always do).
void* allocateBlock(size_t bytes, bool zeroed = false);
void releaseBlock(void* block, size_t bytes) noexcept;

// The huge-page mapping behind large blocks, whatever the build: a block aligned to 2 MiB,
// released with the same byte count.
void* mapBlock(size_t bytes);
void unmapBlock(void* block, size_t bytes) noexcept;

// What std::vector's resize(n) and vector(n) put into new elements:
//   Zeroed          value-initialised, as with std::allocator;
//   Uninitialised   nothing: for blocks written in full before anything reads them;
//   FreshZero       nothing, but every new allocation arrives cleared (from the kernel or
//                   calloc), so a block sized once reads as zeros without a clearing pass.
//                   Growing again after shrinking keeps the old bytes: clear with assign().
enum class BlockGrowth { Zeroed, Uninitialised, FreshZero };

template <class T, BlockGrowth Growth = BlockGrowth::Zeroed>
struct BlockAllocator {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = BlockAllocator<U, Growth>;
    };
    BlockAllocator() = default;
    template <class U>
    BlockAllocator(const BlockAllocator<U, Growth>&) noexcept {}

    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(allocateBlock(n * sizeof(T), Growth == BlockGrowth::FreshZero));
    }
    void deallocate(T* p, size_t n) noexcept { releaseBlock(p, n * sizeof(T)); }

    template <class U>
    void construct(U* p) noexcept(Growth != BlockGrowth::Zeroed) {
        if constexpr (Growth == BlockGrowth::Zeroed)
            ::new (static_cast<void*>(p)) U();
        else
            ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <class U>
    bool operator==(const BlockAllocator<U, Growth>&) const noexcept {
        return true;
    }
};

using ByteBlock = std::vector<uint8_t, BlockAllocator<uint8_t>>;
using UninitialisedByteBlock =
    std::vector<uint8_t, BlockAllocator<uint8_t, BlockGrowth::Uninitialised>>;
using FreshZeroByteBlock = std::vector<uint8_t, BlockAllocator<uint8_t, BlockGrowth::FreshZero>>;

}  // namespace vistarel::common
