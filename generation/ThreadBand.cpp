#include "generation/ThreadBand.h"

#include <memory>

namespace tesvel {

std::span<ColorValue> threadBand(std::size_t pixels) {
    // Left uninitialised, so that each page is first touched by the band written into it.
    thread_local std::unique_ptr<ColorValue[]> band;
    thread_local std::size_t size = 0;
    if (size < pixels) {
        band.reset();
        band = std::make_unique_for_overwrite<ColorValue[]>(pixels);
        size = pixels;
    }
    return {band.get(), pixels};
}

}  // namespace tesvel
