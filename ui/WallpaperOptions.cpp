/*
 * Turns the command line of the wallpaper mode into a WallpaperOptions or a one-line error. A
 * plain scan first tells whether the mode is asked for, without touching argv or getopt's state.
 * The parser then lets getopt_long take the options, reads what is left as colours, and last
 * checks the combinations, since options and colours may come in any order. The first problem met
 * ends the reading.
 */
#include "ui/WallpaperOptions.h"

#include "generation/PictureWords.h"
#include "generation/Quote.h"

#include <array>
#include <string_view>
#include <vector>

#include <getopt.h>

namespace {

// Starts above every char value, so that a long option without a letter cannot be mistaken for
// 's', ':' or '?'.
enum LongOnly { SetWallpaperOption = 256, PresetOption, SeedOption };

// --size returns 's', so both spellings share one case below. getopt_long finds the end by the
// entry of zeros.
constexpr std::array<option, 5> LongOptions{{
    {"set-wallpaper", no_argument, nullptr, SetWallpaperOption},
    {"size", required_argument, nullptr, 's'},
    {"preset", required_argument, nullptr, PresetOption},
    {"seed", required_argument, nullptr, SeedOption},
    {nullptr, 0, nullptr, 0},
}};

}  // namespace

bool asksToSetWallpaper(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") {
            return false;
        }
        if (argument == "--set-wallpaper") {
            return true;
        }
    }
    return false;
}

std::variant<WallpaperOptions, std::string> parseWallpaperOptions(int argc, char** argv) {
    WallpaperOptions options;
    bool preset = false;
    // Zero makes glibc's getopt start afresh, so a second call in the same process does not resume
    // where the first one stopped.
    optind = 0;
    // getopt would otherwise print its own message to stderr beside the one returned here.
    opterr = 0;
    for (int option;
         (option = getopt_long(argc, argv, ":s:", LongOptions.data(), nullptr)) != -1;) {
        // optarg is null for an option that takes no value, and a string_view must not be made
        // from null.
        const std::string_view value = optarg != nullptr ? optarg : "";
        switch (option) {
            case SetWallpaperOption:
                break;
            case 's': {
                const auto size = tesvel::sizeFromWord(value);
                if (const auto* error = std::get_if<std::string>(&size)) {
                    return *error;
                }
                options.size = std::get<std::pair<int, int>>(size);
                break;
            }
            case PresetOption: {
                const auto named = tesvel::presetFromWord(value);
                if (const auto* error = std::get_if<std::string>(&named)) {
                    return *error;
                }
                options.preset = std::get<tesvel::Preset>(named);
                // Kept apart from options.preset, whose default value looks the same as that
                // preset asked for by name.
                preset = true;
                break;
            }
            case SeedOption: {
                const auto seed = tesvel::seedFromWord(value);
                if (const auto* error = std::get_if<std::string>(&seed)) {
                    return *error;
                }
                options.seed = std::get<std::uint32_t>(seed);
                break;
            }
            case ':':
                return "option " + tesvel::shellQuoted(argv[optind - 1]) + " needs a value";
            default:
                return "unknown option " +
                       tesvel::shellQuoted(optopt != 0 ? std::string{'-', static_cast<char>(optopt)}
                                                       : std::string(argv[optind - 1]));
        }
    }
    // The scan has moved the operands behind the options, so they are the words from optind on.
    const std::vector<std::string_view> operands(argv + optind, argv + argc);
    const auto words = tesvel::coloursFromWords(operands);
    if (const auto* error = std::get_if<std::string>(&words)) {
        return *error;
    }
    const tesvel::GivenColours& given = std::get<tesvel::GivenColours>(words);
    if (given.count != 0 && preset) {
        return std::string("give either colours or '--preset', not both");
    }
    // A seed is refused even though a default preset exists: `--seed 7` alone is an error.
    if (options.seed && !preset) {
        return std::string("option '--seed' needs '--preset'");
    }
    if (given.count != 0) {
        const auto seeds = tesvel::seedsFromColours(given, false);
        if (const auto* error = std::get_if<std::string>(&seeds)) {
            return *error;
        }
        options.colours = std::get<tesvel::SeedColors>(seeds);
    }
    return options;
}
