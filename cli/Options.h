#pragma once

#include "generation/ColorValue.h"
#include "generation/Seeds.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace tesvel::cli {

enum class Preset { Random4, Random9, RandomWP };
enum class Format { Bmp, Png };

struct Options {
    int width = 200;
    int height = 100;
    std::string output = "tesvel.bmp";  // "-" is standard output; any other name byte for byte
    Format format = Format::Bmp;
    std::optional<Preset> preset;
    std::optional<std::uint32_t> seed;
    SeedColors colors{.UL = White, .DR = White};  // the desktop program's starting swatches
    std::optional<int> threads;                   // none: the processors it may run on
    bool help = false;
    bool version = false;
};

// One line that names the bad argument.
struct UsageError {
    std::string message;
};

// Reads the arguments in GNU style: options and colours in any order, "--" ends the options.
// argv[0] is the program; argv is reordered as getopt_long does.
std::variant<Options, UsageError> parseOptions(int argc, char** argv);

std::string usage();

}  // namespace tesvel::cli
