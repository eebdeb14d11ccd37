#pragma once

#include "generation/ColorValue.h"
#include "generation/Seeds.h"

#include <chrono>
#include <random>

namespace tesvel {

using RandomEngine = std::mt19937;

// A seed that differs for start-up times a microsecond apart.
RandomEngine::result_type seedFromTime(std::chrono::system_clock::time_point now);

// Blue, green and red drawn in that order, each uniform in 0 to 254: a random colour is never
// pure white, and bits 24-31 are zero.
ColorValue RandomColor(RandomEngine& engine);

// The three patterns, drawn in the swatch order UL, UR, DL, DR, UC, DC, CL, CR, CC.
// Random4: four random corners, black elsewhere (12 draws).
// Random9: nine random swatches (27 draws).
// RandomWP: one colour for the corners, one for the upper and lower midpoints, one for the left
// and right midpoints, one for the centre (12 draws).
SeedColors Random4(RandomEngine& engine);
SeedColors Random9(RandomEngine& engine);
SeedColors RandomWP(RandomEngine& engine);

enum class Preset { Random4, Random9, RandomWP };

// The preset's pattern, drawn from the engine.
SeedColors presetColors(Preset preset, RandomEngine& engine);

}  // namespace tesvel
