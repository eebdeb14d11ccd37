/*
 * Checks that each preset button sets the swatches to what the matching library preset returns and
 * leaves the view's raster alone. A second engine, seeded like the program's generator, is handed
 * to the presets in the order of the clicks. Comparing the next number from both engines then
 * catches a button that draws more or fewer.
 */
#include "tests/ui/FormFixture.h"

#include "generation/Presets.h"

namespace {

using tesvel::Black;
using tesvel::ColorValue;
using tesvel::RandomEngine;
using tesvel::SeedColors;

// The buttons draw from the program's own generator, in the order the presets define.
using PresetButtonsTest = FormFixture;

TEST_F(PresetButtonsTest, Random4ColoursTheCornersAndBlacksTheRest) {
    // Grey everywhere first, so that a swatch the button fails to blacken shows.
    paintAllSwatches(tesvel::rgb(9, 9, 9));
    randomGenerator().seed(4);
    RandomEngine expected(4);
    click(form().SpeedButton3);

    const SeedColors s = swatchColors();
    EXPECT_EQ(s, tesvel::Random4(expected));
    for (const ColorValue c : {s.UC, s.DC, s.CL, s.CR, s.CC}) {
        EXPECT_EQ(c, Black);
    }
    EXPECT_EQ(randomGenerator()(), expected()) << "the button drew as many as the preset";
}

TEST_F(PresetButtonsTest, Random9AndRandomWPTakeThePresetsColours) {
    randomGenerator().seed(9);
    RandomEngine expected(9);
    click(form().SpeedButton4);
    EXPECT_EQ(swatchColors(), tesvel::Random9(expected));

    // Not reseeded: both engines carry on from where Random 9 left them.
    click(form().SpeedButton5);
    EXPECT_EQ(swatchColors(), tesvel::RandomWP(expected));
    EXPECT_EQ(randomGenerator()(), expected());
}

TEST_F(PresetButtonsTest, APresetLeavesTheImageViewAsItWas) {
    click(form().SpeedButton1);
    const TBitmap* bitmap = form().Image1->Picture().Bitmap();
    const tesvel::Raster before = *bitmap->Raster();
    for (QWidget* preset : {form().SpeedButton3, form().SpeedButton4, form().SpeedButton5}) {
        click(preset);
        EXPECT_EQ(form().Image1->Picture().Bitmap(), bitmap);
        EXPECT_EQ(*bitmap->Raster(), before);
    }
}

}  // namespace
