#pragma once

#include "formats/ImageWriter.h"
#include "generation/Raster.h"

#include <cstdint>
#include <vector>

namespace tesvel::test {

// A raster whose every pixel differs from its neighbours in a different way, so that a row or
// a channel out of place shows.
Raster patterned(int width, int height);

struct Written {
    bool finished;
    std::vector<std::uint8_t> bytes;
    int pieces;
};

// The whole file writeImage makes of the raster on `threads` threads.
Written writeAll(const formats::ImageFile& file, const Raster& raster, int threads);

}  // namespace tesvel::test
