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

// The filtered rows of a band, given top-down as `pixels`, whose first row is the one above the
// band where `rowAbove`, only looked at. Every row has the Paeth filter, which measured smaller
// than Up, Sub and the adaptive choice of libpng once deflated (the top row of the image has
// none above, where Paeth is Sub). `work` holds one row's lanes. Writes them to the start of out,
// which needs a byte to spare after them, and returns their length.
std::size_t paethFilterBand(std::span<const ColorValue> pixels, int width, bool rowAbove,
                            std::span<std::uint8_t> out, std::vector<std::uint8_t>& work);

}  // namespace tesvel::formats
