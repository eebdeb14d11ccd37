/*
 * Writes a picture's recipe as command-line arguments and reads the same text back. readRecipe
 * moves a Cursor from left to right over the text, each step taking what it recognises, and gives
 * up at the first piece that does not fit. A change to the written form needs the same change in
 * the reader.
 */
#include "generation/Recipe.h"

#include "generation/ColourText.h"
#include "generation/SizeText.h"

#include <array>

namespace tesvel {

namespace {

// Reads the text from its start, taking off what each step finds there.
class Cursor {
public:
    explicit Cursor(std::string_view text) : rest_(text) {}

    bool take(std::string_view expected) {
        // On a mismatch nothing is taken, which lets readRecipe try the optional "-t " and carry
        // on.
        if (!rest_.starts_with(expected)) {
            return false;
        }
        rest_.remove_prefix(expected.size());
        return true;
    }

    // The decimal side before `end`, which is taken off with it.
    std::optional<int> side(char end) {
        const std::size_t at = rest_.find(end);
        if (at == std::string_view::npos) {
            return std::nullopt;
        }
        const std::optional<int> value = sideFromText(rest_.substr(0, at));
        // The text goes even when the side is invalid; readRecipe then returns without using the
        // rest.
        rest_.remove_prefix(at + 1);
        return value;
    }

    std::optional<ColorValue> colour() {
        // Seven characters must follow the opening: six digits and the closing quote. The length
        // is tested before rest_[6] is read.
        if (!take("'#") || rest_.size() < 7 || rest_[6] != '\'') {
            return std::nullopt;
        }
        const std::optional<ColorValue> value = colourFromHex(rest_.substr(0, 6));
        rest_.remove_prefix(7);
        return value;
    }

    bool atEnd() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

}  // namespace

std::string recipeText(const Recipe& recipe) {
    // Sides are written unchecked: a default Recipe gives "-s 0x0", which readRecipe refuses.
    return "-s " + std::to_string(recipe.width) + "x" + std::to_string(recipe.height) +
           (recipe.tile ? " -t " : " ") + seedArguments(recipe.seeds, ColourSpelling::QuotedHash);
}

std::optional<Recipe> readRecipe(std::string_view text) {
    Cursor cursor(text);
    Recipe recipe;
    if (!cursor.take("-s ")) {
        return std::nullopt;
    }
    const std::optional<int> width = cursor.side('x');
    const std::optional<int> height = cursor.side(' ');
    if (!width || !height) {
        return std::nullopt;
    }
    recipe.width = *width;
    recipe.height = *height;
    recipe.tile = cursor.take("-t ");
    std::array<ColorValue, 9> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const std::optional<ColorValue> colour = cursor.colour();
        // A space is required between colours but not taken after the ninth, so a trailing one
        // fails the atEnd test.
        if (!colour || (i + 1 < colours.size() && !cursor.take(" "))) {
            return std::nullopt;
        }
        colours[i] = *colour;
    }
    if (!cursor.atEnd()) {
        return std::nullopt;
    }
    recipe.seeds = {colours[0], colours[1], colours[2], colours[3], colours[4],
                    colours[5], colours[6], colours[7], colours[8]};
    return recipe;
}

}  // namespace tesvel
