#include "generation/LargePages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>

#include <sys/mman.h>

namespace tesvel {
namespace {

using Allocator = LargePageAllocator<std::uint32_t>;
constexpr std::size_t HugePage = Allocator::HugePage;

// Whether any page of [at, at + bytes), at on a page's boundary, is mapped: mincore fails with
// ENOMEM on a range holding an unmapped page, so each page is asked on its own.
bool anyPageMapped(const void* at, std::size_t bytes) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    unsigned char resident = 0;
    for (std::size_t offset = 0; offset < bytes; offset += page) {
        if (mincore(const_cast<std::byte*>(static_cast<const std::byte*>(at) + offset), page,
                    &resident) == 0) {
            return true;
        }
        EXPECT_EQ(errno, ENOMEM);
    }
    return false;
}

// Large blocks start on a huge page's boundary, hold all their values, and leave no page of
// theirs mapped once given back. The page after each lies in what was mapped for the alignment
// and given back at once.
TEST(LargePagesTest, LargeBlocksAreAlignedWholeAndGivenBackWhole) {
    for (const std::size_t bytes : {Allocator::LargeBytes, Allocator::LargeBytes + 4,
                                    3 * HugePage - 4, 5 * HugePage, 7 * HugePage + 4096}) {
        const std::size_t count = bytes / sizeof(std::uint32_t);
        std::uint32_t* block = Allocator().allocate(count);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % HugePage, 0U) << bytes;
        block[0] = 1;
        block[count - 1] = 2;
        EXPECT_EQ(block[0] + block[count - 1], 3U) << bytes;
        const std::size_t length = Allocator::mappedLength(bytes);
        EXPECT_EQ(length % HugePage, 0U) << bytes;
        EXPECT_GE(length, bytes) << bytes;
        const auto* end = reinterpret_cast<const std::byte*>(block) + length;
        EXPECT_FALSE(anyPageMapped(end, 1)) << bytes << ": the page after the block";
        Allocator().deallocate(block, count);
        EXPECT_FALSE(anyPageMapped(block, length)) << bytes;
    }
}

}  // namespace
}  // namespace tesvel
