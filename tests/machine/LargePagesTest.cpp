#include "machine/LargePages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/mman.h>

namespace tesvel::machine {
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

// The kernel places large mappings where it likes, on some kernels always on a huge page's
// boundary, so the cut that puts a block on one is asked of addresses of every kind.
TEST(LargePagesTest, AMappingAnywhereIsCutAtTheNextHugePageBoundary) {
    constexpr std::uintptr_t Page = 4096;
    for (const std::uintptr_t address :
         {std::uintptr_t{0}, Page, HugePage - Page, HugePage, HugePage + Page,
          5 * HugePage + 12 * Page, std::uintptr_t{0x7f12'3456'7000}}) {
        const std::size_t head = Allocator::headBefore(address);
        EXPECT_EQ((address + head) % HugePage, 0U) << std::hex << address;
        EXPECT_LT(head, HugePage) << std::hex << address;
    }
    EXPECT_EQ(Allocator::headBefore(HugePage + Page), HugePage - Page);
}

// The flags of the mapping that holds `at`, from /proc/self/smaps; empty where none holds it.
std::string mappingFlags(const void* at) {
    const auto address = reinterpret_cast<std::uintptr_t>(at);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t from = 0;
        std::uintptr_t to = 0;
        char dash = 0;
        std::istringstream header(line);
        if (header >> std::hex >> from >> dash >> to && dash == '-') {
            inside = from <= address && address < to;
        } else if (inside && line.starts_with("VmFlags:")) {
            return line.substr(8) + ' ';
        }
    }
    return {};
}

// A large block is marked for huge pages, which the kernel shows as the flag hg of its mapping.
TEST(LargePagesTest, ALargeBlockIsAskedForHugePages) {
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage")) {
        GTEST_SKIP() << "this kernel has no transparent huge pages";
    }
    const std::size_t count = 5 * HugePage / sizeof(std::uint32_t);
    std::uint32_t* block = Allocator().allocate(count);
    const std::string flags = mappingFlags(block);
    EXPECT_NE(flags.find(" hg "), std::string::npos) << "flags:" << flags;
    Allocator().deallocate(block, count);
}

}  // namespace
}  // namespace tesvel::machine
