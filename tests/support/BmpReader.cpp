/*
 * Decodes a 24-bit BMP into a Raster. The header and the buffer's length are checked before pixels
 * are read, because readU32 and readU16 index the span without a bounds check.
 */
#include "tests/support/BmpReader.h"

namespace tesvel::test {

std::uint32_t readU32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) |
           static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

std::uint16_t readU16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::optional<Raster> decodeBmp(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || readU16(bytes, 28) != 24) {
        return std::nullopt;
    }
    const auto width = static_cast<int>(readU32(bytes, 18));
    const auto height = static_cast<int>(readU32(bytes, 22));
    const std::size_t start = readU32(bytes, 10);
    // Each row is padded to a multiple of four bytes: a width of 3 takes 9 bytes of pixels, and (9
    // + 3) / 4 * 4 = 12.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    if (!Raster::isValidSize(width, height) ||
        bytes.size() < start + rowBytes * static_cast<std::size_t>(height)) {
        return std::nullopt;
    }
    Raster raster(width, height);
    for (int y = 0; y < height; ++y) {
        // The bottom row is stored first: with height 3, y = 0 is the file's row 2.
        const std::size_t row = start + rowBytes * static_cast<std::size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const std::size_t at = row + static_cast<std::size_t>(x) * 3;
            // The file holds blue, green, red.
            raster.setPixel(x, y, rgb(bytes[at + 2], bytes[at + 1], bytes[at]));
        }
    }
    return raster;
}

}  // namespace tesvel::test
