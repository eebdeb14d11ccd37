#include "reference/FastRender.h"

#include "generation/RowMaker.h"

#include <oneapi/tbb/parallel_invoke.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <utility>

namespace tesvel {

namespace {

// Fills the rows of one raster parents first; stops early once a row holds black.
class RowRenderer {
public:
    RowRenderer(Raster& raster, const std::array<ColorValue, 9>& points, bool checkBlack)
        : raster_(raster), rows_(raster.width()), points_(points), checkBlack_(checkBlack) {}

    // The rows that hold seeds (depth 0 and 1) come first, then the halving of the rows.
    void run(bool parallel) {
        parallel_ = parallel;
        const int bottom = raster_.height() - 1;
        for (const int y : {0, bottom, bottom / 2}) {
            rows_.makeSeedRow(raster_.row(y), pointsOfRow(points_, y, raster_.height()));
            check(raster_.row(y));
        }
        between(0, bottom / 2, 2);
        between(bottom / 2, bottom, 2);
    }

    bool sawBlack() const { return sawBlack_.load(std::memory_order_relaxed); }

private:
    void between(int a, int b, std::size_t depth) {
        if (b - a < 2 || sawBlack()) {
            return;
        }
        const int m = (a + b) / 2;
        rows_.makeRow(raster_.row(m), std::as_const(raster_).row(a), std::as_const(raster_).row(b),
                      depth);
        check(raster_.row(m));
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
    RowMaker rows_;
    const std::array<ColorValue, 9>& points_;
    bool checkBlack_;
    bool parallel_ = false;
    std::atomic<bool> sawBlack_{false};  // set by any worker, read by all
};

}  // namespace

RenderPath generateFast(Raster& raster, const SeedColors& seeds, std::int32_t& subdivideCount,
                        int threads, const ProgressHook& onProgress) {
    const std::array<ColorValue, 9> points = startingPoints(seeds, raster.width(), raster.height());
    const bool seedBlack = std::find(points.begin(), points.end(), Black) != points.end();
    if (!seedBlack) {
        const bool checked = !noMeanCanBeBlack(points);
        RowRenderer rows(raster, points, checked);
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
