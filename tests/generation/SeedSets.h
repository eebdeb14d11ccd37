#pragma once

#include "generation/Raster.h"
#include "generation/Seeds.h"

#include <random>

namespace tesvel {

// Kinds of seed sets: bright ones never average to black; dark ones do, and black seeds and
// black corners make the order of the writes matter.
enum class Kind { Bright, Dark, UnitsAndBlack, BlackCorners };

SeedColors randomSeeds(Kind kind, std::mt19937& engine);

// The raster of generate() for these seeds.
Raster depthFirst(const SeedColors& seeds, int width, int height);

}  // namespace tesvel
