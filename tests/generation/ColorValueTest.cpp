#include "generation/ColorValue.h"

#include <gtest/gtest.h>

#include <vector>

namespace tesvel {
namespace {

struct AverageCase {
    const char* what;
    std::vector<ColorValue> colors;
    std::uint8_t count;
    ColorValue expected;
};

void PrintTo(const AverageCase& c, std::ostream* out) { *out << c.what; }

class AverageColorTest : public testing::TestWithParam<AverageCase> {};

TEST_P(AverageColorTest, GivesTheRoundedDownChannelMeans) {
    const AverageCase& c = GetParam();
    EXPECT_EQ(AverageColor(c.colors, c.count), c.expected) << c.what;
}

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
    EXPECT_EQ(color, 0x030201U);
    EXPECT_EQ(channel(color, 0), 1);
    EXPECT_EQ(channel(color, 1), 2);
    EXPECT_EQ(channel(color, 2), 3);
    EXPECT_EQ(channel(0xFF000000 | color, 2), 3);
}

}  // namespace
}  // namespace tesvel
