#include "cli/Threads.h"

#include "generation/StreamRender.h"

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <latch>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tesvel::cli {

namespace {

constexpr std::uint64_t MiB = std::uint64_t{1} << 20;

// Below this many pixels a second thread costs more than it saves.
constexpr std::int64_t SmallPixels = std::int64_t{1} << 20;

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

// What one thread holds while it works on bands of rows: the parent rows it rebuilds (two for
// each halving of the height), and two bands in flight, each with twice its pixels for its
// filtered and encoded bytes.
std::uint64_t bandMemory(const Job& job) {
    const auto rowBytes = static_cast<std::uint64_t>(job.width) * sizeof(ColorValue);
    const auto halvings =
        static_cast<std::uint64_t>(std::bit_width(static_cast<unsigned>(job.height)));
    return (2 * halvings + 2) * rowBytes +
           2 * 3 * static_cast<std::uint64_t>(bandRows(job.width)) * rowBytes;
}

// The threads of this process, from the kernel's count; nullopt where it cannot be read. Read
// with plain reads rather than through a stream, whose first use cost 0.3 ms.
std::optional<int> threadsNow() {
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::array<char, 8192> text{};
    std::size_t length = 0;
    ssize_t got = 0;
    while (length < text.size() - 1 &&
           (got = ::read(fd, text.data() + length, text.size() - 1 - length)) > 0) {
        length += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (got < 0) {
        return std::nullopt;
    }
    const char* field = std::strstr(text.data(), "\nThreads:");
    if (field == nullptr) {
        return std::nullopt;
    }
    return std::atoi(field + 9);
}

// A probing thread's whole life: to wait at the gate until it opens.
void* passGate(void* gate) {
    static_cast<std::latch*>(gate)->wait();
    return nullptr;
}

}  // namespace

std::optional<std::uint64_t> spareAddressSpace() {
    const std::optional<std::uint64_t> total = limitOf(RLIMIT_AS);
    const std::optional<std::uint64_t> data = limitOf(RLIMIT_DATA);
    if (!total && !data) {
        return std::nullopt;
    }
    // Pages: the whole size first, then resident, shared, text, libraries, data and stack.
    std::array<std::uint64_t, 6> pages{};
    std::ifstream statm("/proc/self/statm");
    for (std::uint64_t& field : pages) {
        statm >> field;
    }
    if (!statm) {
        return 0;  // a limit we cannot measure against: plan as if nothing were left
    }
    const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    const auto left = [](std::optional<std::uint64_t> limit, std::uint64_t used) {
        return !limit ? UINT64_MAX : *limit > used ? *limit - used : 0;
    };
    return std::min(left(total, pages[0] * page), left(data, pages[5] * page));
}

ThreadPlan planThreads(int wanted, const Job& job, std::optional<std::uint64_t> spare) {
    // A band of rows is made and encoded by one thread: more threads than bands would only be
    // started, and fault in their first pages, for nothing.
    const int bands = (job.height - 1) / bandRows(job.width) + 1;
    const int useful = static_cast<std::int64_t>(job.width) * job.height < SmallPixels
                           ? 1
                           : std::clamp(wanted, 1, bands);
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

int startableThreads(int wanted) {
    const std::optional<int> before = threadsNow();
    // Closed until every thread has been tried, so that the ones started are all alive at once;
    // then opened to all at once, where a lock would wake them one after another.
    std::latch gate(1);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, WorkerStack);
    std::vector<pthread_t> started;
    for (int i = 1; i < wanted; ++i) {
        pthread_t thread{};
        if (pthread_create(&thread, &attributes, passGate, &gate) != 0) {
            break;
        }
        started.push_back(thread);
    }
    pthread_attr_destroy(&attributes);
    gate.count_down();
    for (const pthread_t thread : started) {
        pthread_join(thread, nullptr);
    }
    // A joined thread still counts against the limits for a moment, until the kernel has
    // reaped it, and then it leaves the process's count too.
    for (int wait = 0; before && wait < 1000 && threadsNow() > before; ++wait) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return 1 + static_cast<int>(started.size());
}

struct ThreadSettings::Controls {
    oneapi::tbb::global_control parallelism;
    oneapi::tbb::global_control stack;
    oneapi::tbb::task_arena arena;
};

ThreadSettings::ThreadSettings(int threads, bool limited) {
    if (limited) {
        mallopt(M_ARENA_MAX, 1);
    }
    using oneapi::tbb::global_control;
    controls_.reset(
        new Controls{{global_control::max_allowed_parallelism, static_cast<std::size_t>(threads)},
                     {global_control::thread_stack_size, static_cast<std::size_t>(WorkerStack)},
                     oneapi::tbb::task_arena(threads)});
}

ThreadSettings::~ThreadSettings() = default;

void ThreadSettings::run(const std::function<void()>& work) const {
    controls_->arena.execute(work);
}

}  // namespace tesvel::cli
