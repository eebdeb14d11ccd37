#pragma once

#include "generation/Subdivide.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace tesvel::cli {

enum class Preset { Random4, Random9, RandomWP };
enum class Format { Bmp, Png };

struct Options {
    int width = 200;
    int height = 100;
    std::string output = "tesvel.bmp";  // "-" is standard output
    Format format = Format::Bmp;
    std::optional<Preset> preset;
    std::optional<std::uint32_t> seed;
    SeedColors colors{.UL = White, .DR = White};  // the desktop program's starting swatches
    bool help = false;
    bool version = false;
};

// One line that names the bad argument.
struct UsageError {
    std::string message;
};

std::variant<Options, UsageError> parseOptions(std::span<const std::string_view> arguments);

// "#RRGGBB" or "RRGGBB", any case.
std::optional<ColorValue> parseColor(std::string_view text);

std::string usage();

}  // namespace tesvel::cli
