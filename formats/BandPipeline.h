#pragma once

#include "formats/ImageWriter.h"
#include "machine/LargePages.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace tesvel::formats {

// The rows of one band: [first, first + count) of the image.
struct BandRows {
    int first;
    int count;
};

// The rows of each band of an image, about a mebibyte of pixels, in file order: top first, or
// bottom first for a bottom-up file. Fixed by the width alone, so the bytes of a file never
// depend on the thread count.
class BandLayout {
public:
    BandLayout(int width, int height, bool bottomFirst);
    int count() const noexcept;
    BandRows band(int index) const noexcept;
    // Rows of every band but the last (top first) or the first (bottom first).
    static int rowsPerBand(int width) noexcept;
    std::int64_t pixelsPerBand() const noexcept;

private:
    int width_;
    int height_;
    int rowsPerBand_;
    bool bottomFirst_;
};

// How many bands are made at once on `threads` threads, fewer for very wide bands so that
// memory stays bounded. Each has a slot of its own, a number below this, whose buffers are free
// again once its band has reached the sink.
std::size_t bandSlots(int threads, const BandLayout& layout) noexcept;

// As bandSlots, for an encoder whose bands in flight hold only their encoded bytes, their pixels
// being in a buffer of the thread's own: twice the threads and two more, within the same bound.
// The bands reach the sink in order, so one slow band holds up those after it: measured at
// 4096x4096 on 15 threads with 17 slots, each round of bands waited for its slowest, and the
// threads stood idle a third of the time.
std::size_t lightBandSlots(int threads, const BandLayout& layout) noexcept;

// One buffer of `each` values for every slot, side by side in one block, on huge pages where the
// block is large: every band in flight writes fresh memory once, and measured at 4096x4096 on 15
// threads, faulting it in 4 KiB pages took a quarter of the process's time.
template <typename T>
class SlotBuffers {
public:
    SlotBuffers(std::size_t slots, std::size_t each)
        : each_(each), block_(machine::makeLargeBlock<T>(slots * each)) {}

    std::span<T> operator[](std::size_t slot) const { return {block_.get() + slot * each_, each_}; }

private:
    std::size_t each_;
    machine::LargeBlock<T> block_;
};

struct BandSteps {
    int count;
    std::size_t slots;  // from bandSlots
    // Encodes band `index` with the buffers of `slot` and gives its bytes, which must stay as
    // they are until the band is handed on. Called on several threads at once, for different
    // bands and slots.
    std::function<std::span<const std::uint8_t>(int index, std::size_t slot)> encode;
    // After band `index`'s bytes reached the sink; in order, from one thread at a time.
    std::function<void(int index, std::size_t slot)> handed;
};

// Encodes the bands side by side on up to `threads` threads, a bounded number at a time, and
// hands their bytes to the sink in order. One thread runs everything on the calling thread.
// False as soon as the sink refuses a band; no band is handed on after that.
bool runBands(const BandSteps& steps, const ByteSink& sink, int threads);

}  // namespace tesvel::formats
