#pragma once

#include "fileio/SafeWrite.h"
#include "generation/Raster.h"

#include <functional>

namespace tesvel::formats {

// Called after each row is handed on, with the number of rows done.
using RowHook = std::function<void(int rows)>;

// An 8-bit RGB PNG of the raster, encoded and handed to the sink one row at a time, so that
// only a few rows are ever held beside the raster. False if the sink stopped it; throws
// std::bad_alloc when the encoder runs out of memory and std::runtime_error when it fails
// otherwise.
bool writePng(const Raster& raster, const fileio::PieceWriter& sink, const RowHook& onRow);

}  // namespace tesvel::formats
