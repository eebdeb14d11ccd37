/*
 * Holds the fast renderer to the plain depth-first one, byte for byte, and its packed arithmetic
 * to AverageColor. The renderer picks one of several ways from the seeds, so the tests check both
 * the bytes and which way was taken. Random seed sets and sizes come first, then large rasters on
 * several thread counts, then seeds chosen to force each way. The last tests take the pixel means
 * on their own, so that a wrong mean shows there directly and not only as a differing raster. The
 * engines have fixed seeds, which makes a failure repeatable.
 */
#include "reference/FastRender.h"

#include "generation/PackedMeans.h"
#include "generation/RowMaker.h"
#include "tests/generation/SeedSets.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace tesvel {
namespace {

TEST(FastRenderTest, GivesTheDepthFirstBytesForThousandsOfRandomSeedSetsAndSizes) {
    std::mt19937 engine(2026);
    std::uniform_int_distribution<int> side(1, 300);
    std::uniform_int_distribution<int> kind(0, 3);
    // Indexed by the RenderPath that generateFast returns, so the values of that enum must stay
    // within 0 to 3.
    std::array<int, 4> paths{};
    for (int i = 0; i < 2000; ++i) {
        // The first 300 rounds go through every size from 1x1 to 20x15 once, where the edge cases
        // of the subdivision lie: round 299 gives 1 + 19 by 1 + 14. Later rounds draw both sides
        // from 1 to 300.
        const int width = i < 300 ? 1 + i % 20 : side(engine);
        const int height = i < 300 ? 1 + i / 20 : side(engine);
        const SeedColors seeds = randomSeeds(static_cast<Kind>(kind(engine)), engine);
        Raster fast(width, height);
        fast.row(0)[0] = White;  // something left over: the fast renderer writes every pixel
        // Starts above zero to show that the renderer adds its steps to the count and does not
        // overwrite it.
        std::int32_t count = 5;
        const RenderPath path = generateFast(fast, seeds, count, 1, {});
        ++paths[static_cast<std::size_t>(path)];
        ASSERT_EQ(fast, depthFirst(seeds, width, height)) << width << "x" << height << " #" << i;
        ASSERT_EQ(count, 5 + subdivideSteps(width, height));
    }
    // Without this the comparison could pass while some way never ran, for instance after a change
    // to the seed sets or to how a way is chosen.
    for (const int taken : paths) {
        EXPECT_GT(taken, 20) << "every way is taken often";
    }
}

TEST(FastRenderTest, LargeRastersGiveTheSameBytesOnEveryThreadCount) {
    std::mt19937 engine(7);
    for (const auto& [width, height, kind] : {std::tuple{2049, 1025, Kind::Bright},
                                              {1500, 1001, Kind::Dark},
                                              {1024, 2000, Kind::BlackCorners},
                                              {3001, 700, Kind::UnitsAndBlack}}) {
        const SeedColors seeds = randomSeeds(kind, engine);
        const Raster expected = depthFirst(seeds, width, height);
        // All thread counts are held to the same depth-first raster, so they must agree with each
        // other too. The fast raster is made anew each time, so no pixels from the previous run
        // can hide one left unwritten.
        for (const int threads : {1, 2, 7}) {
            Raster fast(width, height);
            std::int32_t count = 0;
            generateFast(fast, seeds, count, threads, {});
            EXPECT_EQ(fast, expected) << width << "x" << height << " on " << threads;
        }
    }
}

struct PathCase {
    const char* what;
    SeedColors seeds;
    RenderPath path;
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.what; }

class RenderPathTest : public testing::TestWithParam<PathCase> {};

// The way is checked as well as the bytes: a renderer that fell back to the slow way for every
// seed set would still give the right raster.
TEST_P(RenderPathTest, TakesTheWayItsSeedsCallForAndGivesTheSameBytes) {
    Raster fast(301, 203);
    std::int32_t count = 0;
    EXPECT_EQ(generateFast(fast, GetParam().seeds, count, 1, {}), GetParam().path);
    EXPECT_EQ(fast, depthFirst(GetParam().seeds, 301, 203));
}

// Means round down, so the mean of these two is black though neither is: red is (1 + 0) / 2 = 0,
// and green likewise.
constexpr ColorValue Red1 = rgb(1, 0, 0);
constexpr ColorValue Green1 = rgb(0, 1, 0);

// In the first case green is at least 1 in every seed, and a rounded-down mean of such values is
// still at least 1, so black can never arise. In the second no single channel gives that
// assurance: red is 0 in the green and blue seeds, green and blue are 0 in the red one.
INSTANTIATE_TEST_SUITE_P(
    Seeds, RenderPathTest,
    testing::Values(
        PathCase{"green at least 1 everywhere",
                 {rgb(0, 1, 0), rgb(9, 1, 0), rgb(0, 200, 0), rgb(0, 1, 9), rgb(0, 1, 0),
                  rgb(3, 3, 0), rgb(0, 1, 1), rgb(0, 2, 0), rgb(255, 1, 0)},
                 RenderPath::Rows},
        PathCase{"no channel everywhere, but no mean black",
                 {White, rgb(255, 0, 0), White, rgb(0, 255, 0), White, rgb(0, 0, 255), White, White,
                  White},
                 RenderPath::RowsChecked},
        PathCase{"a black corner",
                 {Black, White, White, White, White, White, White, White, White},
                 RenderPath::DepthFirst},
        PathCase{"a black centre between black corners",
                 {Black, White, Black, White, Black, White, Black, White, Black},
                 RenderPath::DepthFirst},
        PathCase{"(1, 0, 0) and (0, 1, 0) average to black",
                 {Red1, Green1, Red1, Green1, Red1, Green1, Red1, Green1, Red1},
                 RenderPath::DepthFirstAfterBlackRow},
        PathCase{
            "the window's starting swatches", {.UL = White, .DR = White}, RenderPath::DepthFirst}));

TEST(PackedMeansTest, EqualAverageColorForEveryPairOfBytes) {
    // Entry i pairs the bytes i / 256 and i % 256 in every channel, in three different orders.
    std::vector<ColorValue> a(65'536);
    std::vector<ColorValue> b(65'536);
    for (std::size_t i = 0; i < a.size(); ++i) {
        const int x = static_cast<int>(i >> 8);
        const int y = static_cast<int>(i & 0xFF);
        a[i] = rgb(x, y, x);
        b[i] = rgb(y, x, 255 - y);
    }
    // An odd count and a misaligned start reach the vector loop's remainder as well.
    const std::vector<std::uint32_t> noCentres(a.size(), 0);
    std::vector<ColorValue> vector(a.size());
    // All depths are 0 and the depth asked for is 2, so each entry takes the mean of two and no
    // neighbour is read. That is why the depths need no offset here. The second call fills entry
    // 0, which the first skipped.
    averageRow(vector.data() + 1, a.data() + 1, b.data() + 1, noCentres.data(), 2, a.size() - 1);
    averageRow(vector.data(), a.data(), b.data(), noCentres.data(), 2, 1);
    for (std::size_t i = 0; i < a.size(); ++i) {
        const ColorValue expected = AverageColor(std::array{a[i], b[i]}, 2);
        ASSERT_EQ(mean2(a[i], b[i]), expected) << i;
        ASSERT_EQ(vector[i], expected) << i;
    }
}

TEST(PackedMeansTest, TheRowPassTakesFourCornersExactlyWhereTheDepthMatches) {
    std::mt19937 engine(8);
    std::uniform_int_distribution<ColorValue> colour(0, White);
    std::uniform_int_distribution<int> depth(0, 3);
    constexpr std::size_t count = 100'003;
    std::vector<ColorValue> up(count);
    std::vector<ColorValue> down(count);
    std::vector<std::uint32_t> centreDepth(count);
    for (std::size_t i = 0; i < count; ++i) {
        up[i] = colour(engine);
        down[i] = colour(engine);
        centreDepth[i] = static_cast<std::uint32_t>(depth(engine));
    }
    // A match at either end would take corners from up[-1] or up[count], outside the rows, so the
    // ends must never match.
    centreDepth.front() = centreDepth.back() = 0;
    std::vector<ColorValue> row(count);
    averageRow(row.data(), up.data(), down.data(), centreDepth.data(), 3, count);
    for (std::size_t i = 0; i < count; ++i) {
        const ColorValue expected =
            centreDepth[i] == 3
                ? AverageColor(std::array{up[i - 1], up[i + 1], down[i + 1], down[i - 1]}, 4)
                : AverageColor(std::array{up[i], down[i]}, 2);
        ASSERT_EQ(row[i], expected) << i;
    }
}

TEST(PackedMeansTest, MeanOfFourEqualsAverageColorOverAMillionQuadruples) {
    std::mt19937 engine(4);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> edge(0, 1);
    const auto colour = [&] {
        // Half the channels at 0 or 255, where carries and borrows would show.
        const auto level = [&] { return edge(engine) != 0 ? 255 * edge(engine) : byte(engine); };
        return rgb(level(), level(), level());
    };
    for (int i = 0; i < 1'000'000; ++i) {
        const std::array q{colour(), colour(), colour(), colour()};
        ASSERT_EQ(mean4(q[0], q[1], q[2], q[3]), AverageColor(q, 4)) << i;
    }
}

}  // namespace
}  // namespace tesvel
