#pragma once

#include "generation/Raster.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tesvel::formats {

inline constexpr std::size_t BmpHeaderSize = 14 + 40;

// The bytes of one row of pixels in a 24-bit BMP file, padded to whole 4-byte words.
constexpr std::size_t bmpRowBytes(int width) {
    return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
}

// The size of a 24-bit BMP file of a width x height raster.
constexpr std::size_t bmpFileSize(int width, int height) {
    return BmpHeaderSize + bmpRowBytes(width) * static_cast<std::size_t>(height);
}

// Every size field of the format is 32 bits; the largest raster must fit.
static_assert(bmpFileSize(Raster::MaxSide, Raster::MaxSide) <= UINT32_MAX);

// Takes the file piece by piece; returning false stops the encoding.
using ByteSink = std::function<bool(std::span<const std::uint8_t>)>;

// An uncompressed 24-bit Windows BMP file of the raster, handed to the sink as the headers and
// then blocks of whole padded rows of about a mebibyte, so that a large file need not be held
// in memory. Up to `threads` threads encode blocks side by side; the sink sees them in order.
// False if the sink stopped it.
bool writeBmp(const Raster& raster, const ByteSink& sink, int threads);

// The complete bytes of the same file.
std::vector<std::uint8_t> encodeBmp(const Raster& raster);

}  // namespace tesvel::formats
