#pragma once

#include "cli/Options.h"
#include "fileio/SafeWrite.h"
#include "formats/ImageWriter.h"
#include "generation/Raster.h"

#include <optional>
#include <string>

namespace tesvel::cli {

// Writes the image in the chosen format to the output file, or to standard output for "-",
// reporting the rows done; encoded on up to `threads` threads. The file is written
// safely: a failure leaves an older file as it was. Returns the system's reason on failure.
std::optional<std::string> writeImage(const Raster& raster, const std::string& output,
                                      Format format, int threads,
                                      const formats::RowsWritten& onRow);

}  // namespace tesvel::cli
