#pragma once

#include "Raster.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tesvel {

inline constexpr std::size_t BmpHeaderSize = 14 + 40;

// The size of a 24-bit BMP file of a width x height raster, rows padded to whole 4-byte words.
constexpr std::size_t BmpFileSize(int width, int height) {
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    return BmpHeaderSize + rowBytes * static_cast<std::size_t>(height);
}

// Every size field of the format is 32 bits; the largest raster must fit.
static_assert(BmpFileSize(Raster::MaxSide, Raster::MaxSide) <= UINT32_MAX);

// The complete bytes of an uncompressed 24-bit Windows BMP file of the raster.
std::vector<std::uint8_t> EncodeBmp(const Raster& raster);

}  // namespace tesvel
