/*
 * Fills a raster in place by splitting rectangles at their midpoints and averaging edge ends or
 * corners. generate blackens the raster, plants the seeds and calls Subdivide, whose Subdivider
 * fills the midpoints of a rectangle before entering its quadrants. Black stands for a pixel not
 * yet filled, so steps that share a border leave each other's colours alone. Steps can also be
 * counted without a raster, from sizes alone.
 */
#include "generation/Subdivide.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

namespace tesvel {

namespace {

constexpr bool splits(int x1, int y1, int x2, int y2) { return x2 - x1 >= 2 || y2 - y1 >= 2; }

void FillMidpoint(Raster& raster, int xa, int ya, int xm, int ym, int xb, int yb) {
    // An average that is itself black leaves the pixel open, so a later rectangle sharing this
    // edge fills it again.
    if (raster.pixel(xm, ym) != Black) {
        return;
    }
    const std::array ends{raster.pixel(xa, ya), raster.pixel(xb, yb)};
    raster.setPixel(xm, ym, AverageColor(ends, 2));
}

// Carries the raster, the counter and the hook through the recursion so that each level
// holds only its own coordinates.
class Subdivider {
public:
    Subdivider(Raster& raster, std::int32_t& count, const ProgressHook& onProgress)
        : raster_(raster), count_(count), onProgress_(onProgress) {}

    int run(Rect r) {
        if (splits(r.x1, r.y1, r.x2, r.y2)) {
            step(r.x1, r.y1, r.x2, r.y2, 1);
        }
        return deepest_;
    }

private:
    void step(int x1, int y1, int x2, int y2, int depth) {
        deepest_ = std::max(deepest_, depth);
        const int mx = (x1 + x2) / 2;
        const int my = (y1 + y2) / 2;
        fillMidpoints(raster_, {x1, y1, x2, y2});

        // The quadrants take their corners from the points just filled, so they cannot go first.
        visit(x1, y1, mx, my, depth + 1);
        visit(mx, y1, x2, my, depth + 1);
        visit(mx, my, x2, y2, depth + 1);
        visit(x1, my, mx, y2, depth + 1);

        // Unsigned arithmetic: a counter carried over billions of steps wraps instead of
        // overflowing.
        count_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(count_) + 1U);
        // Tests the carried total, not the steps of this run: a count handed in as 999 reports
        // after the first completed step.
        if (count_ % ProgressInterval == 0 && onProgress_) {
            onProgress_(count_);
        }
    }

    void visit(int x1, int y1, int x2, int y2, int depth) {
        if (splits(x1, y1, x2, y2)) {
            step(x1, y1, x2, y2, depth);
        }
    }

    Raster& raster_;
    std::int32_t& count_;
    const ProgressHook& onProgress_;
    int deepest_ = 0;
};

// A rectangle's quadrants depend only on its span, so steps can be counted per shape.
std::int64_t stepsOfShape(int width, int height,
                          std::map<std::pair<int, int>, std::int64_t>& known) {
    if (!splits(0, 0, width - 1, height - 1)) {
        return 0;
    }
    if (const auto it = known.find({width, height}); it != known.end()) {
        return it->second;
    }
    // The halves share their middle row or column, so width 4 gives 2 and 3. A 4 x 3 shape takes 3
    // steps: its own and one for each of its two 3 x 2 quadrants.
    const int left = (width - 1) / 2 + 1;
    const int right = width - left + 1;
    const int top = (height - 1) / 2 + 1;
    const int bottom = height - top + 1;
    const std::int64_t steps =
        1 + stepsOfShape(left, top, known) + stepsOfShape(right, top, known) +
        stepsOfShape(right, bottom, known) + stepsOfShape(left, bottom, known);
    known.emplace(std::pair{width, height}, steps);
    return steps;
}

}  // namespace

void fillMidpoints(Raster& raster, Rect r) {
    const int mx = (r.x1 + r.x2) / 2;
    const int my = (r.y1 + r.y2) / 2;
    FillMidpoint(raster, r.x1, r.y1, mx, r.y1, r.x2, r.y1);
    FillMidpoint(raster, r.x2, r.y1, r.x2, my, r.x2, r.y2);
    FillMidpoint(raster, r.x1, r.y2, mx, r.y2, r.x2, r.y2);
    FillMidpoint(raster, r.x1, r.y1, r.x1, my, r.x1, r.y2);
    // Averages the corners, not the midpoints just filled. With x1 0 and x2 1, mx is 0 and the
    // centre is the left midpoint, which keeps its colour unless black.
    if (raster.pixel(mx, my) == Black) {
        const std::array corners{raster.pixel(r.x1, r.y1), raster.pixel(r.x2, r.y1),
                                 raster.pixel(r.x2, r.y2), raster.pixel(r.x1, r.y2)};
        raster.setPixel(mx, my, AverageColor(corners, 4));
    }
}

int Subdivide(Raster& raster, Rect rect, std::int32_t& subdivideCount,
              const ProgressHook& onProgress) {
    return Subdivider(raster, subdivideCount, onProgress).run(rect);
}

std::int64_t subdivideSteps(int width, int height) {
    std::map<std::pair<int, int>, std::int64_t> known;
    return stepsOfShape(width, height, known);
}

void generate(Raster& raster, const SeedColors& seeds, std::int32_t& subdivideCount,
              const ProgressHook& onProgress) {
    // Colours left from an earlier image would pass for filled pixels and survive, so black comes
    // first and the seeds after it.
    raster.fillBlack();
    plantSeeds(raster, seeds);
    Subdivide(raster, {0, 0, raster.width() - 1, raster.height() - 1}, subdivideCount, onProgress);
}

}  // namespace tesvel
