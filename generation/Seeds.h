#pragma once

#include "generation/ColorValue.h"
#include "generation/Raster.h"

namespace tesvel {

// The nine seed colours, named after the swatch that holds each: U upper, C centre, D down,
// then L left, C centre, R right. Declared in reading order.
struct SeedColors {
    ColorValue UL = Black;
    ColorValue UC = Black;
    ColorValue UR = Black;
    ColorValue CL = Black;
    ColorValue CC = Black;
    ColorValue CR = Black;
    ColorValue DL = Black;
    ColorValue DC = Black;
    ColorValue DR = Black;

    friend bool operator==(const SeedColors&, const SeedColors&) = default;
};

// Writes the seeds at the corners, edge midpoints and centre of the whole raster, in the order
// corners UL, DL, DR, UR, then CC, UC, DC, CL, CR.
void plantSeeds(Raster& raster, const SeedColors& seeds);

}  // namespace tesvel
