#pragma once

#include "generation/ColorValue.h"
#include "generation/Presets.h"
#include "generation/Seeds.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace tesvel {

// The words that say which picture to make, read alike by tesvel-render and by
// tesvel --set-wallpaper. A problem is one line that names the word as given.

inline constexpr std::string_view PresetChoices = "random4, random9 or randomwp";

// Decimal digits only, at least one.
bool allDigits(std::string_view text);
// Equal in the C locale's case folding, whatever the sign of a char.
bool equalNoCase(std::string_view a, std::string_view b);

// A decimal number from 0 to 4294967295.
std::optional<std::uint32_t> numberFromWord(std::string_view text);
// WxH (or WXH), each side from 1 to RowStreamer::MaxSide.
std::variant<std::pair<int, int>, std::string> sizeFromWord(std::string_view text);
// A preset's name in any case.
std::variant<Preset, std::string> presetFromWord(std::string_view text);
std::variant<std::uint32_t, std::string> seedFromWord(std::string_view text);

// The colour words, each #RRGGBB or RRGGBB in any case, at most nine.
struct GivenColours {
    std::array<ColorValue, 9> colours{};
    std::size_t count = 0;
    // The first that is pure black, as given; black counts as not yet painted.
    std::optional<std::string> blackGiven;
};
std::variant<GivenColours, std::string> coloursFromWords(std::span<const std::string_view> words);

// The seeds of at least one colour given: nine in reading order, or with `tileable` also four,
// a tile's upper left, upper centre, centre left and centre.
std::variant<SeedColors, std::string> seedsFromColours(const GivenColours& given, bool tileable);

}  // namespace tesvel
