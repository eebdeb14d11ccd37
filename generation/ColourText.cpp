#include "generation/ColourText.h"

#include "generation/Tile.h"

#include <algorithm>
#include <array>
#include <optional>

namespace tesvel {

namespace {

constexpr std::string_view Separators = " \t\n\r\v\f,;";
constexpr std::string_view Enclosing = "'\"`()[]{}";

std::optional<int> hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return std::nullopt;
}

std::string_view unwrapped(std::string_view word) {
    const std::size_t first = word.find_first_not_of(Enclosing);
    if (first == std::string_view::npos) {
        return {};
    }
    return word.substr(first, word.find_last_not_of(Enclosing) - first + 1);
}

}  // namespace

std::optional<ColorValue> colourFromHex(std::string_view digits) {
    if (digits.size() != 6 && digits.size() != 3) {
        return std::nullopt;
    }
    const std::size_t width = digits.size() / 3;
    std::array<int, 3> channels{};
    for (std::size_t c = 0; c < channels.size(); ++c) {
        for (std::size_t i = 0; i < 2; ++i) {
            const auto digit = hexDigit(digits[c * width + (width == 2 ? i : 0)]);
            if (!digit) {
                return std::nullopt;
            }
            channels[c] = channels[c] * 16 + *digit;
        }
    }
    return rgb(channels[0], channels[1], channels[2]);
}

ColourText parseColourText(std::string_view text) {
    ColourText result;
    // The first nine; past them only the count matters.
    std::array<ColorValue, 9> colours{};
    const auto add = [&](ColorValue colour) {
        if (result.found < colours.size()) {
            colours[result.found] = colour;
        }
        ++result.found;
    };
    std::size_t start = text.find_first_not_of(Separators);
    while (start != std::string_view::npos) {
        const std::size_t end = std::min(text.find_first_of(Separators, start), text.size());
        const std::string_view word = unwrapped(text.substr(start, end - start));
        start = text.find_first_not_of(Separators, end);

        if (word.starts_with('#')) {
            const auto colour = colourFromHex(word.substr(1));
            if (!colour) {
                result.problem = ColourText::Problem::NotAColour;
                result.word = word;
                return result;
            }
            add(*colour);
        } else if (word.size() == 6) {
            if (const auto colour = colourFromHex(word)) {
                add(*colour);
            }
        }
    }

    if (result.found == 9) {
        result.seeds = {colours[0], colours[1], colours[2], colours[3], colours[4],
                        colours[5], colours[6], colours[7], colours[8]};
    } else if (result.found == 4) {
        result.seeds = tileSeeds(colours[0], colours[1], colours[2], colours[3]);
    } else {
        result.problem =
            result.found == 0 ? ColourText::Problem::NoColours : ColourText::Problem::WrongCount;
    }
    return result;
}

}  // namespace tesvel
