/*
 * Makes a test raster from simple arithmetic on x and y, and runs the image writer with a sink
 * that gathers its output in memory.
 */
#include "tests/formats/Pattern.h"

#include "formats/RasterSource.h"

namespace tesvel::test {

Raster patterned(int width, int height) {
    Raster raster(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            raster.setPixel(x, y, rgb(x * 7 + y, y * 3 + (x >> 4), (x * y) >> 5));
        }
    }
    return raster;
}

Written writeAll(const formats::ImageFile& file, const Raster& raster, int threads) {
    Written written{false, {}, 0};
    written.finished = formats::writeImage(
        file, formats::rowsOf(raster),
        [&](std::span<const std::uint8_t> piece) {
            // Each piece arrives as a span, which is only a view, so its bytes are copied out
            // before the callback returns.
            written.bytes.insert(written.bytes.end(), piece.begin(), piece.end());
            ++written.pieces;
            return true;
        },
        threads);
    return written;
}

}  // namespace tesvel::test
