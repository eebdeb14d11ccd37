/*
 * Pins the order in which the random presets draw their colours. Two engines start from the same
 * seed: one goes to the preset, the other is drawn from by hand with RandomColor in the expected
 * order, so both must yield equal colours and end in the same state. Further tests cover the range
 * of RandomColor, its channel order and seeding from a time.
 */
#include "generation/Presets.h"

#include <gtest/gtest.h>

#include <array>

namespace tesvel {
namespace {

TEST(PresetsTest, Random4DrawsFourCornersInSwatchOrderAndBlacksTheRest) {
    RandomEngine engine(4);
    RandomEngine expected(4);
    const SeedColors s = Random4(engine);
    EXPECT_EQ(s.UL, RandomColor(expected));
    EXPECT_EQ(s.UR, RandomColor(expected));
    EXPECT_EQ(s.DL, RandomColor(expected));
    EXPECT_EQ(s.DR, RandomColor(expected));
    for (const ColorValue c : {s.UC, s.DC, s.CL, s.CR, s.CC}) {
        EXPECT_EQ(c, Black);
    }
    // Equal next outputs show that both engines have advanced equally far; one draw too many in
    // Random4 would put them out of step.
    EXPECT_EQ(engine(), expected()) << "twelve draws, no more";
}

TEST(PresetsTest, Random9DrawsNineColoursInSwatchOrder) {
    RandomEngine engine(9);
    RandomEngine expected(9);
    const SeedColors s = Random9(engine);
    // Corners come first, then the middles of the top, bottom, left and right sides, then the
    // centre.
    for (const ColorValue c : {s.UL, s.UR, s.DL, s.DR, s.UC, s.DC, s.CL, s.CR, s.CC}) {
        EXPECT_EQ(c, RandomColor(expected));
    }
    EXPECT_EQ(engine(), expected()) << "twenty-seven draws, no more";
}

TEST(PresetsTest, RandomWPIsSymmetricAboutTheMiddleRowAndColumn) {
    RandomEngine engine(7);
    RandomEngine expected(7);
    const SeedColors s = RandomWP(engine);
    EXPECT_EQ(s.UL, RandomColor(expected));
    EXPECT_EQ(s.UC, RandomColor(expected));
    EXPECT_EQ(s.CL, RandomColor(expected));
    EXPECT_EQ(s.CC, RandomColor(expected));
    EXPECT_EQ(engine(), expected()) << "twelve draws, no more";
    // Four colours fill nine seeds; the mirrored ones take no draws, as the engine check above
    // shows.
    EXPECT_EQ(s.UR, s.UL);
    EXPECT_EQ(s.DL, s.UL);
    EXPECT_EQ(s.DR, s.UL);
    EXPECT_EQ(s.DC, s.UC);
    EXPECT_EQ(s.CR, s.CL);
}

TEST(RandomColorTest, EveryChannelTakesEveryValueFrom0To254AndNever255) {
    RandomEngine engine(1);
    std::array<std::array<int, 256>, 3> seen{};
    // About 196 draws fall on each of the 255 values, so a value never seen points to the range
    // and not to chance.
    for (int i = 0; i < 50'000; ++i) {
        const ColorValue color = RandomColor(engine);
        ASSERT_EQ(color >> 24, 0U);
        for (std::size_t c = 0; c < 3; ++c) {
            ++seen[c][static_cast<std::size_t>(channel(color, c))];
        }
    }
    for (std::size_t c = 0; c < 3; ++c) {
        for (std::size_t value = 0; value < 255; ++value) {
            EXPECT_GT(seen[c][value], 0) << "channel " << c << " never took " << value;
        }
        EXPECT_EQ(seen[c][255], 0) << "channel " << c;
    }
}

TEST(RandomColorTest, DrawsBlueThenGreenThenRed) {
    RandomEngine engine(3);
    RandomEngine same(3);
    std::uniform_int_distribution<int> draw(0, 254);
    // Separate statements fix the order of the draws; as arguments of one call their order would
    // be unspecified.
    const int blue = draw(same);
    const int green = draw(same);
    const int red = draw(same);
    EXPECT_EQ(RandomColor(engine), rgb(red, green, blue));
}

TEST(RandomColorTest, StartsAMicrosecondApartGetDifferentColours) {
    using std::chrono::microseconds;
    const std::chrono::system_clock::time_point start{microseconds(1'766'400'000'000'000)};
    RandomEngine first(seedFromTime(start));
    RandomEngine same(seedFromTime(start));
    RandomEngine later(seedFromTime(start + microseconds(1)));
    const SeedColors colours = Random9(first);
    EXPECT_EQ(Random9(same), colours);
    EXPECT_NE(Random9(later), colours);
}

}  // namespace
}  // namespace tesvel
