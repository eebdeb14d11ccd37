#pragma once

#include "cli/NameTemplate.h"
#include "formats/ImageWriter.h"
#include "generation/ColorValue.h"
#include "generation/Presets.h"
#include "generation/Seeds.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tesvel::cli {

using formats::Compression;
using formats::Format;
using tesvel::Preset;

struct Options {
    int width = 200;
    int height = 100;
    std::string output = "tesvel.bmp";  // "-" is standard output; any other name byte for byte
    Format format = Format::Bmp;
    Compression compression = Compression::Fast;
    std::optional<Preset> preset;
    std::optional<std::uint32_t> seed;
    SeedColors colors{.UL = White, .DR = White};  // the desktop program's starting swatches
    std::optional<int> threads;                   // none: the processors it may run on
    // With --count: the images to make, from the seeds that follow the first, and the names
    // they go to. Without it, one image to `output`.
    int count = 1;
    std::optional<NameTemplate> names;
    bool tileable = false;
    bool printColours = false;
    // --colours-from: the PNG whose recipe gives the colours, its tile and, unless -s is given,
    // its size; read by takeColoursFrom, not by the parser.
    std::optional<std::string> coloursFrom;
    bool sizeGiven = false;
    // The first colour argument that is pure black, as given; black counts as not yet painted.
    std::optional<std::string> blackGiven;
    bool help = false;
    bool version = false;
    friend bool operator==(const Options&, const Options&) = default;
};

// One line that names the bad argument.
struct UsageError {
    std::string message;
};

// More threads than this help nothing on any machine the program runs on.
inline constexpr int MaxThreads = 1024;

inline constexpr int MaxCount = 100'000;

// Reads the arguments in GNU style: options and colours in any order, "--" ends the options.
// argv[0] is the program; argv is left as it is, and nothing global is read or written.
std::variant<Options, UsageError> parseOptions(int argc, char** argv);

// The descriptor an output name stands for, written to as it is: 1 for "-" and /dev/stdout,
// 2 for /dev/stderr, N for /dev/fd/N; nullopt for a name to be opened.
std::optional<int> namedDescriptor(std::string_view output);

// The nine colours as the arguments that render them: rrggbb nine times, in reading order,
// ready for $(...).
std::string colourArguments(const SeedColors& colors);

std::string usage();

}  // namespace tesvel::cli
