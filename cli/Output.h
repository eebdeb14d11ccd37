#pragma once

#include "cli/Options.h"
#include "cli/Png.h"
#include "generation/Raster.h"

#include <optional>
#include <string>

namespace tesvel::cli {

// Writes the image in the chosen format to the output file, or to standard output for "-",
// one row at a time, reporting the rows done. The file is written safely: a failure leaves an
// older file as it was. Returns the system's reason on failure.
std::optional<std::string> writeImage(const Raster& raster, const std::string& output,
                                      Format format, const RowHook& onRow);

}  // namespace tesvel::cli
