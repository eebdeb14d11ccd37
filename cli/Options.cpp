#include "cli/Options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <tuple>

namespace tesvel::cli {

namespace {

template <typename Number>
std::optional<Number> parseNumber(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::pair<int, int>> parseSize(std::string_view text) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) {
        return std::nullopt;
    }
    const auto width = parseNumber<int>(text.substr(0, x));
    const auto height = parseNumber<int>(text.substr(x + 1));
    if (!width || !height) {
        return std::nullopt;
    }
    return std::pair{*width, *height};
}

std::optional<Preset> parsePreset(std::string_view text) {
    if (text == "random4") {
        return Preset::Random4;
    }
    if (text == "random9") {
        return Preset::Random9;
    }
    if (text == "randomwp") {
        return Preset::RandomWP;
    }
    return std::nullopt;
}

std::string lowered(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

std::optional<Format> formatOf(std::string_view file) {
    const std::string name = lowered(file);
    if (name == "-" || name.ends_with(".bmp")) {
        return Format::Bmp;
    }
    if (name.ends_with(".png")) {
        return Format::Png;
    }
    return std::nullopt;
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

}  // namespace

std::optional<ColorValue> parseColor(std::string_view text) {
    if (text.starts_with('#')) {
        text.remove_prefix(1);
    }
    if (text.size() != 6 || !std::all_of(text.begin(), text.end(),
                                         [](unsigned char c) { return std::isxdigit(c) != 0; })) {
        return std::nullopt;
    }
    const auto channel = [&](std::size_t at) {
        int value = 0;
        std::from_chars(text.data() + at, text.data() + at + 2, value, 16);
        return value;
    };
    return rgb(channel(0), channel(2), channel(4));
}

std::variant<Options, UsageError> parseOptions(std::span<const std::string_view> arguments) {
    Options options;
    std::array<ColorValue, 9> colors{};
    std::size_t colorCount = 0;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        const auto value = [&]() -> std::optional<std::string_view> {
            if (i + 1 < arguments.size()) {
                return arguments[++i];
            }
            return std::nullopt;
        };

        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "-s" || argument == "--size") {
            const auto text = value();
            if (!text) {
                return UsageError{"option " + quoted(argument) + " needs a size WxH"};
            }
            const auto size = parseSize(*text);
            if (!size) {
                return UsageError{"size " + quoted(*text) + " is not WxH, for example 1920x1080"};
            }
            if (!Raster::isValidSize(size->first, size->second)) {
                return UsageError{"size " + quoted(*text) + " is outside 1x1 to " +
                                  std::to_string(Raster::MaxSide) + "x" +
                                  std::to_string(Raster::MaxSide)};
            }
            std::tie(options.width, options.height) = *size;
        } else if (argument == "-o" || argument == "--output") {
            const auto text = value();
            if (!text || text->empty()) {
                return UsageError{"option " + quoted(argument) + " needs a file name"};
            }
            const auto format = formatOf(*text);
            if (!format) {
                return UsageError{"output " + quoted(*text) + " must end in .bmp or .png, or be -"};
            }
            options.output = std::string(*text);
            options.format = *format;
        } else if (argument == "--preset") {
            const auto text = value();
            if (!text) {
                return UsageError{"option '--preset' needs random4, random9 or randomwp"};
            }
            options.preset = parsePreset(*text);
            if (!options.preset) {
                return UsageError{"unknown preset " + quoted(*text) +
                                  ": use random4, random9 or randomwp"};
            }
        } else if (argument == "--seed") {
            const auto text = value();
            if (!text) {
                return UsageError{"option '--seed' needs a number"};
            }
            options.seed = parseNumber<std::uint32_t>(*text);
            if (!options.seed) {
                return UsageError{"seed " + quoted(*text) +
                                  " is not a number from 0 to 4294967295"};
            }
        } else if (argument.starts_with('-') && argument.size() > 1) {
            return UsageError{"unknown option " + quoted(argument)};
        } else {
            const auto color = parseColor(argument);
            if (!color) {
                return UsageError{"colour " + quoted(argument) + " is not #RRGGBB"};
            }
            if (colorCount == colors.size()) {
                return UsageError{"colour " + quoted(argument) + " is one too many: give nine"};
            }
            colors[colorCount++] = *color;
        }
    }

    if (colorCount != 0 && colorCount != colors.size()) {
        return UsageError{"nine colours are needed, " + std::to_string(colorCount) + " given"};
    }
    if (colorCount != 0 && options.preset) {
        return UsageError{"give either nine colours or '--preset', not both"};
    }
    if (colorCount != 0) {
        options.colors = {colors[0], colors[1], colors[2], colors[3], colors[4],
                          colors[5], colors[6], colors[7], colors[8]};
    }
    return options;
}

std::string usage() {
    return R"(Usage: tesvel-render [-s WxH] [-o FILE] [--preset random4|random9|randomwp] [--seed N] [COLOUR ...]

Paints a smooth image from nine seed colours by recursive midpoint subdivision.

  COLOUR ...        nine colours, #RRGGBB or RRGGBB, in reading order: upper left, upper
                    centre, upper right, centre left, centre, centre right, lower left,
                    lower centre, lower right (default: upper left and lower right white,
                    the rest black)
  -s, --size WxH    image size, 1x1 to 16384x16384 (default 200x100)
  -o, --output FILE .bmp for a 24-bit BMP, .png for a PNG, - for a BMP on standard output
                    (default tesvel.bmp)
  --preset NAME     random4: four random corners; random9: nine random colours;
                    randomwp: a pattern symmetric about the middle row and column
  --seed N          makes a preset repeatable; without it the seed is printed
  -h, --help        this text
  --version         the version

Example:
  tesvel-render -s 1920x1080 --preset randomwp -o wallpaper.png
)";
}

}  // namespace tesvel::cli
