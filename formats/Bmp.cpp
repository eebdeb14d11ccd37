#include "formats/Bmp.h"

#include "formats/BandPipeline.h"
#include "formats/PackPixels.h"
#include "formats/RasterSource.h"
#include "generation/ThreadBand.h"

#include <algorithm>
#include <stdexcept>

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
void encodeRow(std::span<const ColorValue> pixels, std::span<std::uint8_t> paddedRow) {
    packPixels(reinterpret_cast<const std::uint8_t*>(pixels.data()), paddedRow.data(),
               pixels.size(), ByteOrder::Reversed);
    std::fill(paddedRow.begin() + static_cast<std::ptrdiff_t>(3 * pixels.size()), paddedRow.end(),
              std::uint8_t{0});
}

}  // namespace

std::array<std::uint8_t, BmpHeaderSize> bmpHeader(int width, int height) {
    const auto fileSize = static_cast<std::uint32_t>(bmpFileSize(width, height));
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
        .u32(fileSize - BmpHeaderSize)
        .i32(0)   // horizontal resolution
        .i32(0)   // vertical resolution
        .u32(0)   // colours used: no colour table
        .u32(0);  // important colours
    return header;
}

std::size_t encodeBmpBand(std::span<const ColorValue> pixels, int width,
                          std::span<std::uint8_t> out) {
    const auto columns = static_cast<std::size_t>(width);
    const std::size_t rows = pixels.size() / columns;
    const std::size_t rowBytes = bmpRowBytes(width);
    if (out.size() < rowBytes * rows) {
        throw std::invalid_argument("no room for the band's rows");
    }
    for (std::size_t row = 0; row < rows; ++row) {
        encodeRow(pixels.subspan((rows - 1 - row) * columns, columns),
                  {out.data() + row * rowBytes, rowBytes});
    }
    return rowBytes * rows;
}

bool writeBmp(int width, int height, const BandSource& source, const ByteSink& sink, int threads,
              const RowsWritten& onRows) {
    if (!sink(bmpHeader(width, height))) {
        return false;
    }
    const BandLayout layout(width, height, true);
    const std::size_t slots = bandSlots(threads, layout);
    const auto bandRows = static_cast<std::size_t>(std::min(layout.rowsPerBand(width), height));
    const std::size_t bandPixels = bandRows * static_cast<std::size_t>(width);
    const SlotBuffers<std::uint8_t> bytes(slots, bandRows * bmpRowBytes(width));
    int rowsWritten = 0;  // owned by the hand-off, which runs on one thread at a time
    return runBands(
        {layout.count(), slots,
         [&](int index, std::size_t slot) -> std::span<const std::uint8_t> {
             const BandRows rows = layout.band(index);
             // Done with once encoded, the pixels stay in the thread's band, which
             // the check pass has faulted in already.
             const std::span<ColorValue> band =
                 threadBand(bandPixels).first(static_cast<std::size_t>(rows.count * width));
             source(rows.first, rows.count, band);
             return bytes[slot].first(encodeBmpBand(band, width, bytes[slot]));
         },
         [&](int index, std::size_t) {
             rowsWritten += layout.band(index).count;
             if (onRows) {
                 onRows(rowsWritten);
             }
         }},
        sink, threads);
}

std::vector<std::uint8_t> encodeBmp(const Raster& raster) {
    std::vector<std::uint8_t> file;
    file.reserve(bmpFileSize(raster.width(), raster.height()));
    writeBmp(raster.width(), raster.height(), rowsOf(raster),
             [&](std::span<const std::uint8_t> piece) {
                 file.insert(file.end(), piece.begin(), piece.end());
                 return true;
             },
             1, {});
    return file;
}

}  // namespace tesvel::formats
