/*
 * Checks the limits on a raster's size and that its pixels start black, keep what is written and
 * can be cleared. Sizes are tried on both sides of each limit, so moving one by a single row or
 * column fails.
 */
#include "generation/Raster.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace tesvel {
namespace {

class RasterSizeTest : public testing::TestWithParam<std::pair<int, int>> {};

TEST_P(RasterSizeTest, RefusesSizesOutOfRange) {
    const auto [width, height] = GetParam();
    EXPECT_FALSE(Raster::isValidSize(width, height));
    EXPECT_THROW(Raster(width, height), std::invalid_argument);
}

// Sides of MaxSide + 1 break the side limit alone, as their area is tiny. The others break the
// area limit of 16384 * 16384 pixels: 65535 * 4097 is 65535 * 4096, which fits, plus one row too
// many. 65535 * 65535 also exceeds a 32-bit int, so the area must be computed in a wider type.
INSTANTIATE_TEST_SUITE_P(Limits, RasterSizeTest,
                         testing::Values(std::pair{0, 1}, std::pair{1, 0}, std::pair{-1, 5},
                                         std::pair{5, -1}, std::pair{Raster::MaxSide + 1, 1},
                                         std::pair{1, Raster::MaxSide + 1}, std::pair{16384, 16385},
                                         std::pair{65535, 4097}, std::pair{4097, 65535},
                                         std::pair{65535, 65535}));

// The limit is the pixels' bytes, so a thin raster may be as long as any image.
TEST(RasterTest, AcceptsEveryShapeUpToAGibibyteOfPixels) {
    EXPECT_EQ(Raster::MaxPixels * sizeof(ColorValue), std::size_t{1} << 30);
    for (const auto& [width, height] :
         {std::pair{1, 1}, std::pair{16384, 16384}, std::pair{65535, 4096}, std::pair{4096, 65535},
          std::pair{2, 65535}, std::pair{65535, 3}}) {
        EXPECT_TRUE(Raster::isValidSize(width, height)) << width << "x" << height;
    }
    // Only this thin raster is really allocated; the big shapes above are merely asked about.
    const Raster tall(2, Raster::MaxSide);
    EXPECT_EQ(tall.width(), 2);
    EXPECT_EQ(tall.height(), Raster::MaxSide);
    EXPECT_EQ(tall.row(Raster::MaxSide - 1)[1], Black);
}

TEST(RasterTest, StartsBlackAndReadsBackEveryWriteExactly) {
    Raster raster(3, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(raster.pixel(x, y), Black);
        }
    }
    raster.setPixel(2, 1, 0x00ABCDEF);
    raster.setPixel(0, 0, White);
    EXPECT_EQ(raster.pixel(2, 1), 0x00ABCDEFU);
    EXPECT_EQ(raster.pixel(0, 0), White);
    EXPECT_EQ(raster.pixel(1, 0), Black);
    EXPECT_EQ(raster.row(1)[2], 0x00ABCDEFU);

    raster.fillBlack();
    EXPECT_EQ(raster, Raster(3, 2));
}

}  // namespace
}  // namespace tesvel
