#pragma once

#include "generation/StartableThreads.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tesvel::cli {

// The address space the process may still take: the lower of what RLIMIT_AS and RLIMIT_DATA
// leave beside what it holds now; nullopt when neither is limited. Where what it holds cannot
// be read (see addressSpaceMeasured), the whole limit.
std::optional<std::uint64_t> spareAddressSpace();

// Whether what the process holds can be read, as spareAddressSpace needs: not without /proc.
bool addressSpaceMeasured();

// The image, as the thread count sees it.
struct Job {
    int width;
    int height;
    bool mayHoldRaster;  // black may appear, and then its pixels are held whole
};

struct ThreadPlan {
    int threads = 1;
    bool fits = true;  // false: even on one thread the image cannot have the memory it needs
};

// The threads the job gets: as many as the image keeps busy (usefulThreads), and under an
// address-space limit only as many as leave room for the image's own memory, each worker
// costing its stack and its share of oneTBB's and the C library's bookkeeping. The image's
// memory is what streaming takes, and the whole raster too where black may appear and the
// raster fits beside one thread; where it does not, the image is still made as long as no
// black appears, and a raster that turns out to be needed is refused when it is allocated.
ThreadPlan planThreads(int wanted, const Job& job, std::optional<std::uint64_t> spare);

// How many images of the job to make side by side, each on a thread of its own: one where they
// have a mebipixel or more, to be made one after another on the threads of their bands;
// otherwise as many as wanted and there are images, and under an address-space limit as many as
// have room for their memory; at least one.
int imagesAtOnce(int wanted, int images, const Job& job, std::optional<std::uint64_t> spare);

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
