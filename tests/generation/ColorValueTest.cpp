/*
 * Checks AverageColor and the packing of colours, partly at compile time through static_assert and
 * partly through a table of named cases run by one parameterized test. Each table entry gives the
 * colours, a count and the expected mean, and so records how rounding, short inputs and a zero
 * count behave.
 */
#include "generation/ColorValue.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace tesvel {
namespace {

// 255 is the largest count a std::uint8_t can hold, so this gives the largest channel sum: 255 *
// 255 = 65025, which still fits in 16 bits.
constexpr std::array<ColorValue, 255> ManyWhites = [] {
    std::array<ColorValue, 255> whites{};
    whites.fill(White);
    return whites;
}();
constexpr std::array<ColorValue, 1> HighBitsSet{0xFF000000 | rgb(1, 2, 3)};
constexpr std::array<ColorValue, 2> NearlyBlack{rgb(1, 0, 0), Black};
// Red shows which entries count: (255 + 128) / 2 is 191, while taking in the third would give (255
// + 128 + 86) / 3 = 156.
constexpr std::array<ColorValue, 3> ThreeGiven{rgb(255, 0, 0), rgb(128, 0, 0), rgb(86, 52, 18)};

// The boundaries, checked by the compiler.
static_assert(AverageColor(ManyWhites, 255) == White,
              "255 x 255 in every channel: the packed sums do not carry into each other");
static_assert(AverageColor(HighBitsSet, 1) == rgb(1, 2, 3), "count 1 clears bits 24-31");
static_assert(AverageColor(NearlyBlack, 2) == Black, "(1, 0, 0) with black gives black");
static_assert(AverageColor(ThreeGiven, 2) == rgb(191, 0, 0), "count 2 uses the first two only");

struct AverageCase {
    const char* what;
    std::vector<ColorValue> colors;
    std::uint8_t count;
    ColorValue expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the bytes of
// the struct.
void PrintTo(const AverageCase& c, std::ostream* out) { *out << c.what; }

class AverageColorTest : public testing::TestWithParam<AverageCase> {};

TEST_P(AverageColorTest, GivesTheRoundedDownChannelMeans) {
    const AverageCase& c = GetParam();
    EXPECT_EQ(AverageColor(c.colors, c.count), c.expected) << c.what;
}

// The four mixed colours sum to 266, 22 and 288, so the means are 66, 5 and 72. With a count of 9
// for two colours the divisor is 2, giving 127; dividing by 9 would give 28.
INSTANTIATE_TEST_SUITE_P(
    Cases, AverageColorTest,
    testing::Values(
        AverageCase{"white and black round down to 127", {White, Black}, 2, rgb(127, 127, 127)},
        AverageCase{"195 / 4 is 48 although three reds are 49",
                    {rgb(48, 32, 16), rgb(49, 32, 16), rgb(49, 32, 16), rgb(49, 32, 16)},
                    4,
                    rgb(48, 32, 16)},
        AverageCase{"bits 24-31 of the inputs are ignored",
                    {0xAB000000 | rgb(120, 86, 52), 0xFF000000 | rgb(120, 86, 52)},
                    2,
                    rgb(120, 86, 52)},
        AverageCase{"channels stay apart", {rgb(255, 0, 0), rgb(0, 0, 255)}, 2, rgb(127, 0, 127)},
        AverageCase{"four whites stay white", {White, White, White, White}, 4, White},
        AverageCase{"blacks average to black", {Black, Black}, 2, Black},
        AverageCase{"four mixed colours",
                    {rgb(0, 0, 255), rgb(255, 0, 0), rgb(10, 20, 30), rgb(1, 2, 3)},
                    4,
                    rgb(66, 5, 72)},
        AverageCase{"colours after count take no part", {rgb(8, 8, 8), White}, 1, rgb(8, 8, 8)},
        AverageCase{"a count past the colours given uses only those",
                    {White, Black},
                    9,
                    rgb(127, 127, 127)},
        AverageCase{"a count of 0 gives black", {White}, 0, Black},
        AverageCase{"no colours give black", {}, 4, Black}));

TEST(ColorValueTest, ChannelsFollowTheShiftTable) {
    const ColorValue color = rgb(1, 2, 3);
    // Red sits in the lowest byte: 1 | 2 << 8 | 3 << 16 is 0x030201.
    EXPECT_EQ(color, 0x030201U);
    EXPECT_EQ(channel(color, 0), 1);
    EXPECT_EQ(channel(color, 1), 2);
    EXPECT_EQ(channel(color, 2), 3);
    EXPECT_EQ(channel(0xFF000000 | color, 2), 3);
}

}  // namespace
}  // namespace tesvel
