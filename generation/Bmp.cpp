#include "generation/Bmp.h"

#include <array>

namespace tesvel {

namespace {

// Writes little-endian fields one after another into a preallocated buffer.
class LittleEndianWriter {
public:
    explicit LittleEndianWriter(std::uint8_t* out) : out_(out) {}

    LittleEndianWriter& u16(std::uint16_t value) { return bytes(value, 2); }
    LittleEndianWriter& u32(std::uint32_t value) { return bytes(value, 4); }
    LittleEndianWriter& i32(std::int32_t value) { return u32(static_cast<std::uint32_t>(value)); }

private:
    LittleEndianWriter& bytes(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            *out_++ = static_cast<std::uint8_t>(value >> (8 * i));
        }
        return *this;
    }

    std::uint8_t* out_;
};

}  // namespace

bool writeBmp(const Raster& raster, const ByteSink& sink) {
    const int width = raster.width();
    const int height = raster.height();
    const auto fileSize = static_cast<std::uint32_t>(bmpFileSize(width, height));
    const std::uint32_t pixelBytes = fileSize - BmpHeaderSize;

    std::array<std::uint8_t, BmpHeaderSize> header{'B', 'M'};
    LittleEndianWriter(header.data() + 2)
        .u32(fileSize)
        .u16(0)  // reserved
        .u16(0)  // reserved
        .u32(BmpHeaderSize)
        .u32(40)  // BITMAPINFOHEADER
        .i32(width)
        .i32(height)  // positive: the bottom row comes first
        .u16(1)       // planes
        .u16(24)      // bits per pixel
        .u32(0)       // no compression
        .u32(pixelBytes)
        .i32(0)   // horizontal resolution
        .i32(0)   // vertical resolution
        .u32(0)   // colours used: no colour table
        .u32(0);  // important colours
    if (!sink(header)) {
        return false;
    }

    // Rows run bottom-up; each pixel is blue, green, red, and the zeros after the last pixel pad
    // the row to whole 4-byte words.
    std::vector<std::uint8_t> row(pixelBytes / static_cast<std::uint32_t>(height), 0);
    for (int y = height - 1; y >= 0; --y) {
        std::uint8_t* pixel = row.data();
        for (const ColorValue color : raster.row(y)) {
            *pixel++ = static_cast<std::uint8_t>(channel(color, 2));
            *pixel++ = static_cast<std::uint8_t>(channel(color, 1));
            *pixel++ = static_cast<std::uint8_t>(channel(color, 0));
        }
        if (!sink(row)) {
            return false;
        }
    }
    return true;
}

std::vector<std::uint8_t> encodeBmp(const Raster& raster) {
    std::vector<std::uint8_t> file;
    file.reserve(bmpFileSize(raster.width(), raster.height()));
    writeBmp(raster, [&](std::span<const std::uint8_t> piece) {
        file.insert(file.end(), piece.begin(), piece.end());
        return true;
    });
    return file;
}

}  // namespace tesvel
