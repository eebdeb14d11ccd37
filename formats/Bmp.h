#pragma once

#include "formats/ImageWriter.h"
#include "generation/Raster.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tesvel::formats {

inline constexpr std::size_t BmpHeaderSize = 14 + 40;

// The bytes of one row of pixels in a 24-bit BMP file, padded to whole 4-byte words.
constexpr std::size_t bmpRowBytes(int width) {
    return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
}

// The size of a 24-bit BMP file of a width x height image.
constexpr std::size_t bmpFileSize(int width, int height) {
    return BmpHeaderSize + bmpRowBytes(width) * static_cast<std::size_t>(height);
}

// Every size field of the format is 32 bits; the largest raster must fit, each row padded by at
// most 3 bytes.
static_assert(BmpHeaderSize + 3 * (Raster::MaxPixels + Raster::MaxSide) <= UINT32_MAX);

// The file and information headers of a bottom-up 24-bit BMP without a colour table. The file
// size must fit its 32-bit field (see sizeProblem).
std::array<std::uint8_t, BmpHeaderSize> bmpHeader(int width, int height);

// A band of rows, given top-down, as the file holds them: bottom row first, each row blue,
// green and red, padded to whole words. Writes them to the start of out and returns their
// length.
std::size_t encodeBmpBand(std::span<const ColorValue> pixels, int width,
                          std::span<std::uint8_t> out);

// The headers, then bands of rows from the bottom up, made and encoded side by side on up to
// `threads` threads (see writeImage).
bool writeBmp(int width, int height, const BandSource& source, const ByteSink& sink, int threads,
              const RowsWritten& onRows);

// The complete bytes of the raster's file, on the calling thread.
std::vector<std::uint8_t> encodeBmp(const Raster& raster);

}  // namespace tesvel::formats
