#pragma once

#include "generation/Raster.h"
#include "generation/Subdivide.h"

#include <cstdint>

namespace tesvel {

// The raster of generate(), byte for byte, for callers that need no partial pictures.
//
// Without black, the subdivision writes every pixel once, from parents fixed by its column's and
// its row's place in the halving of each side: from the two pixels above and below it where its
// column was made at an earlier halving than its row, from the two beside it where later, and
// from the four corners where at the same one. So the rows are made parents first, each in a
// few passes, on up to `threads` threads (one for small rasters). Where a black seed or a black
// mean makes the order of the writes matter, it renders depth-first instead.
//
// Writes every pixel, so the raster needs no black fill first. Adds subdivideSteps(width,
// height) to subdivideCount, wrapping, as generate() does. The hook sees the steps of the
// depth-first way only, and otherwise the final count once.
//
// Returns the way it took.
enum class RenderPath {
    Rows,                     // some channel is at least 1 at all nine points: nothing is black
    RowsChecked,              // each row was checked for black and none held any
    DepthFirst,               // one of the nine points was black after the first step
    DepthFirstAfterBlackRow,  // a row came out black, so the rows were made again depth-first
};
RenderPath generateFast(Raster& raster, const SeedColors& seeds, std::int32_t& subdivideCount,
                        int threads, const ProgressHook& onProgress);

}  // namespace tesvel
