/*
 * Turns the command line into one Options value, or into one line that says what is wrong with it.
 * A loop checks each option's value alone; the rules between options come after it, because
 * options and colours may stand in any order. Help and version return before those rules, and
 * printing colours returns before the output's names and format are settled, so neither needs a
 * fitting output name. The test that tells a descriptor from a file name serves both the choice of
 * format and the refusal of descriptors for numbered images.
 */
#include "cli/Options.h"

#include "cli/ArgumentReader.h"
#include "generation/PictureWords.h"
#include "generation/Quote.h"
#include "generation/StreamRender.h"
#include "generation/Tile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <string_view>
#include <tuple>
#include <vector>

namespace tesvel::cli {

namespace {

bool endsWithNoCase(std::string_view text, std::string_view ending) {
    // The sizes are compared first, since the subtraction would wrap round for a text shorter than
    // the ending.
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

// The messages in parseOptions, the phrases in OptionNames and the usage text repeat these words
// by hand, so a new name has to be added there too.
constexpr std::array<std::pair<std::string_view, Format>, 2> FormatNames{
    {{"bmp", Format::Bmp}, {"png", Format::Png}}};
constexpr std::array<std::pair<std::string_view, Compression>, 2> CompressionNames{
    {{"fast", Compression::Fast}, {"small", Compression::Small}}};

// A descriptor has no ending to go by and gets BMP. Nullopt, as for "picture.jpg", leaves the
// refusal to the caller, which alone knows whether --format was given.
std::optional<Format> formatOfName(std::string_view file) {
    if (namedDescriptor(file) || endsWithNoCase(file, ".bmp")) {
        return Format::Bmp;
    }
    if (endsWithNoCase(file, ".png")) {
        return Format::Png;
    }
    return std::nullopt;
}

// In the order of OptionNames.
enum class Name {
    Size,
    Output,
    Format,
    Compression,
    Tileable,
    PrintColours,
    ColoursFrom,
    Preset,
    Seed,
    Threads,
    Count,
    Help,
    Version
};

// parseOptions casts a row's index to Name, so rows and enumerators must stay in step: a row moved
// alone would make one option act as another. '\0' stands where an option has no short letter, and
// an empty last field where it takes no value.
constexpr std::array<OptionName, 13> OptionNames{{
    {"size", 's', "a size WxH"},
    {"output", 'o', "a file name"},
    {"format", '\0', "bmp or png"},
    {"compression", '\0', "fast or small"},
    {"tileable", 't', {}},
    {"print-colours", '\0', {}},
    {"colours-from", '\0', "a file name"},
    {"preset", '\0', PresetChoices},
    {"seed", '\0', "a number"},
    {"threads", '\0', "a number of threads"},
    {"count", '\0', "a number of images"},
    {"help", 'h', {}},
    {"version", '\0', {}},
}};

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
    // One image needs no field, so --count=1 accepts a plain name; with two or more, a plain name
    // would send them all to the same file.
    if (count > 1 && !names.hasField()) {
        return UsageError{name + " has no number field for the " + std::to_string(count) +
                          " images: put %d or %03d in it, as in wall-%03d.png"};
    }
    return names;
}

}  // namespace

// The first bad argument ends the reading, so later ones go unreported. An option given twice
// keeps its last value, as each case simply overwrites what was there.
std::variant<Options, UsageError> parseOptions(int argc, char** argv) {
    Options options;
    // Kept apart from options.format, whose default of BMP could not be told from a format that
    // was asked for.
    std::optional<Format> format;
    // Needed because options.count is 1 both by default and after --count=1.
    bool counted = false;

    // Skips the program's name; with argc 0 the range is empty rather than starting past its end.
    // The views point into argv, which must outlive the reading.
    const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
    ArgumentReader reader(arguments, OptionNames);
    while (const auto read = reader.next()) {
        if (const auto* refused = std::get_if<UsageError>(&*read)) {
            return *refused;
        }
        const auto& [index, given, value] = std::get<GivenOption>(*read);
        switch (static_cast<Name>(index)) {
            case Name::Size: {
                const auto size = sizeFromWord(value);
                if (const auto* error = std::get_if<std::string>(&size)) {
                    return UsageError{*error};
                }
                std::tie(options.width, options.height) = std::get<std::pair<int, int>>(size);
                // A given 200x100 looks just like the default, so the flag records that -s was
                // there and the size of a --colours-from file must not replace it.
                options.sizeGiven = true;
                break;
            }
            case Name::Output:
                // Without this check, --output= would get through together with --format, and
                // otherwise be refused further down for its missing ending.
                if (value.empty()) {
                    return UsageError{"option " + shellQuoted(given) + " needs a file name"};
                }
                options.output = value;
                break;
            case Name::Format:
                format = named(value, FormatNames);
                if (!format) {
                    return UsageError{"unknown format " + shellQuoted(value) + ": use bmp or png"};
                }
                break;
            case Name::Compression: {
                const std::optional<Compression> compression = named(value, CompressionNames);
                if (!compression) {
                    return UsageError{"unknown compression " + shellQuoted(value) +
                                      ": use fast or small"};
                }
                options.compression = *compression;
                break;
            }
            case Name::Tileable:
                options.tileable = true;
                break;
            case Name::PrintColours:
                options.printColours = true;
                break;
            case Name::ColoursFrom:
                if (value.empty()) {
                    return UsageError{"option " + shellQuoted(given) + " needs a file name"};
                }
                options.coloursFrom = value;
                break;
            case Name::Preset: {
                const auto preset = presetFromWord(value);
                if (const auto* error = std::get_if<std::string>(&preset)) {
                    return UsageError{*error};
                }
                options.preset = std::get<Preset>(preset);
                break;
            }
            case Name::Seed: {
                const auto seed = seedFromWord(value);
                if (const auto* error = std::get_if<std::string>(&seed)) {
                    return UsageError{*error};
                }
                options.seed = std::get<std::uint32_t>(seed);
                break;
            }
            case Name::Threads: {
                // The range is checked on the unsigned value, so the cast to int below cannot
                // overflow: 0 and 1025 are both refused.
                const std::optional<std::uint32_t> threads = numberFromWord(value);
                if (!threads || *threads < 1 || *threads > MaxThreads) {
                    return UsageError{"threads " + shellQuoted(value) +
                                      " is not a number from 1 to " + std::to_string(MaxThreads)};
                }
                options.threads = static_cast<int>(*threads);
                break;
            }
            case Name::Count: {
                const std::optional<std::uint32_t> count = numberFromWord(value);
                if (!count || *count < 1 || *count > MaxCount) {
                    return UsageError{"count " + shellQuoted(value) +
                                      " is not a number from 1 to " + std::to_string(MaxCount)};
                }
                options.count = static_cast<int>(*count);
                counted = true;
                break;
            }
            case Name::Help:
                options.help = true;
                break;
            case Name::Version:
                options.version = true;
                break;
        }
    }

    // The operands are taken once the loop has read every option, as colours may follow options.
    // They are checked before help is looked at, so a bad colour is an error even with --help.
    const auto words = coloursFromWords(reader.operands());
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
    // Colours together with a preset were refused just above, so only one of them can clash with
    // the file here, and the message names that one.
    if (options.coloursFrom && (colorCount != 0 || options.preset)) {
        return UsageError{std::string("give either ") +
                          (colorCount != 0 ? "colours" : "'--preset'") +
                          " or '--colours-from', not both"};
    }
    if (colorCount != 0) {
        // This waits until the loop is over because --tileable may come after the colours, and it
        // changes how many are accepted: four are enough for a tile. Without colours the default
        // seeds stay.
        const auto seeds = seedsFromColours(given, options.tileable);
        if (const auto* error = std::get_if<std::string>(&seeds)) {
            return UsageError{*error};
        }
        options.colors = std::get<SeedColors>(seeds);
    }
    if (options.seed && !options.preset) {
        return UsageError{"option '--seed' needs '--preset'"};
    }
    // Tests the flag rather than the number, so that --count=1 without a preset is refused as
    // well.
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
            // Where no colours were given either, it is the default seeds that were tested.
            return UsageError{"option '--tileable' needs seeds that repeat: " + *problem};
        }
    }
    // No image is written in this case, so an output name without a known ending is no error. The
    // names stay unset and the format stays at its default.
    if (options.printColours) {
        return options;
    }
    // Even --count=1 makes the name a template: "a%%.png" then becomes "a%.png", whereas without
    // --count the name is used as it stands.
    if (counted) {
        auto names = numberedNames(options.output, options.count);
        if (const auto* error = std::get_if<UsageError>(&names)) {
            return *error;
        }
        options.names = std::get<NameTemplate>(std::move(names));
    }
    // An explicit --format wins over the ending, so x.png can hold a BMP. Of numbered names the
    // first speaks for all: the field always puts at least one digit into the name, and neither
    // ending contains a digit, so a match lies wholly after the field.
    format =
        format ? format : formatOfName(options.names ? options.names->name(1) : options.output);
    if (!format) {
        return UsageError{"cannot tell the format of " + shellQuoted(options.output) +
                          ": end it in .bmp or .png, or give '--format'"};
    }
    options.format = *format;
    return options;
}

// Goes by the text alone and does not ask whether the descriptor is open.
std::optional<int> namedDescriptor(std::string_view output) {
    if (output == "-" || output == "/dev/stdout") {
        return 1;
    }
    if (output == "/dev/stderr") {
        return 2;
    }
    for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
        // The whole rest must be digits, because std::from_chars stops at the first other
        // character and would read "/dev/fd/3x" as 3. The bare folder name gives nullopt too, as
        // there is no number to read.
        if (output.starts_with(folder) && allDigits(output.substr(folder.size()))) {
            int fd = -1;
            const std::string_view digits = output.substr(folder.size());
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), fd);
            // A number too large for an int is no descriptor, so the name is treated as one to be
            // opened.
            return error == std::errc() ? std::optional(fd) : std::nullopt;
        }
    }
    return std::nullopt;
}

// The bare spelling has no #, which a shell would take for the start of a comment if the line were
// pasted.
std::string colourArguments(const SeedColors& colors) {
    return seedArguments(colors, ColourSpelling::Bare);
}

// The sizes and limits in this text are written by hand: 200x100 repeats the defaults in Options,
// 1024 is MaxThreads and 100000 is MaxCount, so a change to one needs a change here.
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
