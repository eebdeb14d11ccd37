#pragma once

#include "generation/Seeds.h"

#include <optional>
#include <string>
#include <string_view>

namespace tesvel {

// What a picture is made of, as a PNG of it keeps it: its size, whether it is a seamless tile,
// and its nine seeds.
struct Recipe {
    int width = 0;
    int height = 0;
    bool tile = false;
    SeedColors seeds;

    friend bool operator==(const Recipe&, const Recipe&) = default;
};

// The keyword of the PNG text chunk that holds the recipe.
inline constexpr std::string_view RecipeKeyword = "tesvel:colours";

// The arguments that render the recipe again, as Copy Colours writes them after the program's
// name: "-s 1920x1080 -t '#rrggbb' ..." with "-t" only for a tile, the colours in reading order.
// Plain ASCII, so that it is also Latin-1 as a PNG's text is.
std::string recipeText(const Recipe& recipe);

// The recipe in text that recipeText wrote, its hex digits in any case; nullopt for any other
// text, including sides outside 1 to RowStreamer::MaxSide. Any bytes are taken.
std::optional<Recipe> readRecipe(std::string_view text);

}  // namespace tesvel
