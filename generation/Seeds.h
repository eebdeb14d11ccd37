#pragma once

#include "generation/ColorValue.h"
#include "generation/Raster.h"

#include <string>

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

// How tesvel-render's colour arguments are written.
enum class ColourSpelling {
    Bare,        // rrggbb: nothing to quote, so it survives a $(...) substitution whole
    QuotedHash,  // '#rrggbb': for a command line to be pasted, where # would begin a comment
};

// The arguments that render the seeds: their colours in reading order, one space apart.
std::string seedArguments(const SeedColors& seeds, ColourSpelling spelling);

}  // namespace tesvel
