#pragma once

#include "generation/ColorValue.h"
#include "generation/Seeds.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tesvel {

// What the renderers that go row by row share. Without black, the subdivision writes every
// pixel once, from parents fixed by its column's and its row's place in the halving of each
// side: from the two pixels above and below it where its column was made at an earlier halving
// than its row, from the two beside it where later, and from the four corners where at the same
// one. So a row follows from its two parent rows alone, in a few passes.

// The halving of one side [0, n - 1]: each midpoint (a + b) / 2 of an interval [a, b] of three
// or more points, with the depth at which it is made (0 for the two ends) and its two parents.
struct Side {
    struct Midpoint {
        int at;
        int lo;
        int hi;
    };

    explicit Side(int n);

    // The midpoints whose parents are not their two neighbours, made at a depth or later, or at
    // exactly that depth; shallowest first.
    std::span<const Midpoint> wideFrom(std::size_t depth) const {
        return {firstWide(depth), wide.end()};
    }
    std::span<const Midpoint> wideAt(std::size_t depth) const {
        return {firstWide(depth), firstWide(depth + 1)};
    }

    // The depth of each midpoint whose parents are its two neighbours, 0 for every other point.
    std::vector<std::uint32_t> unitDepth;
    std::vector<Midpoint> wide;  // the other midpoints, by depth

private:
    std::vector<std::uint8_t> level;  // the depth of every point

    std::size_t depthOf(const Midpoint& m) const { return level[static_cast<std::size_t>(m.at)]; }

    std::vector<Midpoint>::const_iterator firstWide(std::size_t depth) const;
    void halve(int a, int b, std::uint8_t depth, std::vector<Midpoint>& midpoints);
};

// Makes the rows of one width, each from its parents. Safe to use from several threads at once:
// each thread puts its rows together in a scratch row of its own.
class RowMaker {
public:
    explicit RowMaker(int width) : columns_(width), width_(width) {}

    int width() const noexcept { return width_; }

    // A row at depth 0 or 1, from the three of the starting points that lie on it: those of
    // columns 0, (width - 1) / 2 and width - 1, in that order.
    void makeSeedRow(std::span<ColorValue> row, std::span<const ColorValue, 3> points) const;

    // A row at depth 2 or more, between its parent rows up and down.
    void makeRow(std::span<ColorValue> row, std::span<const ColorValue> up,
                 std::span<const ColorValue> down, std::size_t depth) const;

private:
    void fromBeside(std::span<ColorValue> work, std::span<ColorValue> row, std::size_t depth) const;

    Side columns_;
    int width_;
};

// The nine seed points of a width x height image after the first step of the subdivision, in
// reading order: rows 0, (height - 1) / 2 and height - 1, columns 0, (width - 1) / 2 and
// width - 1. Where two of those coincide on a small side, so do their points.
std::array<ColorValue, 9> startingPoints(const SeedColors& seeds, int width, int height);

// The three starting points on seed row y of an image height rows high (y is 0, (height - 1) / 2
// or height - 1).
std::span<const ColorValue, 3> pointsOfRow(const std::array<ColorValue, 9>& points, int y,
                                           int height);

// True when some channel is at least 1 at all nine points: every mean of such colours is too,
// so no pixel can come out black.
bool noMeanCanBeBlack(const std::array<ColorValue, 9>& points);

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
