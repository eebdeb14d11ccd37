#pragma once

#include "formats/ImageWriter.h"
#include "generation/Raster.h"

namespace tesvel::formats {

// The raster's rows as a band source; the raster must outlive it.
BandSource rowsOf(const Raster& raster);

}  // namespace tesvel::formats
