#pragma once

#include "generation/ColorValue.h"
#include "generation/Raster.h"
#include "generation/Seeds.h"

#include <cstdint>
#include <functional>

namespace tesvel {

// A rectangle of a raster; both corners belong to it.
struct Rect {
    int x1;
    int y1;
    int x2;
    int y2;
};

// The progress hook runs after every ProgressInterval-th completed step, with the step count.
inline constexpr std::int32_t ProgressInterval = 1000;
using ProgressHook = std::function<void(std::int32_t subdivideCount)>;

// Fills the rectangle by recursive midpoint subdivision. A step splits a rectangle that spans
// three or more pixels in either direction: it fills the midpoints of the top, right, bottom
// and left edges from each edge's end points, then the centre from the four corners, each only
// while that pixel is black, then recurses into the top-left, top-right, bottom-right and
// bottom-left quadrants, which share their border row and column.
//
// subdivideCount counts completed steps and is never reset here; the caller owns it and may
// carry it across generations. It wraps instead of overflowing. The hook may be empty.
// Returns how deep the splitting went: 1 for the first step, 0 if nothing was split.
int Subdivide(Raster& raster, Rect rect, std::int32_t& subdivideCount,
              const ProgressHook& onProgress);

// One step without its quadrants: the midpoints of the top, right, bottom and left edges from
// each edge's end points, then the centre from the four corners, each only while black.
void fillMidpoints(Raster& raster, Rect rect);

// The number of steps Subdivide takes on a whole width x height raster, worked out from the
// rectangle shapes alone (14,549 for 200 x 100).
std::int64_t subdivideSteps(int width, int height);

// One whole generation: black fill, the seeds, Subdivide over the whole raster.
void generate(Raster& raster, const SeedColors& seeds, std::int32_t& subdivideCount,
              const ProgressHook& onProgress);

}  // namespace tesvel
