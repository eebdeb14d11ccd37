/*
 * Pins down the bytes that encodeBmp produces: header fields, row order, colour order and padding.
 * Small rasters are compared with bytes worked out by hand, and larger ones are also decoded again
 * with the tests' own reader and compared with the raster they came from.
 */
#include "formats/Bmp.h"
#include "generation/Subdivide.h"
#include "tests/support/BmpReader.h"

#include <gtest/gtest.h>

namespace tesvel::formats {
namespace {

using test::readU16;
using test::readU32;

TEST(BmpTest, HeaderOfA200By100RasterHasTheFileTableFields) {
    Raster raster(200, 100);
    std::int32_t count = 0;
    generate(raster, {.UL = White, .DR = White}, count, {});
    const std::vector<std::uint8_t> file = encodeBmp(raster);

    // A row takes 200 * 3 = 600 bytes, already a multiple of four, so 100 rows make 60,000 and the
    // 54 header bytes bring 60,054.
    ASSERT_EQ(file.size(), 60'054U);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    struct Field {
        std::size_t offset;
        int size;
        std::uint32_t value;
    };
    for (const Field& f : {Field{2, 4, 60'054}, Field{6, 2, 0}, Field{8, 2, 0}, Field{10, 4, 54},
                           Field{14, 4, 40}, Field{18, 4, 200}, Field{22, 4, 100}, Field{26, 2, 1},
                           Field{28, 2, 24}, Field{30, 4, 0}, Field{34, 4, 60'000}, Field{38, 4, 0},
                           Field{42, 4, 0}, Field{46, 4, 0}, Field{50, 4, 0}}) {
        const std::uint32_t actual =
            f.size == 2 ? readU16(file, f.offset) : readU32(file, f.offset);
        EXPECT_EQ(actual, f.value) << "field at byte " << f.offset;
    }
    EXPECT_EQ(test::decodeBmp(file), raster);
}

TEST(BmpTest, FirstRowIsTheBottomOneInBlueGreenRed) {
    Raster raster(2, 2);
    // Row 1 is the lower one, so this pixel opens the data as 3, 2, 1. Each row has six bytes of
    // colour and two of padding, and the pixel at (1, 0) follows at bytes 11 to 13.
    raster.setPixel(0, 1, rgb(1, 2, 3));
    raster.setPixel(1, 0, rgb(4, 5, 6));
    const std::vector<std::uint8_t> file = encodeBmp(raster);
    ASSERT_EQ(file.size(), 54U + 2 * 8);
    const std::vector<std::uint8_t> pixels(file.begin() + 54, file.end());
    EXPECT_EQ(pixels, (std::vector<std::uint8_t>{3, 2, 1, 0, 0, 0, 0, 0,  //
                                                 0, 0, 0, 6, 5, 4, 0, 0}));
}

TEST(BmpTest, OddWidthsPadEveryRowToFourBytes) {
    for (const int width : {1, 3, 5, 7, 201}) {
        Raster raster(width, 3);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < width; ++x) {
                // The largest value is 200 + 2 + 1 = 203, so nothing wraps in a byte, and the blue
                // part is at least 1, so no pixel is entirely black.
                raster.setPixel(x, y, rgb(x, y, x + y + 1));
            }
        }
        const std::vector<std::uint8_t> file = encodeBmp(raster);
        // Rounds up to a multiple of four: width 5 gives 15 and so 16, width 7 gives 21 and so 24.
        // The odd widths here need one or three bytes of padding.
        const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
        ASSERT_EQ(file.size(), 54 + 3 * rowBytes) << width;
        EXPECT_EQ(file.size(), bmpFileSize(width, 3));
        EXPECT_EQ(readU32(file, 34), 3 * rowBytes);
        for (std::size_t row = 0; row < 3; ++row) {
            for (std::size_t pad = static_cast<std::size_t>(width) * 3; pad < rowBytes; ++pad) {
                EXPECT_EQ(file[54 + row * rowBytes + pad], 0) << width;
            }
        }
        EXPECT_EQ(test::decodeBmp(file), raster) << width;
    }
}

}  // namespace
}  // namespace tesvel::formats
