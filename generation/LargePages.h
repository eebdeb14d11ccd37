#pragma once

#include <cstddef>
#include <memory>
#include <new>

#include <sys/mman.h>

namespace tesvel {

// An allocator that asks the system for huge pages where a block is large: a 64 MiB raster then
// costs a few dozen page faults instead of sixteen thousand. Smaller blocks come from the heap.
template <typename T>
struct LargePageAllocator {
    using value_type = T;

    static constexpr std::size_t LargeBytes = std::size_t{4} << 20;

    LargePageAllocator() = default;
    template <typename U>
    explicit LargePageAllocator(const LargePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < LargeBytes) {
            return std::allocator<T>().allocate(count);
        }
        void* block =
            mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) {
            throw std::bad_alloc();
        }
        madvise(block, bytes, MADV_HUGEPAGE);  // a hint; without huge pages all still works
        return static_cast<T*>(block);
    }

    void deallocate(T* block, std::size_t count) noexcept {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < LargeBytes) {
            std::allocator<T>().deallocate(block, count);
        } else {
            munmap(block, bytes);
        }
    }

    friend bool operator==(const LargePageAllocator&, const LargePageAllocator&) = default;
};

template <typename T>
struct LargeBlockDeleter {
    std::size_t count;
    void operator()(T* block) const noexcept { LargePageAllocator<T>().deallocate(block, count); }
};

// `count` values from LargePageAllocator, left uninitialised, so that pages never written are
// never touched.
template <typename T>
using LargeBlock = std::unique_ptr<T[], LargeBlockDeleter<T>>;

template <typename T>
LargeBlock<T> makeLargeBlock(std::size_t count) {
    return LargeBlock<T>(LargePageAllocator<T>().allocate(count), LargeBlockDeleter<T>{count});
}

}  // namespace tesvel
