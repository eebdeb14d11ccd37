#pragma once

#include "cli/Options.h"
#include "generation/Raster.h"

#include <QString>

namespace tesvel::cli {

// Writes the image in the chosen format to the output file, beside it first and in place only
// when complete, or to standard output for "-". A BMP goes out row by row, so a large image
// is never held twice. Returns the system's reason on failure, an empty string on success.
QString writeImage(const Raster& raster, const std::string& output, Format format);

}  // namespace tesvel::cli
