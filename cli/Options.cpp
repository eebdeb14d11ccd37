#include "cli/Options.h"

#include "generation/PictureWords.h"
#include "generation/Quote.h"
#include "generation/StreamRender.h"
#include "generation/Tile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <vector>

#include <getopt.h>

namespace tesvel::cli {

namespace {

bool endsWithNoCase(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() &&
           equalNoCase(text.substr(text.size() - ending.size()), ending);
}

// The value named by `text` in any case, from a list of names and values.
template <typename Value, std::size_t N>
std::optional<Value> named(std::string_view text,
                           const std::array<std::pair<std::string_view, Value>, N>& names) {
    for (const auto& [name, value] : names) {
        if (equalNoCase(text, name)) {
            return value;
        }
    }
    return std::nullopt;
}

constexpr std::array<std::pair<std::string_view, Format>, 2> FormatNames{
    {{"bmp", Format::Bmp}, {"png", Format::Png}}};
constexpr std::array<std::pair<std::string_view, Compression>, 2> CompressionNames{
    {{"fast", Compression::Fast}, {"small", Compression::Small}}};

std::optional<Format> formatOfName(std::string_view file) {
    if (namedDescriptor(file) || endsWithNoCase(file, ".bmp")) {
        return Format::Bmp;
    }
    if (endsWithNoCase(file, ".png")) {
        return Format::Png;
    }
    return std::nullopt;
}

enum LongOnly {
    FormatOption = 256,
    CompressionOption,
    PresetOption,
    SeedOption,
    ThreadsOption,
    PrintColoursOption,
    CountOption,
    VersionOption,
    ColoursFromOption
};

constexpr std::array<option, 14> LongOptions{{
    {"size", required_argument, nullptr, 's'},
    {"output", required_argument, nullptr, 'o'},
    {"format", required_argument, nullptr, FormatOption},
    {"compression", required_argument, nullptr, CompressionOption},
    {"tileable", no_argument, nullptr, 't'},
    {"print-colours", no_argument, nullptr, PrintColoursOption},
    {"colours-from", required_argument, nullptr, ColoursFromOption},
    {"preset", required_argument, nullptr, PresetOption},
    {"seed", required_argument, nullptr, SeedOption},
    {"threads", required_argument, nullptr, ThreadsOption},
    {"count", required_argument, nullptr, CountOption},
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
        case ColoursFromOption:
            return "a file name";
        case FormatOption:
            return "bmp or png";
        case CompressionOption:
            return "fast or small";
        case PresetOption:
            return std::string(PresetChoices);
        case ThreadsOption:
            return "a number of threads";
        case CountOption:
            return "a number of images";
        default:
            return "a number";
    }
}

// The long options that `element` ("--name" or "--name=value") may stand for: the one it
// names in full, or every one it begins.
std::vector<const option*> candidates(std::string_view element) {
    const std::string_view name = element.substr(2, element.find('=') - 2);
    std::vector<const option*> found;
    for (const option& o : LongOptions) {
        if (o.name != nullptr && std::string_view(o.name).starts_with(name)) {
            if (name == o.name) {
                return {&o};
            }
            found.push_back(&o);
        }
    }
    return found;
}

// Why getopt_long refused a long option: ambiguous, given a value it takes none of, or unknown.
std::string refusedLongOption(std::string_view element) {
    const std::string given(element.substr(0, element.find('=')));
    const std::vector<const option*> found = candidates(element);
    if (found.size() > 1) {
        std::string names;
        for (std::size_t i = 0; i < found.size(); ++i) {
            names += (i == 0                  ? ""
                      : i + 1 == found.size() ? " or "
                                              : ", ") +
                     shellQuoted(std::string("--") + found[i]->name);
        }
        return "option " + shellQuoted(given) + " is ambiguous: it could be " + names;
    }
    if (found.size() == 1 && found.front()->has_arg == no_argument &&
        element.find('=') != std::string_view::npos) {
        return "option " + shellQuoted(std::string("--") + found.front()->name) + " takes no value";
    }
    return "unknown option " + shellQuoted(given);
}

// Whether getopt_long's '?' came from a "--" element. It names an unknown or ambiguous long
// option by 0, and one given a value that it takes none of by that option's value; an unknown
// short option by its own letter, which is neither.
bool refusedLong() {
    return optopt == 0 || std::any_of(LongOptions.begin(), LongOptions.end(), [](const option& o) {
               return o.name != nullptr && o.has_arg == no_argument && o.val == optopt;
           });
}

// The option as the user spelled it, for messages: "--size" or "-s", from what getopt_long
// returned. Within a group such as -zq, optind stays on the group, so argv[optind - 1] is the
// element before it: only a refused long option or a missing value is looked for there.
std::string spelled(int result, int longIndex, char** argv) {
    if (longIndex >= 0) {
        return std::string("--") + LongOptions[static_cast<std::size_t>(longIndex)].name;
    }
    const std::string_view element = argv[optind - 1];
    if (result == '?' ? refusedLong() : result == ':' && element.starts_with("--")) {
        return std::string(element.substr(0, element.find('=')));
    }
    return {'-', static_cast<char>(result == '?' || result == ':' ? optopt : result)};
}

// The names of `count` images from the name given with --count: each a file of its own.
std::variant<NameTemplate, UsageError> numberedNames(const std::string& output, int count) {
    const std::string name = "name " + shellQuoted(output);
    auto parsed = NameTemplate::parse(output);
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        return UsageError{name + ": " + *problem};
    }
    const NameTemplate& names = std::get<NameTemplate>(parsed);
    // The field holds digits only, so the first name is a descriptor's exactly when all are.
    if (namedDescriptor(names.name(1))) {
        return UsageError{"option '--count' writes each image to a file of its own, and " +
                          shellQuoted(output) + " names a descriptor: give a name such as " +
                          "wall-%03d.png"};
    }
    if (count > 1 && !names.hasField()) {
        return UsageError{name + " has no number field for the " + std::to_string(count) +
                          " images: put %d or %03d in it, as in wall-%03d.png"};
    }
    return names;
}

}  // namespace

