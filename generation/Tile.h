#pragma once

#include "generation/ColorValue.h"
#include "generation/Seeds.h"

#include <optional>
#include <string>

namespace tesvel {

// Seeds that repeat across a tile's edges: all four corners are UL, DC is UC, CR is CL.
bool seedsRepeat(const SeedColors& seeds);

// The nine repeating seeds from the four that matter: top left, top centre, centre left, centre.
SeedColors tileSeeds(ColorValue topLeft, ColorValue topCentre, ColorValue centreLeft,
                     ColorValue centre);

// For seeds that do not repeat: one phrase naming which colours must match, only those that do
// not, e.g. "the bottom centre must be the top centre"; nullopt when they repeat.
std::optional<std::string> repeatProblem(const SeedColors& seeds);

// Whether a width x height tile of these seeds is sure to meet itself exactly at its edges, that
// is, the last row of the (width + 1) x (height + 1) image equals its first and the last column
// its first. True for repeating seeds without black at sides of at least 2. The edge rows and
// columns are made from the edges' own seeds alone while none of their pixels comes out black,
// so that is what is checked, in time linear in the sides. False for seeds that do not repeat, a
// side below 2 (where the seeds' points fall on one another) or black on an edge; the edges may
// then still meet by chance, as they do for all-black seeds.
bool tileEdgesMeet(const SeedColors& seeds, int width, int height);

}  // namespace tesvel
