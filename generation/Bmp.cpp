#include "generation/Bmp.h"

#include <oneapi/tbb/parallel_pipeline.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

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

// Blue, green and red of each pixel, in that order. Each pixel is stored as one word whose low
// three bytes are those, so the row needs one byte to spare after its last pixel; the padding
// after it stays zero.
__attribute__((target_clones("avx2", "default"))) void encodeRow(std::span<const ColorValue> pixels,
                                                                 std::uint8_t* __restrict out) {
    for (const ColorValue color : pixels) {
        const std::uint32_t bgr = __builtin_bswap32(color) >> 8;
        std::memcpy(out, &bgr, sizeof bgr);
        out += 3;
    }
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
    // `threads` threads and handed to the sink in order.
    const std::size_t rowBytes = pixelBytes / static_cast<std::uint32_t>(height);
    const int rowsPerBlock = std::max<int>(1, static_cast<int>((std::size_t{1} << 20) / rowBytes));
    int nextRow = height;  // the blocks go from the bottom up
    bool stopped = false;
    const auto encodeBlock = [&](std::pair<int, int> rows) {
        const auto [top, bottom] = rows;
        // One byte to spare: each pixel is stored as a word, the next pixel overwriting its
        // fourth byte.
        std::vector<std::uint8_t> block(rowBytes * static_cast<std::size_t>(bottom - top) + 1, 0);
        for (int y = bottom - 1; y >= top; --y) {
            encodeRow(raster.row(y),
                      block.data() + rowBytes * static_cast<std::size_t>(bottom - 1 - y));
        }
        block.pop_back();
        return block;
    };
    const auto nextBlock = [&](oneapi::tbb::flow_control& control) -> std::pair<int, int> {
        if (nextRow == 0 || stopped) {
            control.stop();
            return {};
        }
        const int top = std::max(0, nextRow - rowsPerBlock);
        const std::pair rows{top, nextRow};
        nextRow = top;
        return rows;
    };
    const auto hand = [&](const std::vector<std::uint8_t>& block) {
        stopped = stopped || !sink(block);
    };
    using oneapi::tbb::filter_mode;
    if (threads <= 1) {
        for (int bottom = height; bottom > 0 && !stopped; bottom -= rowsPerBlock) {
            hand(encodeBlock({std::max(0, bottom - rowsPerBlock), bottom}));
        }
    } else {
        oneapi::tbb::task_arena(threads).execute([&] {
            oneapi::tbb::parallel_pipeline(
                static_cast<std::size_t>(threads) * 2,
                oneapi::tbb::make_filter<void, std::pair<int, int>>(filter_mode::serial_in_order,
                                                                    nextBlock) &
                    oneapi::tbb::make_filter<std::pair<int, int>, std::vector<std::uint8_t>>(
                        filter_mode::parallel, encodeBlock) &
                    oneapi::tbb::make_filter<std::vector<std::uint8_t>, void>(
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

}  // namespace tesvel