std::variant<Options, UsageError> parseOptions(int argc, char** argv) {
    Options options;
    std::optional<Format> format;
    bool counted = false;

    optind = 0;  // a fresh scan, also when called more than once
    opterr = 0;  // the messages are ours, one line each
    int longIndex = -1;
    for (int option;
         (option = getopt_long(argc, argv, ":s:o:th", LongOptions.data(), &longIndex)) != -1;
         longIndex = -1) {
        const std::string given = spelled(option, longIndex, argv);
        const std::string_view value = optarg != nullptr ? optarg : "";
        switch (option) {
            case 's': {
                const auto size = sizeFromWord(value);
                if (const auto* error = std::get_if<std::string>(&size)) {
                    return UsageError{*error};
                }
                std::tie(options.width, options.height) = std::get<std::pair<int, int>>(size);
                options.sizeGiven = true;
                break;
            }
            case 'o':
                if (value.empty()) {
                    return UsageError{"option " + shellQuoted(given) + " needs a file name"};
                }
                options.output = value;
                break;
            case FormatOption:
                format = named(value, FormatNames);
                if (!format) {
                    return UsageError{"unknown format " + shellQuoted(value) + ": use bmp or png"};
                }
                break;
            case CompressionOption: {
                const std::optional<Compression> compression = named(value, CompressionNames);
                if (!compression) {
                    return UsageError{"unknown compression " + shellQuoted(value) +
                                      ": use fast or small"};
                }
                options.compression = *compression;
                break;
            }
            case 't':
                options.tileable = true;
                break;
            case PrintColoursOption:
                options.printColours = true;
                break;
            case ColoursFromOption:
                if (value.empty()) {
                    return UsageError{"option " + shellQuoted(given) + " needs a file name"};
                }
                options.coloursFrom = value;
                break;
            case PresetOption: {
                const auto preset = presetFromWord(value);
                if (const auto* error = std::get_if<std::string>(&preset)) {
                    return UsageError{*error};
                }
                options.preset = std::get<Preset>(preset);
                break;
            }
            case SeedOption: {
                const auto seed = seedFromWord(value);
                if (const auto* error = std::get_if<std::string>(&seed)) {
                    return UsageError{*error};
                }
                options.seed = std::get<std::uint32_t>(seed);
                break;
            }
            case ThreadsOption: {
                const std::optional<std::uint32_t> threads = numberFromWord(value);
                if (!threads || *threads < 1 || *threads > MaxThreads) {
                    return UsageError{"threads " + shellQuoted(value) +
                                      " is not a number from 1 to " + std::to_string(MaxThreads)};
                }
                options.threads = static_cast<int>(*threads);
                break;
            }
            case CountOption: {
                const std::optional<std::uint32_t> count = numberFromWord(value);
                if (!count || *count < 1 || *count > MaxCount) {
                    return UsageError{"count " + shellQuoted(value) +
                                      " is not a number from 1 to " + std::to_string(MaxCount)};
                }
                options.count = static_cast<int>(*count);
                counted = true;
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
                if (refusedLong()) {
                    return UsageError{refusedLongOption(argv[optind - 1])};
                }
                if (optopt == '-') {
                    // Spelled as the others, it would read as the "--" that ends the options.
                    return UsageError{"unknown option letter '-' in a group of short options"};
                }
                return UsageError{"unknown option " + shellQuoted(given)};
        }
    }

    const auto words = coloursFromWords(
        std::span<char* const>(argv + optind, static_cast<std::size_t>(argc - optind)));
    if (const auto* error = std::get_if<std::string>(&words)) {
        return UsageError{*error};
    }
    const GivenColours& given = std::get<GivenColours>(words);
    const std::size_t colorCount = given.count;
    options.blackGiven = given.blackGiven;

    if (options.help || options.version) {
        return options;
    }
    if (colorCount != 0 && options.preset) {
        return UsageError{"give either colours or '--preset', not both"};
    }
    if (options.coloursFrom && (colorCount != 0 || options.preset)) {
        return UsageError{std::string("give either ") +
                          (colorCount != 0 ? "colours" : "'--preset'") +
                          " or '--colours-from', not both"};
    }
    if (colorCount != 0) {
        const auto seeds = seedsFromColours(given, options.tileable);
        if (const auto* error = std::get_if<std::string>(&seeds)) {
            return UsageError{*error};
        }
        options.colors = std::get<SeedColors>(seeds);
    }
    if (options.seed && !options.preset) {
        return UsageError{"option '--seed' needs '--preset'"};
    }
    if (counted && !options.preset) {
        return UsageError{colorCount != 0
                              ? "option '--count' needs '--preset', not colours: the same "
                                "colours make the same picture each time"
                              : "option '--count' needs '--preset'"};
    }
    if (options.tileable) {
        if (options.preset && options.preset != Preset::RandomWP) {
            return UsageError{
                "option '--tileable' needs seeds that repeat, and the preset " +
                shellQuoted(options.preset == Preset::Random4 ? "random4" : "random9") +
                " does not make them: use randomwp"};
        }
        // The colours of --colours-from are checked once they are read.
        if (const auto problem = repeatProblem(options.colors);
            problem && !options.preset && !options.coloursFrom) {
            return UsageError{"option '--tileable' needs seeds that repeat: " + *problem};
        }
    }
    if (options.printColours) {
        return options;
    }
    if (counted) {
        auto names = numberedNames(options.output, options.count);
        if (const auto* error = std::get_if<UsageError>(&names)) {
            return *error;
        }
        options.names = std::get<NameTemplate>(std::move(names));
    }
    format =
        format ? format : formatOfName(options.names ? options.names->name(1) : options.output);
    if (!format) {
        return UsageError{"cannot tell the format of " + shellQuoted(options.output) +
                          ": end it in .bmp or .png, or give '--format'"};
    }
    options.format = *format;
    return options;
}

std::optional<int> namedDescriptor(std::string_view output) {
    if (output == "-" || output == "/dev/stdout") {
        return 1;
    }
    if (output == "/dev/stderr") {
        return 2;
    }
    for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
        if (output.starts_with(folder) && allDigits(output.substr(folder.size()))) {
            int fd = -1;
            const std::string_view digits = output.substr(folder.size());
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), fd);
            return error == std::errc() ? std::optional(fd) : std::nullopt;
        }
    }
    return std::nullopt;
}

