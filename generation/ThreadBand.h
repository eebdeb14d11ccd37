#pragma once

#include "generation/ColorValue.h"

#include <cstddef>
#include <memory>
#include <span>

namespace tesvel {

// `pixels` pixels of the calling thread's own, one buffer for each Use, their contents left from
// the thread's last use: kept for the thread's life and grown when more is asked for, so that
// the memory is fresh only once. A caller holds the buffer only until it returns, and nothing it
// calls meanwhile may ask for the same Use's buffer again.
template <typename Use>
std::span<ColorValue> threadBuffer(std::size_t pixels) {
    // Left uninitialised, so that each page is first touched by what is written into it.
    thread_local std::unique_ptr<ColorValue[]> buffer;
    thread_local std::size_t size = 0;
    if (size < pixels) {
        buffer.reset();
        buffer = std::make_unique_for_overwrite<ColorValue[]>(pixels);
        size = pixels;
    }
    return {buffer.get(), pixels};
}

// The calling thread's band, in which the check pass and the writing of a file make their bands.
// Fresh memory is dear here: measured at 8192x8192 to /dev/null on 15 threads, a band buffer for
// each pass and slot faulted in 32 MiB, and sharing this one took the median from 23.0 to
// 17.1 ms, and on one thread, whose band then stays in the cache, from 94.1 to 89.5 ms.
inline std::span<ColorValue> threadBand(std::size_t pixels) {
    return threadBuffer<struct Band>(pixels);
}

}  // namespace tesvel
