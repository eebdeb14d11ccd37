#pragma once

#include "machine/Bands.h"
#include "machine/StartableThreads.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace tesvel::machine {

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

// Below this many pixels a second thread saves nothing: measured whole, a 640x480 or 720x480
// PNG took as long on all threads as on one, and 800x600 to 1280x720 up to 1.8 times as long on
// one.
inline constexpr std::int64_t SmallPixels = 400'000;

// The threads that an image of this size keeps busy, up to `wanted` and at least 1: one under
// SmallPixels, and no more than it has bands of bandRows, since each band is made and encoded by
// one thread; more would only be started, and fault in their first pages, for nothing.
constexpr int usefulThreads(int width, int height, int wanted) {
    const int bands = (height - 1) / bandRows(width) + 1;
    return std::int64_t{width} * height < SmallPixels ? 1 : std::clamp(wanted, 1, bands);
}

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

}  // namespace tesvel::machine
