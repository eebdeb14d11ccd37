#pragma once

#include "generation/ColorValue.h"

#include <cstddef>
#include <span>

namespace tesvel {

// The calling thread's band of `pixels` pixels, its contents left from the thread's last band:
// one buffer per thread, kept for the thread's life and grown when a larger band is asked for,
// so that the check pass and the writing of a file make their bands in the same memory. Fresh
// memory is dear here: measured at 8192x8192 to /dev/null on 15 threads, a band buffer for each
// pass and slot faulted in 32 MiB, and sharing this one took the median from 23.0 to 17.1 ms,
// and on one thread, whose band then stays in the cache, from 94.1 to 89.5 ms. A caller holds
// the band only until it returns, and nothing it calls meanwhile may ask for the band again.
std::span<ColorValue> threadBand(std::size_t pixels);

}  // namespace tesvel
