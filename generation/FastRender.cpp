#include "generation/FastRender.h"

#include "generation/PackedMeans.h"

#include <oneapi/tbb/parallel_invoke.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <utility>
#include <vector>

#include <sched.h>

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

    explicit Side(int n) : level(static_cast<std::size_t>(n), 0) {
        halve(0, n - 1, 1);
        std::stable_sort(
            midpoints.begin(), midpoints.end(),
            [&](const Midpoint& a, const Midpoint& b) { return depthOf(a) < depthOf(b); });
        const std::size_t deepest = midpoints.empty() ? 0 : depthOf(midpoints.back());
        for (std::size_t depth = 0; depth <= deepest + 1; ++depth) {
            firstOfDepth.push_back(static_cast<std::size_t>(
                std::partition_point(midpoints.begin(), midpoints.end(),
                                     [&](const Midpoint& m) { return depthOf(m) < depth; }) -
                midpoints.begin()));
        }
    }

    // The midpoints made at depth `from` or later, shallowest first.
    std::span<const Midpoint> from(std::size_t depth) const {
        const std::size_t first =
            depth < firstOfDepth.size() ? firstOfDepth[depth] : midpoints.size();
        return std::span(midpoints).subspan(first);
    }
    std::span<const Midpoint> at(std::size_t depth) const {
        const std::span<const Midpoint> later = from(depth);
        const std::size_t count = from(depth + 1).data() - later.data();
        return later.first(count);
    }

    std::vector<std::uint8_t> level;
    std::vector<Midpoint> midpoints;        // by depth, shallowest first
    std::vector<std::size_t> firstOfDepth;  // the first midpoint of each depth or deeper

private:
    std::size_t depthOf(const Midpoint& m) const { return level[static_cast<std::size_t>(m.at)]; }

    void halve(int a, int b, std::uint8_t depth) {
        if (b - a < 2) {
            return;
        }
        const int m = (a + b) / 2;
        level[static_cast<std::size_t>(m)] = depth;
        midpoints.push_back({m, a, b});
        halve(a, m, static_cast<std::uint8_t>(depth + 1));
        halve(m, b, static_cast<std::uint8_t>(depth + 1));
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
        for (const Side::Midpoint& m : columns_.from(2)) {
            row[m.at] = mean2(row[m.lo], row[m.hi]);
        }
        check(row);
    }

    // Row y at depth d >= 2, between rows lo and hi.
    void makeRow(int y, int lo, int hi, std::size_t depth) {
        const std::span<ColorValue> row = raster_.row(y);
        const std::span<const ColorValue> up = std::as_const(raster_).row(lo);
        const std::span<const ColorValue> down = std::as_const(raster_).row(hi);
        // Columns made earlier than this row: from above and below. The pass writes every
        // column; the two loops after it put the others right.
        averageRows(row.data(), up.data(), down.data(), row.size());
        for (const Side::Midpoint& m : columns_.at(depth)) {
            row[m.at] = mean4(up[m.lo], up[m.hi], down[m.hi], down[m.lo]);
        }
        for (const Side::Midpoint& m : columns_.from(depth + 1)) {
            row[m.at] = mean2(row[m.lo], row[m.hi]);
        }
        check(row);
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

int availableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) {
        return 1;
    }
    return std::max(1, CPU_COUNT(&set));
}

__attribute__((target_clones("avx2", "default"))) void averageRows(ColorValue* result,
                                                                   const ColorValue* a,
                                                                   const ColorValue* b,
                                                                   std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        result[i] = mean2(a[i], b[i]);
    }
}

RenderPath generateFast(Raster& raster, const SeedColors& seeds, std::int32_t& subdivideCount,
                        int threads) {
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
            return checked ? RenderPath::RowsChecked : RenderPath::Rows;
        }
    }
    // Black takes part: the order of the writes matters, so they go in the order of the steps.
    generate(raster, seeds, subdivideCount, {});
    return seedBlack ? RenderPath::DepthFirst : RenderPath::DepthFirstAfterBlackRow;
}

}  // namespace tesvel
