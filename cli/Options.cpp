#include "cli/Options.h"

#include "cli/Quote.h"
#include "generation/Raster.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include <getopt.h>

namespace tesvel::cli {

namespace {

const std::string Limit = std::to_string(Raster::MaxSide) + "x" + std::to_string(Raster::MaxSide);

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; });
}

// A side of up to MaxSide pixels; anything longer, however many digits, is MaxSide + 1.
int side(std::string_view digits) {
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() ? std::min(value, Raster::MaxSide + 1) : Raster::MaxSide + 1;
}

std::variant<std::pair<int, int>, UsageError> parseSize(std::string_view text) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos || !allDigits(text.substr(0, x)) ||
        !allDigits(text.substr(x + 1))) {
        return UsageError{"size " + shellQuoted(text) + " is not WxH, for example 1920x1080"};
    }
    const int width = side(text.substr(0, x));
    const int height = side(text.substr(x + 1));
    if (width > Raster::MaxSide || height > Raster::MaxSide) {
        return UsageError{"size " + shellQuoted(text) + " is larger than " + Limit};
    }
    if (width < 1 || height < 1) {
        return UsageError{"size " + shellQuoted(text) + " is smaller than 1x1"};
    }
    return std::pair{width, height};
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

std::optional<Format> parseFormat(std::string_view text) {
    if (text == "bmp") {
        return Format::Bmp;
    }
    if (text == "png") {
        return Format::Png;
    }
    return std::nullopt;
}

