#include "generation/FastRender.h"

#include "generation/PackedMeans.h"
#include "generation/VectorClones.h"

#include <oneapi/tbb/parallel_invoke.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <utility>
#include <vector>

namespace tesvel {

namespace {

// The halving of one side [0, n - 1]: each midpoint (a + b) / 2 of an interval [a, b] of three
// or more points, with the depth at which it is made (0 for the two ends) and its two parents.
struct Side {
    struct Midpoint {
        int at;
        int lo;
        int hi;
    };

    explicit Side(int n)
        : unitDepth(static_cast<std::size_t>(n), 0), level(static_cast<std::size_t>(n), 0) {
        std::vector<Midpoint> midpoints;
        halve(0, n - 1, 1, midpoints);
        std::stable_sort(
            midpoints.begin(), midpoints.end(),
            [&](const Midpoint& a, const Midpoint& b) { return depthOf(a) < depthOf(b); });
        for (const Midpoint& m : midpoints) {
            if (m.lo == m.at - 1 && m.hi == m.at + 1) {
                unitDepth[static_cast<std::size_t>(m.at)] = static_cast<std::uint32_t>(depthOf(m));
            } else {
                wide.push_back(m);
            }
        }
    }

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

    std::vector<Midpoint>::const_iterator firstWide(std::size_t depth) const {
        return std::partition_point(wide.begin(), wide.end(),
                                    [&](const Midpoint& m) { return depthOf(m) < depth; });
    }

    void halve(int a, int b, std::uint8_t depth, std::vector<Midpoint>& midpoints) {
        if (b - a < 2) {
            return;
        }
        const int m = (a + b) / 2;
        level[static_cast<std::size_t>(m)] = depth;
        midpoints.push_back({m, a, b});
        halve(a, m, static_cast<std::uint8_t>(depth + 1), midpoints);
        halve(m, b, static_cast<std::uint8_t>(depth + 1), midpoints);
    }
};

// Fills the rows of one raster parents first; stops early once a row holds black.
class RowRenderer {
public:
    RowRenderer(Raster& raster, bool checkBlack)
        : raster_(raster), columns_(raster.width()), checkBlack_(checkBlack) {}

    // The rows that hold seeds (depth 0 and 1) come first, then the halving of the rows.
    void run(bool parallel) {
        parallel_ = parallel;
        const int bottom = raster_.height() - 1;
        for (const int y : {0, bottom, bottom / 2}) {
            finishSeedRow(y);
        }
        between(0, bottom / 2, 2);
        between(bottom / 2, bottom, 2);
    }

    bool sawBlack() const { return sawBlack_.load(std::memory_order_relaxed); }

private:
    // A row at depth 0 or 1 already holds its pixels of columns at depth 0 and 1; the rest
    // follow from beside them.
    void finishSeedRow(int y) {
        const std::span<ColorValue> row = raster_.row(y);
        std::vector<ColorValue> work(row.begin(), row.end());
        fromBeside(work, row, 1);
        check(row);
    }

    // Row y at depth d >= 2, between rows lo and hi. It is put together in a scratch row and
    // written once, by the last pass.
    void makeRow(int y, int lo, int hi, std::size_t depth) {
        const std::span<const ColorValue> up = std::as_const(raster_).row(lo);
        const std::span<const ColorValue> down = std::as_const(raster_).row(hi);
        thread_local std::vector<ColorValue> work;
        work.resize(up.size());
        // Columns made earlier than this row come from above and below, those made at the same
        // depth from their four corners: in one pass where the corners are the neighbours.
        // The pass writes every column; the loops after it put the others right.
        averageRow(work.data(), up.data(), down.data(), columns_.unitDepth.data(),
                   static_cast<std::uint32_t>(depth), work.size());
        for (const Side::Midpoint& m : columns_.wideAt(depth)) {
            work[m.at] = mean4(up[m.lo], up[m.hi], down[m.hi], down[m.lo]);
        }
        fromBeside(work, raster_.row(y), depth);
        check(raster_.row(y));
    }

