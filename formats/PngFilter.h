#pragma once

#include "generation/ColorValue.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tesvel::formats {

// The bytes of one filtered row of an 8-bit RGB PNG: the filter type, then three per pixel.
constexpr std::size_t pngFilteredRowBytes(int width) {
    return 1 + 3 * static_cast<std::size_t>(width);
}

// Filters a band's rows in place. `pixels` holds a row before the band's: the row above the
// band where `rowAbove`, only looked at, or else nothing that is read; then the band's rows,
// top-down. Every row has the Paeth filter, which measured smaller than Up, Sub and the adaptive
// choice of libpng once deflated (the top row of the image has none above, where Paeth is Sub).
// The filtered rows are written over the start of `pixels` and returned: each row's bytes end
// before the pixels it comes from, so none is overwritten before it has been read, and the band
// needs no memory of its own for them. `work` holds one row's lanes.
std::span<const std::uint8_t> paethFilterBand(std::span<ColorValue> pixels, int width,
                                              bool rowAbove, std::vector<std::uint8_t>& work);

}  // namespace tesvel::formats
