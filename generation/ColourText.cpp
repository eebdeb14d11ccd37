#include "generation/ColourText.h"

#include "generation/Tile.h"

#include <array>
#include <optional>

namespace tesvel {

namespace {

// Besides these, the Unicode spaces and quotation marks in MultiByteSeparators: a colour may sit
// in markup (fill="#264653"), in CSS without a space (a{color:#264653}), in a list, or between
// no-break spaces and typographic quotes, as text copied from a web page or a document has it.
constexpr std::string_view Separators = " \t\n\r\v\f,;:=<>'\"`()[]{}";
// Taken off a word's end: a colour that ends a sentence.
constexpr std::string_view SentenceEnds = ".!?";

// In UTF-8: U+0085, U+00A0, U+1680, U+2000 to U+200B, U+2028, U+2029, U+202F, U+205F, U+2060,
// U+3000 and U+FEFF, the spaces and the invisible breaks; U+00AB, U+00BB, U+2018 to U+201F,
// U+2039 and U+203A, the quotation marks.
constexpr std::string_view MultiByteSeparators[] = {
    "\xc2\x85",     "\xc2\xa0",     "\xe1\x9a\x80", "\xe2\x80\x80", "\xe2\x80\x81", "\xe2\x80\x82",
    "\xe2\x80\x83", "\xe2\x80\x84", "\xe2\x80\x85", "\xe2\x80\x86", "\xe2\x80\x87", "\xe2\x80\x88",
    "\xe2\x80\x89", "\xe2\x80\x8a", "\xe2\x80\x8b", "\xe2\x80\xa8", "\xe2\x80\xa9", "\xe2\x80\xaf",
    "\xe2\x81\x9f", "\xe2\x81\xa0", "\xe3\x80\x80", "\xef\xbb\xbf", "\xc2\xab",     "\xc2\xbb",
    "\xe2\x80\x98", "\xe2\x80\x99", "\xe2\x80\x9a", "\xe2\x80\x9b", "\xe2\x80\x9c", "\xe2\x80\x9d",
    "\xe2\x80\x9e", "\xe2\x80\x9f", "\xe2\x80\xb9", "\xe2\x80\xba",
};

// The length of the separator that begins `text`, or 0.
std::size_t separatorLength(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    if (Separators.find(text.front()) != std::string_view::npos) {
        return 1;
    }
    if (static_cast<unsigned char>(text.front()) < 0xc2) {
        return 0;
    }
    for (const std::string_view separator : MultiByteSeparators) {
        if (text.starts_with(separator)) {
            return separator.size();
        }
    }
    return 0;
}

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

std::string_view withoutFullStops(std::string_view word) {
    return word.substr(0, word.find_last_not_of(SentenceEnds) + 1);
}

// The value of two hex digits.
std::optional<int> hexByte(std::string_view digits) {
    const auto high = hexDigit(digits[0]);
    const auto low = hexDigit(digits[1]);
    if (!high || !low) {
        return std::nullopt;
    }
    return *high * 16 + *low;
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
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t skip = separatorLength(text.substr(at));
        if (skip > 0) {
            at += skip;
            continue;
        }
        const std::size_t start = at;
        while (at < text.size() && separatorLength(text.substr(at)) == 0) {
            ++at;
        }
        const std::string_view word = withoutFullStops(text.substr(start, at - start));

        if (word.starts_with('#')) {
            const std::string_view digits = word.substr(1);
            // #rrggbbaa, as CSS writes a colour with its opacity.
            const auto alpha = digits.size() == 8 ? hexByte(digits.substr(6)) : std::nullopt;
            const auto colour = colourFromHex(alpha ? digits.substr(0, 6) : digits);
            if (!colour) {
                result.problem = ColourText::Problem::NotAColour;
                result.word = word;
                return result;
            }
            if (alpha && *alpha != 0xff) {
                result.problem = ColourText::Problem::Transparent;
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