    // The columns made later than the row's depth, from the two pixels beside each: first
    // those whose parents lie further off, by depth, in place; then, on the way from `work` to
    // `row`, those whose parents are their neighbours. No column is a parent of such a
    // neighbour-child, so they can wait to the end.
    void fromBeside(std::span<ColorValue> work, std::span<ColorValue> row, std::size_t depth) {
        for (const Side::Midpoint& m : columns_.wideFrom(depth + 1)) {
            work[m.at] = mean2(work[m.lo], work[m.hi]);
        }
        fillBetweenNeighbours(row.data(), work.data(), columns_.unitDepth.data(),
                              static_cast<std::uint32_t>(depth), row.size());
    }

    void between(int a, int b, std::size_t depth) {
        if (b - a < 2 || sawBlack()) {
            return;
        }
        const int m = (a + b) / 2;
        makeRow(m, a, b, depth);
        // Each half needs only its own two edge rows, so the halves go on side by side.
        constexpr long parallelPixels = 1 << 16;
        if (parallel_ && static_cast<long>(b - a) * raster_.width() >= parallelPixels) {
            oneapi::tbb::parallel_invoke([&] { between(a, m, depth + 1); },
                                         [&] { between(m, b, depth + 1); });
        } else {
            between(a, m, depth + 1);
            between(m, b, depth + 1);
        }
    }

    void check(std::span<const ColorValue> row) {
        if (checkBlack_ && std::find(row.begin(), row.end(), Black) != row.end()) {
            sawBlack_.store(true, std::memory_order_relaxed);
        }
    }

    Raster& raster_;
    Side columns_;
    bool checkBlack_;
    bool parallel_ = false;
    std::atomic<bool> sawBlack_{false};
};

// The seeds and the first step of the subdivision, which may fill black seed points.
std::array<ColorValue, 9> plantAndStart(Raster& raster, const SeedColors& seeds) {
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

// True when some channel is at least 1 at all nine points: every mean of such colours is too,
// so no pixel can come out black.
bool noMeanCanBeBlack(const std::array<ColorValue, 9>& points) {
    for (std::size_t c = 0; c < ChannelShift.size(); ++c) {
        if (std::all_of(points.begin(), points.end(),
                        [c](ColorValue p) { return channel(p, c) >= 1; })) {
            return true;
        }
    }
    return false;
}

}  // namespace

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

RenderPath generateFast(Raster& raster, const SeedColors& seeds, std::int32_t& subdivideCount,
                        int threads, const ProgressHook& onProgress) {
    const std::array<ColorValue, 9> points = plantAndStart(raster, seeds);
    const bool seedBlack = std::find(points.begin(), points.end(), Black) != points.end();
    if (!seedBlack) {
        const bool checked = !noMeanCanBeBlack(points);
        RowRenderer rows(raster, checked);
        constexpr long smallPixels = 1 << 20;
        const bool parallel =
            threads > 1 && static_cast<long>(raster.width()) * raster.height() >= smallPixels;
        if (parallel) {
            oneapi::tbb::task_arena(threads).execute([&] { rows.run(true); });
        } else {
            rows.run(false);
        }
        if (!rows.sawBlack()) {
            const auto steps =
                static_cast<std::uint32_t>(subdivideSteps(raster.width(), raster.height()));
            subdivideCount =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(subdivideCount) + steps);
            if (onProgress) {
                onProgress(subdivideCount);
            }
            return checked ? RenderPath::RowsChecked : RenderPath::Rows;
        }
    }
    // Black takes part: the order of the writes matters, so they go in the order of the steps.
    generate(raster, seeds, subdivideCount, onProgress);
    return seedBlack ? RenderPath::DepthFirst : RenderPath::DepthFirstAfterBlackRow;
}

}  // namespace tesvel