std::string colourArguments(const SeedColors& colors) {
    return seedArguments(colors, ColourSpelling::Bare);
}

std::string usage() {
    return R"(Usage: tesvel-render [OPTION]... [COLOUR...]

Paints a smooth image from nine seed colours by recursive midpoint subdivision.

  COLOUR...            nine colours, #RRGGBB or RRGGBB, in reading order: upper left,
                       upper centre, upper right, centre left, centre, centre right,
                       lower left, lower centre, lower right (default: upper left and
                       lower right white, the rest black); pure black 000000 counts as
                       not yet painted and can vanish, so give 010101 for black
  -s, --size=WxH       image size, 1x1 to 65535x65535 (default 200x100); a BMP must stay
                       under 4 GiB, and seeds whose means come out black need a whole
                       raster, at most 268435456 pixels (16384x16384, 65535x4096)
  -o, --output=FILE    the image file, or - for standard output (default tesvel.bmp);
                       /dev/stdout and /dev/fd/N are written as they are, but not the
                       file that standard error writes to
      --format=FORMAT  bmp for a 24-bit BMP, png for a PNG (default: from the name's
                       ending, .bmp or .png; bmp for standard output)
      --compression=C  PNG only: fast (the default), or small for smaller files
      --preset=NAME    random4: four random corners; random9: nine random colours;
                       randomwp: a pattern symmetric about the middle row and column
      --seed=N         with --preset, makes the picture repeatable; without it the
                       seed used is printed
  -t, --tileable       a tile that repeats without a seam: give four colours (upper
                       left, upper centre, centre left, centre), nine that repeat, or
                       --preset randomwp
      --count=N        with --preset, N images, 1 to 100000, from the seeds S, S+1, ...,
                       S+N-1, S being the seed given or the one printed; FILE then holds
                       one number field, %d or %03d (%% for a per cent sign), replaced
                       by 1 to N, and each image goes to a file of its own
      --print-colours  print the nine colours as the arguments that render them and
                       exit, without rendering (one line for each of --count's images)
      --colours-from=FILE
                       the colours of a PNG that Tesvel wrote, which keeps them in its
                       text "tesvel:colours", and its -t; its size unless -s is given
      --threads=N      render and encode on up to N threads, 1 to 1024 (default: every
                       processor this process may run on; small images take one, and
                       fewer start where memory or the process limit is short)
  -h, --help           this text
      --version        the version

Values of --format, --preset and --compression may be given in any case.
Exit status: 0 when the image is written, 1 when it cannot be, 2 for a usage error.

Examples:
  tesvel-render -s 1920x1080 --preset randomwp -o wallpaper.png
  tesvel-render -s 1920x1080 --preset randomwp --count 10 -o wall-%02d.png
  tesvel-render --colours-from wallpaper.png -s 3840x2160 -o larger.png
)";
}

}  // namespace tesvel::cli
