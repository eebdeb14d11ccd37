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

// One pass over a row between the rows up and down, count pixels each: pixel i becomes the
// rounded-down mean of up[i] and down[i], or, where centreDepth[i] equals depth, of the four
// corners up[i - 1], up[i + 1], down[i + 1] and down[i - 1]. centreDepth[0] and
// centreDepth[count - 1] must differ from depth. The widest vectors the processor offers are
// chosen at run time.
void averageRow(ColorValue* row, const ColorValue* up, const ColorValue* down,
                const std::uint32_t* centreDepth, std::uint32_t depth, std::size_t count);

// One pass from work to row, count pixels each: pixel i of row is the rounded-down mean of
// pixels i - 1 and i + 1 of work where childDepth[i] is greater than depth, and pixel i of work
// elsewhere. childDepth[0] and childDepth[count - 1] must not be greater than depth.
void fillBetweenNeighbours(ColorValue* row, const ColorValue* work, const std::uint32_t* childDepth,
                           std::uint32_t depth, std::size_t count);

}  // namespace tesvel
