// A colour word: the input as each of the nine colours.
#include "generation/ColorValue.h"
#include "generation/Seeds.h"
#include "tests/fuzz/CommandLine.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace tesvel;

// The colour a word names, read digit by digit: "#RRGGBB" or "RRGGBB" in either case.
std::optional<ColorValue> colourOf(std::string_view word) {
    // Only one '#' is dropped. "##12345" leaves "#12345", which has six characters but fails at
    // the digit search.
    if (word.starts_with('#')) {
        word.remove_prefix(1);
    }
    if (word.size() != 6) {
        return std::nullopt;
    }
    constexpr std::string_view lower = "0123456789abcdef";
    constexpr std::string_view upper = "0123456789ABCDEF";
    int channels[3] = {};
    for (std::size_t i = 0; i < word.size(); ++i) {
        std::size_t digit = lower.find(word[i]);
        digit = digit == std::string_view::npos ? upper.find(word[i]) : digit;
        if (digit == std::string_view::npos) {
            return std::nullopt;
        }
        // Two digits make a channel: "1f" gives 1, then 1 * 16 + 15 = 31. With exactly six digits,
        // i / 2 stays within 0 to 2.
        channels[i / 2] = channels[i / 2] * 16 + static_cast<int>(digit);
    }
    return rgb(channels[0], channels[1], channels[2]);
}

}  // namespace

// Compares the command line's parser with colourOf, a separate and simpler reading of the same
// word: both must accept or both refuse, and on acceptance agree on the colour.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (fuzz::holdsNul({data, size})) {
        // Tells libFuzzer to keep this input out of its corpus.
        return -1;
    }
    const std::string word(reinterpret_cast<const char*>(data), size);
    // The "--" ends the options, so a word that begins with '-' is still read as a colour.
    const std::vector<std::string> arguments{"--", word, word, word, word,
                                             word, word, word, word, word};
    const auto result = fuzz::parse(arguments);
    const std::optional<ColorValue> colour = colourOf(word);
    const auto* options = std::get_if<cli::Options>(&result);
    fuzz::require((options != nullptr) == colour.has_value(),
                  colour ? "a colour refused" : "a word taken as a colour", arguments);
    if (options == nullptr) {
        fuzz::require(fuzz::oneLine(std::get<cli::UsageError>(result).message),
                      "a message that is not one line", arguments);
        return 0;
    }
    const ColorValue c = *colour;
    fuzz::require(options->colors == SeedColors{c, c, c, c, c, c, c, c, c},
                  "another colour than the word names", arguments);
    // The word is kept as it was typed, so "#000000" and "000000" are noted differently, and for
    // other colours nothing may be noted.
    fuzz::require(options->blackGiven == (c == Black ? std::optional(word) : std::nullopt),
                  "black not noted as given, or noted for another colour", arguments);
    return 0;
}
