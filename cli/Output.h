#pragma once

#include "Options.h"
#include "Raster.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tesvel::cli {

// The bytes of the image file in the chosen format.
std::vector<std::uint8_t> encode(const Raster& raster, Format format);

// Writes the bytes to the file, beside it first and in place only when complete, or to standard
// output for "-". Returns the system's reason on failure, an empty string on success.
QString writeOutput(const std::string& output, const std::vector<std::uint8_t>& bytes);

}  // namespace tesvel::cli
