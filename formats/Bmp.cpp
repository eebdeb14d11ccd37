#include "formats/Bmp.h"

#include "generation/VectorClones.h"

#include <oneapi/tbb/parallel_pipeline.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

namespace tesvel::formats {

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

// Blue, green and red of each pixel, in that order, then zeros to the end of the padded row.
// Each pixel is stored as one word whose low three bytes are those, so there must be one byte
// to spare after the padded row.
TESVEL_VECTOR_CLONES void encodeRow(std::span<const ColorValue> pixels,
                                    std::span<std::uint8_t> paddedRow) {
    std::uint8_t* __restrict out = paddedRow.data();
    for (const ColorValue color : pixels) {
        const std::uint32_t bgr = __builtin_bswap32(color) >> 8;
        std::memcpy(out, &bgr, sizeof bgr);
        out += 3;
    }
    std::fill(out, paddedRow.data() + paddedRow.size(), std::uint8_t{0});
}

}  // namespace

bool writeBmp(const Raster& raster, const ByteSink& sink, int threads) {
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

    // Rows run bottom-up, in blocks of about a mebibyte, encoded side by side on up to
    // `threads` threads and handed to the sink in order. A block's buffer is used again once
    // its block has left, so only a few are ever held.
    const std::size_t rowBytes = bmpRowBytes(width);
    const int rowsPerBlock = std::max<int>(1, static_cast<int>((std::size_t{1} << 20) / rowBytes));
    const std::size_t inFlight = static_cast<std::size_t>(std::max(threads, 1)) + 1;
    std::vector<std::vector<std::uint8_t>> buffers(inFlight);
    struct Block {
        int top;
        int bottom;
        std::vector<std::uint8_t>* buffer;
    };
    std::size_t blocksMade = 0;
    bool stopped = false;
    const auto nextBlock = [&]() -> std::optional<Block> {
        const int bottom = height - static_cast<int>(blocksMade) * rowsPerBlock;
        if (bottom <= 0 || stopped) {
            return std::nullopt;
        }
        return Block{std::max(0, bottom - rowsPerBlock), bottom, &buffers[blocksMade++ % inFlight]};
    };
    const auto encodeBlock = [&](Block block) {
        // One byte to spare: the last pixel of the last row is stored as a whole word.
        const std::size_t rows = static_cast<std::size_t>(block.bottom - block.top);
        block.buffer->resize(rowBytes * rows + 1);
        for (int y = block.bottom - 1; y >= block.top; --y) {
            const std::size_t at = rowBytes * static_cast<std::size_t>(block.bottom - 1 - y);
            encodeRow(raster.row(y), {block.buffer->data() + at, rowBytes});
        }
        return std::span<const std::uint8_t>(block.buffer->data(), rowBytes * rows);
    };
    const auto hand = [&](std::span<const std::uint8_t> bytes) {
        stopped = stopped || !sink(bytes);
    };
    if (threads <= 1) {
        while (const std::optional<Block> block = nextBlock()) {
            hand(encodeBlock(*block));
        }
    } else {
        using oneapi::tbb::filter_mode;
        using oneapi::tbb::make_filter;
        oneapi::tbb::task_arena(threads).execute([&] {
            oneapi::tbb::parallel_pipeline(
                inFlight, make_filter<void, Block>(filter_mode::serial_in_order,
                                                   [&](oneapi::tbb::flow_control& control) {
                                                       const std::optional<Block> block =
                                                           nextBlock();
                                                       if (!block) {
                                                           control.stop();
                                                           return Block{};
                                                       }
                                                       return *block;
                                                   }) &
                              make_filter<Block, std::span<const std::uint8_t>>(
                                  filter_mode::parallel, encodeBlock) &
                              make_filter<std::span<const std::uint8_t>, void>(
                                  filter_mode::serial_in_order, hand));
        });
    }
    return !stopped;
}

std::vector<std::uint8_t> encodeBmp(const Raster& raster) {
    std::vector<std::uint8_t> file;
    file.reserve(bmpFileSize(raster.width(), raster.height()));
    writeBmp(
        raster,
        [&](std::span<const std::uint8_t> piece) {
            file.insert(file.end(), piece.begin(), piece.end());
            return true;
        },
        1);
    return file;
}

}  // namespace tesvel::formats
