#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include <sys/mman.h>

namespace tesvel::machine {

// An allocator that asks the system for huge pages where a block is large: a 64 MiB raster then
// costs a few dozen page faults instead of sixteen thousand. Smaller blocks come from the heap.
template <typename T>
struct LargePageAllocator {
    using value_type = T;

    static constexpr std::size_t LargeBytes = std::size_t{4} << 20;
    static constexpr std::size_t HugePage = std::size_t{2} << 20;

    // Whole huge pages, so that the last is one too.
    static constexpr std::size_t mappedLength(std::size_t bytes) {
        return (bytes + HugePage - 1) / HugePage * HugePage;
    }

    // How far a mapping at `address` lies below the next huge page's boundary, 0 where it is on
    // one: what allocate() gives back before a block.
    static constexpr std::size_t headBefore(std::uintptr_t address) {
        return (HugePage - address % HugePage) % HugePage;
    }

    LargePageAllocator() = default;
    template <typename U>
    explicit LargePageAllocator(const LargePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < LargeBytes) {
            return std::allocator<T>().allocate(count);
        }
        // The kernel backs only whole huge pages on their boundaries: mapped anywhere, a block's
        // head and tail came in small pages, measured at 1920x1080 as a third of its faults. So
        // a huge page more is mapped, and what lies outside the boundaries is given back.
        const std::size_t length = mappedLength(bytes);
        void* mapped = mmap(nullptr, length + HugePage, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) {
            throw std::bad_alloc();
        }
        auto* const start = static_cast<std::byte*>(mapped);
        const std::size_t head = headBefore(reinterpret_cast<std::uintptr_t>(start));
        if (head > 0) {
            munmap(start, head);
        }
        munmap(start + head + length, HugePage - head);
        madvise(start + head, length, MADV_HUGEPAGE);  // a hint; without huge pages all works
        return static_cast<T*>(static_cast<void*>(start + head));
    }

    void deallocate(T* block, std::size_t count) noexcept {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < LargeBytes) {
            std::allocator<T>().deallocate(block, count);
        } else {
            munmap(block, mappedLength(bytes));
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

}  // namespace tesvel::machine