bool endsWithNoCase(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() &&
           std::equal(ending.begin(), ending.end(), text.end() - ending.size(),
                      [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

std::optional<Format> formatOfName(std::string_view file) {
    if (file == "-" || endsWithNoCase(file, ".bmp")) {
        return Format::Bmp;
    }
    if (endsWithNoCase(file, ".png")) {
        return Format::Png;
    }
    return std::nullopt;
}

// A decimal number from 0 to 4294967295.
std::optional<std::uint32_t> parseNumber(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (!allDigits(text) || error != std::errc()) {
        return std::nullopt;
    }
    return value;
}

// "#RRGGBB" or "RRGGBB", any case.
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

enum LongOnly { FormatOption = 256, PresetOption, SeedOption, ThreadsOption, VersionOption };

// More threads than this help nothing on any machine the program runs on.
constexpr int MaxThreads = 1024;

constexpr std::array<option, 9> LongOptions{{
    {"size", required_argument, nullptr, 's'},
    {"output", required_argument, nullptr, 'o'},
    {"format", required_argument, nullptr, FormatOption},
    {"preset", required_argument, nullptr, PresetOption},
    {"seed", required_argument, nullptr, SeedOption},
    {"threads", required_argument, nullptr, ThreadsOption},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, VersionOption},
    {nullptr, 0, nullptr, 0},
}};

// What an option needs, for the message when it is given without it.
std::string needed(int option) {
    switch (option) {
        case 's':
            return "a size WxH";
        case 'o':
            return "a file name";
        case FormatOption:
            return "bmp or png";
        case PresetOption:
            return "random4, random9 or randomwp";
        case ThreadsOption:
            return "a number of threads";
        default:
            return "a number";
    }
}

// The option as the user spelled it, for messages: "--size" or "-s".
std::string spelled(int option, int longIndex, char** argv) {
    if (longIndex >= 0) {
        return std::string("--") + LongOptions[static_cast<std::size_t>(longIndex)].name;
    }
    const std::string_view element = argv[optind - 1];
    if (element.starts_with("--")) {
        return std::string(element.substr(0, element.find('=')));
    }
    return {'-', static_cast<char>(option)};
}

}  // namespace

std::variant<Options, UsageError> parseOptions(int argc, char** argv) {
    Options options;
    std::optional<Format> format;
    std::array<ColorValue, 9> colors{};
    std::size_t colorCount = 0;

    optind = 0;  // a fresh scan, also when called more than once
    opterr = 0;  // the messages are ours, one line each
    int longIndex = -1;
    for (int option;
         (option = getopt_long(argc, argv, ":s:o:h", LongOptions.data(), &longIndex)) != -1;
         longIndex = -1) {
        const bool failed = option == '?' || option == ':';
        const std::string given = spelled(failed ? optopt : option, longIndex, argv);
        const std::string_view value = optarg != nullptr ? optarg : "";
        switch (option) {
            case 's': {
                const auto size = parseSize(value);
                if (const auto* error = std::get_if<UsageError>(&size)) {
                    return *error;
                }
                std::tie(options.width, options.height) = std::get<std::pair<int, int>>(size);
                break;
            }
            case 'o':
                if (value.empty()) {
                    return UsageError{"option " + shellQuoted(given) + " needs a file name"};
                }
                options.output = value;
                break;
            case FormatOption:
                format = parseFormat(value);
                if (!format) {
                    return UsageError{"unknown format " + shellQuoted(value) + ": use bmp or png"};
                }
                break;
            case PresetOption:
                options.preset = parsePreset(value);
                if (!options.preset) {
                    return UsageError{"unknown preset " + shellQuoted(value) +
                                      ": use random4, random9 or randomwp"};
                }
                break;
            case SeedOption:
                options.seed = parseNumber(value);
                if (!options.seed) {
                    return UsageError{"seed " + shellQuoted(value) +
                                      " is not a number from 0 to 4294967295"};
                }
                break;
            case ThreadsOption: {
                const std::optional<std::uint32_t> threads = parseNumber(value);
                if (!threads || *threads < 1 || *threads > MaxThreads) {
                    return UsageError{"threads " + shellQuoted(value) +
                                      " is not a number from 1 to " + std::to_string(MaxThreads)};
                }
                options.threads = static_cast<int>(*threads);
                break;
            }
            case 'h':
                options.help = true;
                break;
            case VersionOption:
                options.version = true;
                break;
            case ':':
                return UsageError{"option " + shellQuoted(given) + " needs " + needed(optopt)};
            default:
                return UsageError{"unknown option " + shellQuoted(given)};
        }
    }

    for (int i = optind; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const auto color = parseColor(argument);
        if (!color) {
            return UsageError{"colour " + shellQuoted(argument) + " is not #RRGGBB"};
        }
        if (colorCount == colors.size()) {
            return UsageError{"colour " + shellQuoted(argument) + " is one too many: give nine"};
        }
        colors[colorCount++] = *color;
    }

    if (options.help || options.version) {
        return options;
    }
    if (colorCount != 0 && colorCount != colors.size()) {
        return UsageError{"nine colours are needed, " + std::to_string(colorCount) + " given"};
    }
    if (colorCount != 0 && options.preset) {
        return UsageError{"give either nine colours or '--preset', not both"};
    }
    if (options.seed && !options.preset) {
        return UsageError{"option '--seed' needs '--preset'"};
    }
    if (colorCount != 0) {
        options.colors = {colors[0], colors[1], colors[2], colors[3], colors[4],
                          colors[5], colors[6], colors[7], colors[8]};
    }
    format = format ? format : formatOfName(options.output);
    if (!format) {
        return UsageError{"cannot tell the format of " + shellQuoted(options.output) +
                          ": end it in .bmp or .png, or give '--format'"};
    }
    options.format = *format;
    return options;
}

std::string usage() {
    return R"(Usage: tesvel-render [OPTION]... [COLOUR...]

Paints a smooth image from nine seed colours by recursive midpoint subdivision.

  COLOUR...            nine colours, #RRGGBB or RRGGBB, in reading order: upper left,
                       upper centre, upper right, centre left, centre, centre right,
                       lower left, lower centre, lower right (default: upper left and
                       lower right white, the rest black)
  -s, --size=WxH       image size, 1x1 to 16384x16384 (default 200x100)
  -o, --output=FILE    the image file, or - for standard output (default tesvel.bmp)
      --format=FORMAT  bmp for a 24-bit BMP, png for a PNG (default: from the name's
                       ending, .bmp or .png; bmp for standard output)
      --preset=NAME    random4: four random corners; random9: nine random colours;
                       randomwp: a pattern symmetric about the middle row and column
      --seed=N         with --preset, makes the picture repeatable; without it the
                       seed used is printed
      --threads=N      render and encode on N threads (default: every processor this
                       process may run on; small images always take one)
  -h, --help           this text
      --version        the version

Exit status: 0 when the image is written, 1 when it cannot be, 2 for a usage error.

Example:
  tesvel-render -s 1920x1080 --preset randomwp -o wallpaper.png
)";
}

}  // namespace tesvel::cli
