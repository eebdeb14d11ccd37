// Whole rasters so small that every pixel can be worked out by hand. Seeds and pixels are greys,
// written as their one level: 40 is (40, 40, 40), 0 is black.
//
// Each case is chosen so that a wrong order shows in at least one pixel:
// - rasters one pixel across stack several seeds on one point, so the planting order decides
//   which seed is left there;
// - in a rectangle two pixels high the centre is the top midpoint and the right midpoint is the
//   top-right corner, so filling the centre or the right edge first changes the top;
// - in 5x3 the quadrants share a column whose black pixels the first quadrant fills.
#include "generation/Subdivide.h"

#include <gtest/gtest.h>

#include <vector>

namespace tesvel {
namespace {

constexpr ColorValue grey(int level) { return rgb(level, level, level); }

struct Greys {
    int UL, UC, UR, CL, CC, CR, DL, DC, DR;
};

struct TinyCase {
    const char* what;
    Greys seeds;
    std::vector<std::vector<int>> rows;
};

void PrintTo(const TinyCase& c, std::ostream* out) { *out << c.what; }

class TinyRasterTest : public testing::TestWithParam<TinyCase> {};

TEST_P(TinyRasterTest, EveryPixelIsAsWorkedOutByHand) {
    const TinyCase& c = GetParam();
    const Greys& g = c.seeds;
    const int height = static_cast<int>(c.rows.size());
    const int width = static_cast<int>(c.rows.front().size());
    Raster raster(width, height);
    std::int32_t count = 0;
    generate(raster,
             {grey(g.UL), grey(g.UC), grey(g.UR), grey(g.CL), grey(g.CC), grey(g.CR), grey(g.DL),
              grey(g.DC), grey(g.DR)},
             count, {});
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            EXPECT_EQ(raster.pixel(x, y), grey(c.rows[y][x])) << "at (" << x << ", " << y << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TinyRasterTest,
    testing::Values(
        // All nine seeds land on (0, 0); CR is planted last.
        TinyCase{"1x1", {10, 20, 30, 40, 50, 60, 70, 80, 90}, {{60}}},
        // (0, 0) is UL, UR, UC, keeping UC; (0, 2) keeps DC. CC, CL, CR share (0, 1) and CR
        // is black, so the first step fills it: the right and left midpoint (20 + 80) / 2.
        TinyCase{"1x3", {10, 20, 30, 40, 50, 0, 70, 80, 90}, {{20}, {50}, {80}}},
        // (0, 0) keeps CL, (2, 0) keeps CR; DC is black, so the top midpoint is (40 + 60) / 2.
        TinyCase{"3x1", {10, 20, 30, 40, 50, 60, 70, 0, 90}, {{40, 50, 60}}},
        // The left midpoint (0, 1) is also the centre: the edge comes first, (13 + 7) / 2 = 10,
        // not the four-corner mean (13 + 10 + 5 + 7) / 4 = 8.
        TinyCase{"2x3", {0, 13, 10, 0, 0, 0, 160, 7, 5}, {{13, 10}, {10, 7}, {7, 5}}},
        // Top midpoint (1, 0) = (40 + 0) / 2 = 20 while the corner (2, 0) is still black;
        // only then does the right edge make that corner (0 + 90) / 2 = 45.
        TinyCase{"3x2", {10, 0, 30, 40, 50, 0, 70, 80, 90}, {{40, 20, 45}, {70, 80, 90}}},
        // The four edges from their corners, the centre (10 + 30 + 90 + 70) / 4 = 50.
        TinyCase{
            "3x3", {10, 0, 30, 40, 0, 0, 70, 0, 90}, {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}},
        // The first step leaves (2, 0) black: (1 + 0) / 2 = 0. The top-left quadrant then
        // fills it, (0 + 10) / 2 = 5, before the top-right one takes (3, 0) = (5 + 0) / 2 = 2.
        // Were the top-right quadrant first, (3, 0) would stay black until its centre,
        // (5 + 10 + 20 + 10) / 4 = 11.
        TinyCase{"5x3 with a black top edge",
                 {1, 0, 0, 7, 10, 20, 13, 0, 80},
                 {{1, 5, 5, 2, 10}, {7, 8, 10, 15, 20}, {13, 29, 46, 63, 80}}},
        // The centre (2, 1) stays black through the first step, (2 + 0 + 0 + 0) / 4 = 0, and
        // through both upper quadrants. The lower-right quadrant comes next: its top midpoint
        // (3, 1) = (0 + 1) / 2 is black too, so once its left edge has made (2, 1) =
        // (0 + 5) / 2 = 2, its centre makes (3, 1) = (2 + 1 + 0 + 5) / 4 = 2. Were the
        // lower-left quadrant first, (2, 1) would be 2 already and (3, 1) = (2 + 1) / 2 = 1.
        TinyCase{"5x3 with a black centre",
                 {2, 0, 0, 7, 0, 1, 0, 5, 0},
                 {{2, 1, 1, 0, 0}, {7, 3, 2, 2, 1}, {0, 2, 5, 2, 0}}}));

}  // namespace
}  // namespace tesvel
