/*
 * Checks that a recipe, the size, tile flag and nine colours of a picture, is written as one exact
 * line and read back as the same recipe. Reading is strict: a text that differs from the written
 * form in more than the case of its hex digits gives no recipe.
 */
#include "generation/Recipe.h"

#include "generation/Tile.h"

#include <gtest/gtest.h>

#include <string>

namespace tesvel {
namespace {

const SeedColors Nine{rgb(0x12, 0x34, 0x56),
                      rgb(0x01, 0x02, 0x03),
                      rgb(0xfe, 0xfd, 0xfc),
                      rgb(0x80, 0x81, 0x82),
                      rgb(0x7e, 0x00, 0xc8),
                      rgb(0x40, 0x41, 0x42),
                      rgb(0xa0, 0xb0, 0xc0),
                      Black,
                      White};
// Must list the colours of Nine in the same order, in lower case, as it is compared with what
// recipeText writes.
const char* const NineText =
    "'#123456' '#010203' '#fefdfc' '#808182' '#7e00c8' '#404142' '#a0b0c0' '#000000' '#ffffff'";

TEST(RecipeTest, IsWhatCopyColoursWritesAfterTheProgramsNameAndReadsBack) {
    // A tile recipe still writes all nine colours, not four: the first and third rows are equal,
    // and so are the first and third colours of each row.
    const SeedColors tile = tileSeeds(rgb(1, 2, 3), rgb(4, 5, 6), rgb(7, 8, 9), rgb(10, 11, 12));
    struct Case {
        Recipe recipe;
        std::string text;
    };
    const Case cases[] = {
        {{200, 100, false, Nine}, std::string("-s 200x100 ") + NineText},
        {{1, 1, false, Nine}, std::string("-s 1x1 ") + NineText},
        {{65535, 65535, false, Nine}, std::string("-s 65535x65535 ") + NineText},
        {{1920, 1080, true, tile},
         "-s 1920x1080 -t '#010203' '#040506' '#010203' '#070809' '#0a0b0c' '#070809' "
         "'#010203' '#040506' '#010203'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(recipeText(c.recipe), c.text);
        EXPECT_EQ(readRecipe(c.text), c.recipe) << c.text;
    }
    // Stands apart from the table because it does not round-trip as text: recipeText writes lower
    // case, so these capitals would come back changed.
    EXPECT_EQ(readRecipe(std::string("-s 200x100 ") +
                         "'#ABCDEF' '#010203' '#FEFDFC' '#808182' '#7E00C8' '#404142' "
                         "'#A0B0C0' '#000000' '#FFFFFF'")
                  ->seeds.UL,
              rgb(0xab, 0xcd, 0xef))
        << "hex digits in any case";
}

// Many of these are one step from a good recipe: a second space, a capital X, -t before -s or
// given twice, colours without quotes, a NUL at the end.
TEST(RecipeTest, AnythingElseIsNoRecipe) {
    const std::string nine = NineText;
    const std::string cases[] = {
        "",
        "-s 200x100",
        "-s 200x100 " + nine.substr(0, nine.size() - 11),  // eight colours
        "-s 200x100 " + nine + " '#ffffff'",               // ten
        "-s 200x100 " + nine + " ",
        " -s 200x100 " + nine,
        "-s 200x100  " + nine,
        "-s 0x100 " + nine,
        "-s 200x0 " + nine,
        "-s 65536x100 " + nine,
        "-s 200x99999999999 " + nine,
        "-s -200x100 " + nine,
        "-s 200X100 " + nine,
        "-s 200 " + nine,
        "-s 200x100x3 " + nine,
        "-t -s 200x100 " + nine,
        "-s 200x100 -t -t " + nine,
        "tesvel-render -s 200x100 " + nine,
        "-s 200x100 " + std::string("#123456 #010203 #fefdfc #808182 #7e00c8 #404142 #a0b0c0 "
                                    "#000000 #ffffff"),
        "-s 200x100 " + std::string("'#12345g' '#010203' '#fefdfc' '#808182' '#7e00c8' "
                                    "'#404142' '#a0b0c0' '#000000' '#ffffff'"),
        "-s 200x100 " + std::string("'#123' '#010203' '#fefdfc' '#808182' '#7e00c8' '#404142' "
                                    "'#a0b0c0' '#000000' '#ffffff'"),
        "-s 200x100 " + nine + std::string(1, '\0'),
    };
    for (const std::string& text : cases) {
        EXPECT_EQ(readRecipe(text), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace tesvel
