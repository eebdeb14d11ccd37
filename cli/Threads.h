#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tesvel::cli {

// The address space the process may still take: the lower of what RLIMIT_AS and RLIMIT_DATA
// leave beside what it holds now; nullopt when neither is limited.
std::optional<std::uint64_t> spareAddressSpace();

// The image, as the thread count sees it.
struct Job {
    int width;
    int height;
    bool mayHoldRaster;  // its pixels may be held whole
};

struct ThreadPlan {
    int threads = 1;
    bool fits = true;  // false: even on one thread the image cannot have the memory it needs
};

// Stack reserved for each worker thread: the renderers and encoders keep their data on the heap.
inline constexpr std::uint64_t WorkerStack = std::uint64_t{1} << 20;

// The threads the job gets: as many as wanted, but one for images under a mebipixel, no more than
// the image has bands of rows (bandRows), and under
// an address-space limit only as many as leave room for the image's own memory, each worker
// costing its stack and its share of oneTBB's and the C library's bookkeeping.
ThreadPlan planThreads(int wanted, const Job& job, std::optional<std::uint64_t> spare);

// The process-wide settings that let every planned thread start, held while they run: each
// worker a small stack; under a limit, one heap arena for all threads instead of one reserving
// 64 MiB for each; and oneTBB allowed exactly `threads`, so that it neither warns about more
// than the processors nor starts more than were planned.
class ThreadSettings {
public:
    ThreadSettings(int threads, bool limited);
    ~ThreadSettings();
    ThreadSettings(const ThreadSettings&) = delete;

    // Runs work in one arena of the planned threads, which every stage of the job then shares.
    void run(const std::function<void()>& work) const;

    ThreadSettings& operator=(const ThreadSettings&) = delete;

private:
    struct Controls;
    std::unique_ptr<Controls> controls_;
};

}  // namespace tesvel::cli
