#pragma once

#include "cli/Options.h"
#include "cli/Progress.h"
#include "formats/ImageWriter.h"
#include "generation/Seeds.h"

#include <optional>
#include <string>

namespace tesvel::cli {

// Why an image was not made. A failed write is said with the file's name; any other reason
// is about the image alone.
struct Failure {
    std::string reason;
    bool writing = false;
};

// Makes the image of `seeds` at the options' size into `output`, on `threads` threads, showing
// its stages and rows on `bar` where one is given. Catches what the making throws.
std::optional<Failure> makeImage(const Options& options, const formats::ImageFile& file,
                                 const SeedColors& seeds, const std::string& output, int threads,
                                 ProgressBar* bar);

// How the output is named in a message: "to standard output" for -, else quoted.
std::string target(const std::string& output);

std::string size(const Options& options);

}  // namespace tesvel::cli
