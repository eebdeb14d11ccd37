/*
 * Checks the size limits of Raster, its black start, and that pixels written through setPixel come
 * back unchanged through both pixel() and row().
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
    // The predicate and the constructor must agree, so that a caller can ask first instead of
    // catching an exception.
    EXPECT_FALSE(Raster::isValidSize(width, height));
    EXPECT_THROW(Raster(width, height), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(Limits, RasterSizeTest,
                         testing::Values(std::pair{0, 1}, std::pair{1, 0}, std::pair{-1, 5},
                                         std::pair{5, -1}, std::pair{Raster::MaxSide + 1, 1},
                                         std::pair{1, Raster::MaxSide + 1}));

TEST(RasterTest, AcceptsTheSmallestSizeAndTheLimitPerSide) {
    EXPECT_TRUE(Raster::isValidSize(1, 1));
    EXPECT_TRUE(Raster::isValidSize(Raster::MaxSide, Raster::MaxSide));
    // One column at full height reaches the limit without holding MaxSide * MaxSide pixels in
    // memory.
    const Raster tall(1, Raster::MaxSide);
    EXPECT_EQ(tall.width(), 1);
    EXPECT_EQ(tall.height(), Raster::MaxSide);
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
    // Comparing with a new raster checks that no written pixel survives, since a new one starts
    // black.
    EXPECT_EQ(raster, Raster(3, 2));
}

}  // namespace
}  // namespace tesvel
