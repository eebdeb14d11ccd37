/*
 * Turns the words for a picture's size, preset, seed and colours into checked values, or into a
 * message held in the string arm of the returned variant. Colours take two steps: coloursFromWords
 * parses up to nine, then seedsFromColours decides whether that many make a picture. Numbers pass
 * allDigits as well as std::from_chars, which alone would accept "12abc" as 12. No state is kept
 * between calls.
 */
#include "generation/PictureWords.h"

#include "generation/ColourText.h"
#include "generation/Quote.h"
#include "generation/StreamRender.h"
#include "generation/Tile.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace tesvel {

namespace {

constexpr int MaxSide = RowStreamer::MaxSide;

// A side of up to MaxSide pixels; anything longer, however many digits, is MaxSide + 1.
int side(std::string_view digits) {
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // sizeFromWord has already checked for digits, so the only error left is overflow, which
    // leaves value at 0; without this branch a huge side would be reported as too small.
    return error == std::errc() ? std::min(value, MaxSide + 1) : MaxSide + 1;
}

// "#RRGGBB" or "RRGGBB", any case.
std::optional<ColorValue> colourFromWord(std::string_view text) {
    if (text.starts_with('#')) {
        text.remove_prefix(1);
    }
    if (text.size() != 6) {
        return std::nullopt;
    }
    // The length is settled here, after at most one '#' is dropped, so "#" alone or a three-digit
    // short form is refused.
    return colourFromHex(text);
}

// PresetChoices in the header spells out the same names for the error message, so the two must
// change together.
constexpr std::array<std::pair<std::string_view, Preset>, 3> PresetNames{
    {{"random4", Preset::Random4}, {"random9", Preset::Random9}, {"randomwp", Preset::RandomWP}}};

}  // namespace

bool allDigits(std::string_view text) {
    // The empty test matters because all_of is true for an empty range. The unsigned char
    // parameter keeps bytes above 0x7F from reaching isdigit as negative values, which is
    // undefined.
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool equalNoCase(std::string_view a, std::string_view b) {
    // Sizes are compared first because std::equal takes its length from a alone and would read
    // past a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<std::uint32_t> numberFromWord(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "4294967296" is all digits but overflows, while "7x" parses as 7 but is not all digits, so
    // both tests are needed. Leading zeros are accepted.
    if (!allDigits(text) || error != std::errc()) {
        return std::nullopt;
    }
    return value;
}

std::variant<std::pair<int, int>, std::string> sizeFromWord(std::string_view text) {
    const std::size_t x = text.find_first_of("xX");
    // Splitting at the first x leaves "2x3" as the height of "1x2x3", which fails the digit check,
    // as does the empty width of "x5".
    if (x == std::string_view::npos || !allDigits(text.substr(0, x)) ||
        !allDigits(text.substr(x + 1))) {
        return "size " + shellQuoted(text) + " is not WxH, for example 1920x1080";
    }
    const int width = side(text.substr(0, x));
    const int height = side(text.substr(x + 1));
    // Too large is tested before too small, so a word that is both, with one side 0 and the other
    // huge, is called too large.
    if (width > MaxSide || height > MaxSide) {
        return "size " + shellQuoted(text) + " is larger than " + std::to_string(MaxSide) + "x" +
               std::to_string(MaxSide);
    }
    if (width < 1 || height < 1) {
        return "size " + shellQuoted(text) + " is smaller than 1x1";
    }
    return std::pair{width, height};
}

std::variant<Preset, std::string> presetFromWord(std::string_view text) {
    for (const auto& [name, preset] : PresetNames) {
        if (equalNoCase(text, name)) {
            return preset;
        }
    }
    return "unknown preset " + shellQuoted(text) + ": use " + std::string(PresetChoices);
}

std::variant<std::uint32_t, std::string> seedFromWord(std::string_view text) {
    if (const std::optional<std::uint32_t> seed = numberFromWord(text)) {
        return *seed;
    }
    return "seed " + shellQuoted(text) + " is not a number from 0 to 4294967295";
}

std::variant<GivenColours, std::string> coloursFromWords(std::span<const std::string_view> words) {
    GivenColours given;
    for (const std::string_view argument : words) {
        const std::optional<ColorValue> colour = colourFromWord(argument);
        if (!colour) {
            return "colour " + shellQuoted(argument) + " is not #RRGGBB";
        }
        // Tested before the write below, so count never indexes past the array. A malformed tenth
        // word is still reported as malformed, since parsing comes first.
        if (given.count == given.colours.size()) {
            return "colour " + shellQuoted(argument) + " is one too many: give nine";
        }
        // Keeps the caller's own spelling, with or without '#', and only for the first black.
        if (*colour == Black && !given.blackGiven) {
            given.blackGiven = std::string(argument);
        }
        given.colours[given.count++] = *colour;
    }
    return given;
}

std::variant<SeedColors, std::string> seedsFromColours(const GivenColours& given, bool tileable) {
    const auto& c = given.colours;
    // Four colours count only for a tile; nine fall through to the next test and are taken as they
    // stand, tile or not.
    if (tileable && given.count == 4) {
        return tileSeeds(c[0], c[1], c[2], c[3]);
    }
    if (given.count == c.size()) {
        // Relies on SeedColors declaring its members in reading order.
        return SeedColors{c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8]};
    }
    const std::string count = std::to_string(given.count) + " given";
    if (tileable) {
        return "four or nine colours are needed, " + count;
    }
    return "nine colours are needed, " + count +
           (given.count == 4 ? "; four make a seamless tile with '-t'" : "");
}

}  // namespace tesvel
