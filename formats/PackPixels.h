#pragma once

#include <cstddef>
#include <cstdint>

namespace tesvel::formats {

// The order of a pixel's three bytes in a file: as in its word (red, green, blue for a
// ColorValue, a PNG's order), or reversed (blue, green, red, a BMP's).
enum class ByteOrder { AsInWord, Reversed };

// The first three bytes of each of `pixels` four-byte words, in `order`, one pixel after
// another: 3 * pixels bytes, nothing written past them. In AVX2 where the processor has it:
// byte by byte, this packing was a ninth of a 4096x4096 BMP's time on one thread.
void packPixels(const std::uint8_t* words, std::uint8_t* out, std::size_t pixels, ByteOrder order);

}  // namespace tesvel::formats
