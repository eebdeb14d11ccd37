/*
 * Checks how a raster is coloured by repeated halving, where planted seed colours are averaged
 * into the pixels between them and black marks a pixel still to be filled. Most tests let generate
 * do the whole job, several of them through rendered, which starts from a fresh raster and a zero
 * counter. Where a test calls Subdivide itself and looks at colours, it calls plantSeeds first,
 * because Subdivide works from what is already on the raster. The step counter belongs to the
 * caller, so tests can carry it across runs, start it at its limit or compare it with
 * subdivideSteps.
 */
#include "generation/Subdivide.h"

#include <gtest/gtest.h>

#include <vector>

namespace tesvel {
namespace {

// Averages drop the remainder, so (255 + 0) / 2 must come out as 127 and not 128.
constexpr ColorValue Grey127 = rgb(127, 127, 127);
constexpr ColorValue Grey128 = rgb(128, 128, 128);

// The window's starting swatches: upper left and lower right white, the rest black.
constexpr SeedColors DefaultSeeds{.UL = White, .DR = White};

// The counter is dropped and the empty hook means no progress calls. The default size puts the
// last pixel at (199, 99) and the centre at (99, 49), and the cases below rely on those
// coordinates.
Raster rendered(const SeedColors& seeds, int width = 200, int height = 100) {
    Raster raster(width, height);
    std::int32_t count = 0;
    generate(raster, seeds, count, {});
    return raster;
}

struct ExpectedPixel {
    int x;
    int y;
    ColorValue color;
};

// Only the listed pixels are compared. Seeds a case leaves out are black, so they get filled by
// averaging like other black pixels.
struct GenerationCase {
    const char* what;
    SeedColors seeds;
    std::vector<ExpectedPixel> pixels;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// GenerationCase.
void PrintTo(const GenerationCase& c, std::ostream* out) { *out << c.what; }

class FinishedRasterTest : public testing::TestWithParam<GenerationCase> {};

TEST_P(FinishedRasterTest, HasTheExpectedPixels) {
    const GenerationCase& c = GetParam();
    const Raster raster = rendered(c.seeds);
    for (const ExpectedPixel& p : c.pixels) {
        EXPECT_EQ(raster.pixel(p.x, p.y), p.color)
            << c.what << " at (" << p.x << ", " << p.y << ")";
    }
}

// In the first case the upper centre becomes (255 + 0) / 2 = 127, then (49, 0) becomes (255 + 127)
// / 2 = 191, and (49, 24) averages its quarter's four corners, (255 + 3 * 127) / 4 = 159. In the
// second, the left column halves towards the black corner: 127 at row 24, then 63, 31, 15 and, at
// row 1, 7. The corner itself is filled last, from 0 and 7, giving 3.
INSTANTIATE_TEST_SUITE_P(
    Seeds, FinishedRasterTest,
    testing::Values(GenerationCase{"default swatches",
                                   DefaultSeeds,
                                   {{0, 0, White},
                                    {199, 99, White},
                                    {99, 0, Grey127},
                                    {0, 49, Grey127},
                                    {99, 49, Grey127},
                                    {199, 49, Grey127},
                                    {99, 99, Grey127},
                                    {49, 0, rgb(191, 191, 191)},
                                    {149, 0, rgb(63, 63, 63)},
                                    {49, 24, rgb(159, 159, 159)},
                                    {149, 74, rgb(159, 159, 159)},
                                    {149, 24, rgb(95, 95, 95)},
                                    {49, 74, rgb(95, 95, 95)},
                                    {199, 1, rgb(3, 3, 3)},
                                    {199, 0, rgb(1, 1, 1)},
                                    {0, 99, Black}}},
                    GenerationCase{"upper left black, the rest white",
                                   {.UL = Black,
                                    .UC = White,
                                    .UR = White,
                                    .CL = White,
                                    .CC = White,
                                    .CR = White,
                                    .DL = White,
                                    .DC = White,
                                    .DR = White},
                                   {{0, 1, rgb(7, 7, 7)}, {0, 0, rgb(3, 3, 3)}}},
                    GenerationCase{"red, green, blue and white corners, grey elsewhere",
                                   {.UL = rgb(255, 0, 0),
                                    .UC = Grey128,
                                    .UR = rgb(0, 255, 0),
                                    .CL = Grey128,
                                    .CC = Grey128,
                                    .CR = Grey128,
                                    .DL = rgb(0, 0, 255),
                                    .DC = Grey128,
                                    .DR = White},
                                   {{49, 0, rgb(191, 64, 64)},
                                    {149, 0, rgb(64, 191, 64)},
                                    {0, 24, rgb(191, 64, 64)},
                                    {49, 24, rgb(159, 96, 96)},
                                    {149, 74, rgb(159, 159, 159)},
                                    {100, 50, Grey128},
                                    {0, 0, rgb(255, 0, 0)},
                                    {199, 0, rgb(0, 255, 0)},
                                    {0, 99, rgb(0, 0, 255)},
                                    {199, 99, White},
                                    {99, 0, Grey128},
                                    {0, 49, Grey128},
                                    {99, 49, Grey128},
                                    {199, 49, Grey128},
                                    {99, 99, Grey128}}}));

// A black corner is usually filled late: midpoints round down, so one can land on the low end of a
// one-pixel span, as at (199, 0), which gets (0 + 3) / 2 = 1. At the lower left the spans go from
// 3 by 2 straight to 1 by 1, where the halving stops, so nothing is ever written to (0, 99).
TEST(SubdivideTest, DefaultSwatchesLeaveOnlyTheLowerLeftCornerBlack) {
    const Raster raster = rendered(DefaultSeeds);
    int blacks = 0;
    for (int y = 0; y < raster.height(); ++y) {
        for (int x = 0; x < raster.width(); ++x) {
            blacks += raster.pixel(x, y) == Black ? 1 : 0;
        }
    }
    EXPECT_EQ(blacks, 1);
    EXPECT_EQ(raster.pixel(0, 99), Black);
}

TEST(SubdivideTest, EqualSeedsGiveOneColourAndBlackSeedsGiveBlack) {
    constexpr ColorValue teal = rgb(10, 120, 130);
    const SeedColors allTeal{teal, teal, teal, teal, teal, teal, teal, teal, teal};
    Raster expected(200, 100);
    // This comparison has to come before the loop, while expected is still the black of a fresh
    // raster.
    EXPECT_EQ(rendered(SeedColors{}), expected);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            expected.setPixel(x, y, teal);
        }
    }
    EXPECT_EQ(rendered(allTeal), expected);
}

TEST(SubdivideTest, EveryGenerationTakesTheSameStepsAndGoesEightLevelsDeep) {
    for (const SeedColors& seeds : {DefaultSeeds, SeedColors{}}) {
        Raster raster(200, 100);
        plantSeeds(raster, seeds);
        std::int32_t count = 0;
        // The box includes its last column and row. The longer span, 199, halves with rounding up
        // to 100, 50, 25, 13, 7, 4, 2 and 1, which is eight halvings. Colours do not steer the
        // recursion, so both seed sets must give the same depth and count.
        EXPECT_EQ(Subdivide(raster, {0, 0, 199, 99}, count, {}), 8);
        EXPECT_EQ(count, 14'549);
    }
    EXPECT_EQ(subdivideSteps(200, 100), 14'549);
}

TEST(SubdivideTest, ProgressRunsEveryThousandthStepOfACounterThatCarriesOn) {
    Raster raster(200, 100);
    std::int32_t count = 0;
    std::vector<std::int32_t> seen;
    const ProgressHook hook = [&](std::int32_t c) { seen.push_back(c); };
    std::vector<std::size_t> perGeneration;
    for (int generation = 0; generation < 3; ++generation) {
        const std::size_t before = seen.size();
        generate(raster, DefaultSeeds, count, hook);
        perGeneration.push_back(seen.size() - before);
    }
    // The counter is not reset between runs, so the totals are 14549, 29098 and 43647. They pass
    // 14, 29 and 43 thousands, which makes 14, 15 and 14 calls.
    EXPECT_EQ(perGeneration, (std::vector<std::size_t>{14, 15, 14}));
    EXPECT_EQ(count, 3 * 14'549);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i], static_cast<std::int32_t>(1000 * (i + 1)));
    }
}

TEST(SubdivideTest, CounterWrapsInsteadOfOverflowing) {
    Raster raster(3, 3);
    // A 3x3 raster takes exactly one step, since its quarters span one pixel each way. That single
    // increment crosses the limit, where plain signed addition would be undefined.
    std::int32_t count = INT32_MAX;
    Subdivide(raster, {0, 0, 2, 2}, count, {});
    EXPECT_EQ(count, INT32_MIN);
}

// With no black seed and no black average, a pixel once set never changes, and none stays black.
TEST(SubdivideTest, WritesEachPixelOnceAndKeepsEverySeed) {
    const SeedColors seeds{rgb(200, 10, 30),  rgb(1, 250, 7),   rgb(90, 90, 255),
                           rgb(33, 0, 0),     rgb(255, 255, 1), rgb(17, 170, 70),
                           rgb(120, 60, 240), rgb(2, 2, 2),     rgb(250, 128, 0)};
    Raster raster(200, 100);
    // Subdivide leaves pixels that are not black alone, so a leftover colour would be kept as if
    // it were a seed.
    raster.fillBlack();
    plantSeeds(raster, seeds);
    const Raster planted = raster;
    Raster snapshot = raster;
    int changed = 0;
    // Runs as the progress hook, comparing the raster with its state at the previous call before
    // taking the new snapshot. Pixels that were black then are skipped, because filling them is
    // allowed.
    const auto keepsSetPixels = [&](std::int32_t) {
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 200; ++x) {
                const ColorValue before = snapshot.pixel(x, y);
                changed += before != Black && before != raster.pixel(x, y) ? 1 : 0;
            }
        }
        snapshot = raster;
    };
    std::int32_t count = 0;
    Subdivide(raster, {0, 0, 199, 99}, count, keepsSetPixels);
    // The hook last ran at step 14000, so this call covers the remaining 549 steps.
    keepsSetPixels(count);

    EXPECT_EQ(changed, 0);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            ASSERT_NE(raster.pixel(x, y), Black) << x << ", " << y;
            if (planted.pixel(x, y) != Black) {
                EXPECT_EQ(raster.pixel(x, y), planted.pixel(x, y)) << x << ", " << y;
            }
        }
    }
}

class AnySizeTest : public testing::TestWithParam<std::pair<int, int>> {};

TEST_P(AnySizeTest, FillsEveryPixelAndCountsItsSteps) {
    const auto [width, height] = GetParam();
    constexpr ColorValue c = rgb(9, 99, 199);
    Raster raster(width, height);
    std::int32_t count = 0;
    // On tiny rasters several seeds fall on the same pixel. One colour for all nine makes the
    // result independent of which is planted last.
    generate(raster, {c, c, c, c, c, c, c, c, c}, count, {});
    EXPECT_EQ(count, subdivideSteps(width, height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            ASSERT_EQ(raster.pixel(x, y), c) << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, AnySizeTest,
                         testing::Values(std::pair{1, 1}, std::pair{2, 2}, std::pair{3, 1},
                                         std::pair{1, 7}, std::pair{201, 99}, std::pair{1024, 3},
                                         std::pair{257, 513}));

}  // namespace
}  // namespace tesvel
