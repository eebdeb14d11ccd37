#pragma once

#include "cli/Options.h"

#include <string>
#include <variant>

namespace tesvel::cli {

// Why the colours of --colours-from cannot be had: one line that names the file.
struct ColoursFromFailure {
    std::string message;
};

// The options as they are without --colours-from (or with --help or --version). With it, the
// file's colours and its -t, and its size where -s was not given; a usage error where a tile
// is asked for with -t and the file's colours do not repeat.
std::variant<Options, UsageError, ColoursFromFailure> takeColoursFrom(Options options);

}  // namespace tesvel::cli
