/*
 * Pins down the order in which the presets draw their colours, and the range and channel order of
 * RandomColor itself. The random preset tests seed the program's generator and an engine of their
 * own alike, click a button, then replay the draws one colour at a time against the swatches. The
 * order of those checks is therefore part of what is tested. A last raw draw from each engine
 * shows that both stopped at the same place.
 */
#include "FormFixture.h"

#include "Presets.h"

#include <array>
#include <thread>

namespace {

using tesvel::Black;
using tesvel::ColorValue;
using tesvel::RandomColor;
using tesvel::RandomEngine;
using tesvel::SeedColors;

class PresetsTest : public FormFixture {
protected:
    SeedColors shown() {
        const std::array<TPanel*, 9> s = swatches();
        // Filled by position, so SeedColors must declare its fields in the reading order of
        // swatches(): UL, UC, UR, CL and so on.
        return {s[0]->Color(), s[1]->Color(), s[2]->Color(), s[3]->Color(), s[4]->Color(),
                s[5]->Color(), s[6]->Color(), s[7]->Color(), s[8]->Color()};
    }
};

TEST_F(PresetsTest, Random4ColoursTheCornersAndBlacksTheRest) {
    paintAllSwatches(tesvel::rgb(9, 9, 9));
    RandomEngine& engine = tesvel::RandomGenerator();
    engine.seed(4);
    RandomEngine expected(4);
    click(form().SpeedButton3);

    const SeedColors s = shown();
    EXPECT_EQ(s.UL, RandomColor(expected));
    EXPECT_EQ(s.UR, RandomColor(expected));
    EXPECT_EQ(s.DL, RandomColor(expected));
    EXPECT_EQ(s.DR, RandomColor(expected));
    for (const ColorValue c : {s.UC, s.DC, s.CL, s.CR, s.CC}) {
        EXPECT_EQ(c, Black);
    }
    EXPECT_EQ(engine(), expected()) << "twelve draws, no more";
}

TEST_F(PresetsTest, Random9DrawsNineColoursInSwatchOrder) {
    tesvel::RandomGenerator().seed(9);
    RandomEngine expected(9);
    click(form().SpeedButton4);

    const SeedColors s = shown();
    // The draw order: corners, then the middles of the edges, then the centre. It differs from the
    // reading order used in shown().
    for (const ColorValue c : {s.UL, s.UR, s.DL, s.DR, s.UC, s.DC, s.CL, s.CR, s.CC}) {
        EXPECT_EQ(c, RandomColor(expected));
    }
    EXPECT_EQ(tesvel::RandomGenerator()(), expected()) << "twenty-seven draws, no more";
}

TEST_F(PresetsTest, RandomWPIsSymmetricAboutTheMiddleRowAndColumn) {
    tesvel::RandomGenerator().seed(7);
    RandomEngine expected(7);
    click(form().SpeedButton5);

    const SeedColors s = shown();
    // Four colours of three channels each make the twelve draws; the other five swatches are
    // mirrored copies.
    EXPECT_EQ(s.UL, RandomColor(expected));
    EXPECT_EQ(s.UC, RandomColor(expected));
    EXPECT_EQ(s.CL, RandomColor(expected));
    EXPECT_EQ(s.CC, RandomColor(expected));
    EXPECT_EQ(tesvel::RandomGenerator()(), expected()) << "twelve draws, no more";
    EXPECT_EQ(s.UR, s.UL);
    EXPECT_EQ(s.DL, s.UL);
    EXPECT_EQ(s.DR, s.UL);
    EXPECT_EQ(s.DC, s.UC);
    EXPECT_EQ(s.CR, s.CL);
}

TEST_F(PresetsTest, APresetLeavesTheImageViewAsItWas) {
    click(form().SpeedButton1);
    const TBitmap* bitmap = form().Image1->Picture().Bitmap();
    const tesvel::Raster before = *bitmap->Raster();
    for (QWidget* preset : {form().SpeedButton3, form().SpeedButton4, form().SpeedButton5}) {
        click(preset);
        EXPECT_EQ(form().Image1->Picture().Bitmap(), bitmap);
        EXPECT_EQ(*bitmap->Raster(), before);
    }
}

TEST(RandomColorTest, EveryChannelTakesEveryValueFrom0To254AndNever255) {
    RandomEngine engine(1);
    // With 256 slots a stray 255 is counted and reported, not written past the end.
    std::array<std::array<int, 256>, 3> seen{};
    // 50,000 colours over 255 values give each value about 196 hits per channel, so a zero points
    // to a value that cannot occur. The fixed seed repeats the same run each time.
    for (int i = 0; i < 50'000; ++i) {
        const ColorValue color = RandomColor(engine);
        ASSERT_EQ(color >> 24, 0U);
        for (std::size_t c = 0; c < 3; ++c) {
            ++seen[c][static_cast<std::size_t>(tesvel::channel(color, c))];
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
    EXPECT_EQ(RandomColor(engine), tesvel::rgb(red, green, blue));
}

TEST(RandomColorTest, RunsStartedAtDifferentTimesGetDifferentColours) {
    tesvel::Randomize();
    const SeedColors first = tesvel::Random9();
    // Keeps the two Randomize() calls at least 2 ms apart, since the test needs the second seed to
    // differ.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    tesvel::Randomize();
    EXPECT_NE(tesvel::Random9(), first);
}

}  // namespace
