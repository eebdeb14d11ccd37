#include "generation/RowMaker.h"

#include "generation/PackedMeans.h"
#include "generation/Raster.h"
#include "generation/Subdivide.h"
#include "generation/VectorClones.h"

#include <algorithm>

namespace tesvel {

Side::Side(int n)
    : unitDepth(static_cast<std::size_t>(n), 0), level(static_cast<std::size_t>(n), 0) {
    std::vector<Midpoint> midpoints;
    halve(0, n - 1, 1, midpoints);
    std::stable_sort(midpoints.begin(), midpoints.end(),
                     [&](const Midpoint& a, const Midpoint& b) { return depthOf(a) < depthOf(b); });
    for (const Midpoint& m : midpoints) {
        if (m.lo == m.at - 1 && m.hi == m.at + 1) {
            unitDepth[static_cast<std::size_t>(m.at)] = static_cast<std::uint32_t>(depthOf(m));
        } else {
            wide.push_back(m);
        }
    }
}

std::vector<Side::Midpoint>::const_iterator Side::firstWide(std::size_t depth) const {
    return std::partition_point(wide.begin(), wide.end(),
                                [&](const Midpoint& m) { return depthOf(m) < depth; });
}

void Side::halve(int a, int b, std::uint8_t depth, std::vector<Midpoint>& midpoints) {
    if (b - a < 2) {
        return;
    }
    const int m = (a + b) / 2;
    level[static_cast<std::size_t>(m)] = depth;
    midpoints.push_back({m, a, b});
    halve(a, m, static_cast<std::uint8_t>(depth + 1), midpoints);
    halve(m, b, static_cast<std::uint8_t>(depth + 1), midpoints);
}

namespace {

// The scratch row of the calling thread, kept between rows.
std::span<ColorValue> scratchRow(int width) {
    thread_local std::vector<ColorValue> work;
    work.resize(static_cast<std::size_t>(width));
    return work;
}

}  // namespace

// A seed row already holds its pixels of columns at depth 0 and 1; the rest follow from beside
// them.
void RowMaker::makeSeedRow(std::span<ColorValue> row, std::span<const ColorValue, 3> points) const {
    const std::span<ColorValue> work = scratchRow(width_);
    const int right = width_ - 1;
    work[0] = points[0];
    work[static_cast<std::size_t>(right / 2)] = points[1];
    work[static_cast<std::size_t>(right)] = points[2];
    fromBeside(work, row, 1);
}

// The row is put together in the scratch row and written once, by the last pass.
void RowMaker::makeRow(std::span<ColorValue> row, std::span<const ColorValue> up,
                       std::span<const ColorValue> down, std::size_t depth) const {
    const std::span<ColorValue> work = scratchRow(width_);
    // Columns made earlier than this row come from above and below, those made at the same
    // depth from their four corners: in one pass where the corners are the neighbours.
    // The pass writes every column; the loops after it put the others right.
    averageRow(work.data(), up.data(), down.data(), columns_.unitDepth.data(),
               static_cast<std::uint32_t>(depth), work.size());
    for (const Side::Midpoint& m : columns_.wideAt(depth)) {
        work[m.at] = mean4(up[m.lo], up[m.hi], down[m.hi], down[m.lo]);
    }
    fromBeside(work, row, depth);
}

// The columns made later than the row's depth, from the two pixels beside each: first those
// whose parents lie further off, by depth, in place; then, on the way from `work` to `row`,
// those whose parents are their neighbours. No column is a parent of such a neighbour-child,
// so they can wait to the end.
void RowMaker::fromBeside(std::span<ColorValue> work, std::span<ColorValue> row,
                          std::size_t depth) const {
    for (const Side::Midpoint& m : columns_.wideFrom(depth + 1)) {
        work[m.at] = mean2(work[m.lo], work[m.hi]);
    }
    fillBetweenNeighbours(row.data(), work.data(), columns_.unitDepth.data(),
                          static_cast<std::uint32_t>(depth), row.size());
}

// Only the nine points take part in the first step, so a raster of at most 3 x 3 holds them,
// with the same points coinciding on a side of one or two pixels.
std::array<ColorValue, 9> startingPoints(const SeedColors& seeds, int width, int height) {
    Raster raster(std::min(width, 3), std::min(height, 3));
    plantSeeds(raster, seeds);
    const int right = raster.width() - 1;
    const int bottom = raster.height() - 1;
    if (right >= 2 || bottom >= 2) {
        fillMidpoints(raster, {0, 0, right, bottom});
    }
    std::array<ColorValue, 9> points{};
    std::size_t i = 0;
    for (const int y : {0, bottom / 2, bottom}) {
        for (const int x : {0, right / 2, right}) {
            points[i++] = raster.pixel(x, y);
        }
    }
    return points;
}

std::span<const ColorValue, 3> pointsOfRow(const std::array<ColorValue, 9>& points, int y,
                                           int height) {
    const std::size_t first = y == 0 ? 0 : y == height - 1 ? 6 : 3;
    return std::span<const ColorValue, 9>(points).subspan(first).first<3>();
}

bool noMeanCanBeBlack(const std::array<ColorValue, 9>& points) {
    for (std::size_t c = 0; c < ChannelShift.size(); ++c) {
        if (std::all_of(points.begin(), points.end(),
                        [c](ColorValue p) { return channel(p, c) >= 1; })) {
            return true;
        }
    }
    return false;
}

TESVEL_VECTOR_CLONES void averageRow(ColorValue* __restrict row, const ColorValue* __restrict up,
                                     const ColorValue* __restrict down,
                                     const std::uint32_t* __restrict centreDepth,
                                     std::uint32_t depth, std::size_t count) {
    row[0] = mean2(up[0], down[0]);
    for (std::size_t i = 1; i + 1 < count; ++i) {
        const ColorValue vertical = mean2(up[i], down[i]);
        const ColorValue centre = mean4(up[i - 1], up[i + 1], down[i + 1], down[i - 1]);
        row[i] = centreDepth[i] == depth ? centre : vertical;
    }
    row[count - 1] = mean2(up[count - 1], down[count - 1]);
}

TESVEL_VECTOR_CLONES void fillBetweenNeighbours(ColorValue* __restrict row,
                                                const ColorValue* __restrict work,
                                                const std::uint32_t* __restrict childDepth,
                                                std::uint32_t depth, std::size_t count) {
    row[0] = work[0];
    for (std::size_t i = 1; i + 1 < count; ++i) {
        const ColorValue between = mean2(work[i - 1], work[i + 1]);
        row[i] = childDepth[i] > depth ? between : work[i];
    }
    row[count - 1] = work[count - 1];
}

}  // namespace tesvel
