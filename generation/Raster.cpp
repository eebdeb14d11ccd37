/*
 * Builds a raster only after its size has been checked, and resets one to black in place, without
 * allocating again.
 */
#include "generation/Raster.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace tesvel {

namespace {

int checkedSide(int width, int height) {
    if (!Raster::isValidSize(width, height)) {
        throw std::invalid_argument("raster size " + std::to_string(width) + "x" +
                                    std::to_string(height) + " is not 1 to " +
                                    std::to_string(Raster::MaxSide) + " each way and at most " +
                                    std::to_string(Raster::MaxPixels) + " pixels");
    }
    // Returns the width so that the check can sit in the initialiser of width_, which is declared
    // before pixels_. A bad size therefore throws before anything is allocated and before a
    // negative side is cast to a huge size_t.
    return width;
}

}  // namespace

Raster::Raster(int width, int height)
    : width_(checkedSide(width, height)),
      height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Black) {}

void Raster::fillBlack() noexcept { std::fill(pixels_.begin(), pixels_.end(), Black); }

}  // namespace tesvel
