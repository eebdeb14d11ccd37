#include "machine/Threads.h"

#include <algorithm>
#include <array>
#include <bit>
#include <fstream>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tesvel::machine {

namespace {

constexpr std::uint64_t MiB = std::uint64_t{1} << 20;

// Many images below this many pixels keep more cores busy side by side, each on one thread,
// than one after another on their few bands.
constexpr std::int64_t SideBySidePixels = std::int64_t{1} << 20;

// oneTBB's scheduler, its allocator's first pools, the libraries and the output's buffers.
constexpr std::uint64_t Fixed = 48 * MiB;
// Each worker beyond its stack: oneTBB's per-thread data and its allocator's per-thread pools.
constexpr std::uint64_t PerWorker = WorkerStack + MiB;

// The soft limit, or nullopt where there is none.
std::optional<std::uint64_t> limitOf(int resource) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::nullopt;
    }
    return limit.rlim_cur;
}

// Under a limit every thread shares the one heap arena from the process's start, in both
// programs alike, as the plan counts: each thread's first allocation would otherwise reserve
// 64 MiB of its own, and the window's libraries start threads of their own (Qt's pool, more of
// them on a busy machine) before any plan is made, where the command line starts none.
struct OneHeapArenaUnderLimit {
    OneHeapArenaUnderLimit() {
        if (limitOf(RLIMIT_AS) || limitOf(RLIMIT_DATA)) {
            mallopt(M_ARENA_MAX, 1);
        }
    }
} const oneHeapArenaUnderLimit;

// What one thread holds while it works on bands of rows: the parent rows it rebuilds (two for
// each halving of the height), and two bands in flight, each with twice its pixels for its
// filtered and encoded bytes.
std::uint64_t bandMemory(const Job& job) {
    const auto rowBytes = static_cast<std::uint64_t>(job.width) * PixelBytes;
    const auto halvings =
        static_cast<std::uint64_t>(std::bit_width(static_cast<unsigned>(job.height)));
    return (2 * halvings + 2) * rowBytes +
           2 * 3 * static_cast<std::uint64_t>(bandRows(job.width)) * rowBytes;
}

// Pages: the whole size first, then resident, shared, text, libraries, data and stack.
using HeldPages = std::array<std::uint64_t, 6>;

// What the process holds, from the kernel; nullopt without /proc.
std::optional<HeldPages> heldPages() {
    HeldPages pages{};
    std::ifstream statm("/proc/self/statm");
    for (std::uint64_t& field : pages) {
        statm >> field;
    }
    return statm ? std::optional<HeldPages>(pages) : std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> spareAddressSpace() {
    const std::optional<std::uint64_t> total = limitOf(RLIMIT_AS);
    const std::optional<std::uint64_t> data = limitOf(RLIMIT_DATA);
    if (!total && !data) {
        return std::nullopt;
    }
    // Unmeasured, as if nothing were held yet: an image that turns out not to fit is refused
    // when its memory is allocated.
    const HeldPages pages = heldPages().value_or(HeldPages{});
    const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    const auto left = [](std::optional<std::uint64_t> limit, std::uint64_t used) {
        return !limit ? UINT64_MAX : *limit > used ? *limit - used : 0;
    };
    return std::min(left(total, pages[0] * page), left(data, pages[5] * page));
}

bool addressSpaceMeasured() { return heldPages().has_value(); }

ThreadPlan planThreads(int wanted, const Job& job, std::optional<std::uint64_t> spare) {
    const int useful = usefulThreads(job.width, job.height, wanted);
    if (!spare) {
        return {useful, true};
    }
    const std::uint64_t streaming = Fixed + bandMemory(job);
    if (*spare < streaming) {
        return {1, false};
    }
    const std::uint64_t raster =
        job.mayHoldRaster ? static_cast<std::uint64_t>(job.width) * job.height * 4 : 0;
    const std::uint64_t first = *spare - streaming >= raster ? streaming + raster : streaming;
    const std::uint64_t perThread = PerWorker + bandMemory(job);
    const auto more = static_cast<int>(
        std::min<std::uint64_t>((*spare - first) / perThread, static_cast<unsigned>(useful)));
    return {std::min(useful, 1 + more), true};
}

int imagesAtOnce(int wanted, int images, const Job& job, std::optional<std::uint64_t> spare) {
    if (std::int64_t{job.width} * job.height >= SideBySidePixels) {
        return 1;
    }
    const int useful = std::max(1, std::min(wanted, images));
    if (!spare) {
        return useful;
    }
    const std::uint64_t image =
        (job.mayHoldRaster ? static_cast<std::uint64_t>(job.width) * job.height * 4 : 0) +
        bandMemory(job);
    if (*spare < Fixed + image) {
        return 1;
    }
    const std::uint64_t more = (*spare - Fixed - image) / (PerWorker + image);
    return static_cast<int>(std::min<std::uint64_t>(static_cast<unsigned>(useful), 1 + more));
}

}  // namespace tesvel::machine
