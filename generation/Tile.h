#pragma once

#include "generation/ColorValue.h"
#include "generation/ImageSource.h"
#include "generation/Raster.h"
#include "generation/Seeds.h"
#include "generation/StreamRender.h"

#include <functional>
#include <optional>
#include <span>
#include <stop_token>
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
// its first. True for repeating seeds at sides of at least 2 where no edge pixel comes out
// black, which seeds without black do not ensure: dark ones can average to black. The edge rows
// and columns are made from the edges' own seeds alone while none of their pixels is black, so
// that is what is checked, in time linear in the sides. False for seeds that do not repeat, a
// side below 2 (where the seeds' points fall on one another) or black on an edge; the edges may
// then still meet by chance, as they do for all-black seeds. Also false past TileSource::MaxSide,
// where no tile is made.
bool tileEdgesMeet(const SeedColors& seeds, int width, int height);

// The rows of a width x height tile: the top-left width x height of the exact
// (width + 1) x (height + 1) image of the seeds, served like ImageSource (same exceptions). Any
// seeds are taken; only repeating ones make a tile that repeats.
class TileSource {
public:
    // Each side is 1 to MaxSide. Where black appears the image one pixel larger each way is held
    // whole, and then it is at most Raster::MaxPixels (NeedsRaster otherwise).
    static constexpr int MaxSide = RowStreamer::MaxSide - 1;

    // Throws std::invalid_argument for sides outside 1..MaxSide, ImageSource::NeedsRaster,
    // ImageSource::Stopped, std::bad_alloc, and whatever onPrepare and onStage throw.
    TileSource(int width, int height, const SeedColors& seeds, int threads,
               std::stop_token stop = {}, const std::function<void(double)>& onPrepare = {},
               const std::function<void(ImageSource::Stage)>& onStage = {});

    // As ImageSource::mayHoldRaster, for the image one pixel larger each way.
    static bool mayHoldRaster(int width, int height, const SeedColors& seeds) {
        return ImageSource::mayHoldRaster(width + 1, height + 1, seeds);
    }

    int width() const noexcept { return image_.width() - 1; }
    int height() const noexcept { return image_.height() - 1; }
    bool streams() const noexcept { return image_.streams(); }  // false: from a whole raster

    // Rows [first, first + count), top-down, into out (at least count * width pixels). Safe to
    // call from several threads at once; each call holds count * (width + 1) pixels of its own
    // while it runs. Throws std::invalid_argument for rows outside the tile or too small an out.
    void rows(int first, int count, std::span<ColorValue> out) const;

private:
    ImageSource image_;
};

}  // namespace tesvel
