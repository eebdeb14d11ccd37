#include "generation/StreamRender.h"

#include "generation/ThreadBand.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <string>

namespace tesvel {

namespace {

// Runs in the initializer of width_, the first member, so a bad size throws before the other
// members are built.
int checkedWidth(int width, int height) {
    if (!RowStreamer::isValidSize(width, height)) {
        throw std::invalid_argument("image size " + std::to_string(width) + "x" +
                                    std::to_string(height) + " is outside 1x1 to " +
                                    std::to_string(RowStreamer::MaxSide) + "x" +
                                    std::to_string(RowStreamer::MaxSide));
    }
    return width;
}

// Visits each row of the halving of [0, bottom] once, parents first, with its depth: the seed
// rows 0, bottom and bottom / 2, then the midpoints of the intervals, depth first.
template <typename Visit>
void halveRows(int a, int b, std::size_t depth, const Visit& visit) {
    if (b - a < 2) {
        return;
    }
    const int m = (a + b) / 2;
    visit(m, depth);
    halveRows(a, m, depth + 1, visit);
    halveRows(m, b, depth + 1, visit);
}

// Seed rows that coincide are visited once: height 2 gives rows 0 and 1 only, as bottom / 2 is 0
// again. Height 9 gives 0 and 8 at depth 0, 4 at depth 1, then 2, 1, 3, 6, 5, 7, with 2 and 6 at
// depth 2 and the rest at 3.
template <typename Visit>
void everyRow(int height, const Visit& visit) {
    const int bottom = height - 1;
    visit(0, std::size_t{0});
    if (bottom > 0) {
        visit(bottom, std::size_t{0});
    }
    if (bottom >= 2) {
        visit(bottom / 2, std::size_t{1});
    }
    halveRows(0, bottom / 2, 2, visit);
    halveRows(bottom / 2, bottom, 2, visit);
}

// The calling thread's scratch rows, kept from band to band. Allocated for each band, they grew
// and shrank the thread's heap again and again, and every change to the process's map waits for
// the page faults of all its threads in flight: measured at 8192x8192 to /dev/null on 15
// threads, this took its mprotect calls from 68 to 41 and the median from 17.0 to 15.9 ms.
std::span<ColorValue> scratchRows(std::size_t pixels) {
    return threadBuffer<struct ScratchRows>(pixels);
}

}  // namespace

// The rows asked for, and the scratch rows of the depths past the kept ones.
struct RowStreamer::Band {
    int first;
    int last;
    std::span<ColorValue> out;
    std::span<ColorValue> scratch;

    bool holds(int y) const { return y >= first && y <= last; }
    // Whether some row strictly between a and b is in the band.
    bool reachesInto(int a, int b) const { return a < last && b > first; }
};

RowStreamer::RowStreamer(int width, int height, const SeedColors& seeds, std::size_t keptBytes)
    : width_(checkedWidth(width, height)),
      height_(height),
      rows_(width),
      points_(startingPoints(seeds, width, height)),
      keptSlot_(static_cast<std::size_t>(height), -1) {
    std::vector<std::size_t> rowsAt;
    everyRow(height, [&](int, std::size_t depth) {
        rowsAt.resize(std::max(rowsAt.size(), depth + 1));
        ++rowsAt[depth];
    });
    deepest_ = rowsAt.size() - 1;
    // The seed rows are always kept; then each depth whose rows still fit and are no more than
    // the bands of the image. Such a row is the parent of rows a band's height or more away, so
    // several bands need it. A deeper row is needed by its own band and at most one neighbour,
    // which make it again for less than keeping it costs: measured at 1920x1080 on 8 threads,
    // with every row kept (and copied into its band) the process faulted in 2120 pages and took
    // 74 ms of processor time, with these 1590 and 53 ms.
    const auto bands = static_cast<std::size_t>((height - 1) / machine::bandRows(width) + 1);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * sizeof(ColorValue);
    keptDepth_ = std::min<std::size_t>(1, deepest_);
    std::size_t keptRows = std::accumulate(
        rowsAt.begin(), rowsAt.begin() + static_cast<std::ptrdiff_t>(keptDepth_) + 1,
        std::size_t{0});
    while (keptDepth_ < deepest_ && rowsAt[keptDepth_ + 1] <= bands &&
           (keptRows + rowsAt[keptDepth_ + 1]) * rowBytes <= keptBytes) {
        ++keptDepth_;
        keptRows += rowsAt[keptDepth_];
    }
    std::int32_t slots = 0;
    everyRow(height, [&](int y, std::size_t depth) {
        std::int32_t& slot = keptSlot_[static_cast<std::size_t>(y)];
        if (depth <= keptDepth_ && slot < 0) {
            slot = slots++;
        }
    });
    kept_ = machine::makeLargeBlock<ColorValue>(static_cast<std::size_t>(slots) *
                                                static_cast<std::size_t>(width));
    made_ = std::make_unique<std::once_flag[]>(static_cast<std::size_t>(slots));
}

// Only for rows that have a slot: the -1 of a deeper row would give an address before the block.
ColorValue* RowStreamer::keptPixels(int y) const {
    return kept_.get() + static_cast<std::size_t>(keptSlot_[static_cast<std::size_t>(y)]) *
                             static_cast<std::size_t>(width_);
}

const ColorValue* RowStreamer::seedRow(int y) const {
    ColorValue* row = keptPixels(y);
    // A thread that arrives while another is making the row waits here, then reads the finished
    // pixels. If making it throws, the flag stays unset and a later call tries again.
    std::call_once(made_[static_cast<std::size_t>(keptSlot_[static_cast<std::size_t>(y)])], [&] {
        rows_.makeSeedRow({row, static_cast<std::size_t>(width_)},
                          pointsOfRow(points_, y, height_));
    });
    return row;
}

// Only the call that makes the row reads up and down. The halving gives row y the same two parents
// in every band, so it does not matter which call comes first.
const ColorValue* RowStreamer::keptRow(int y, const ColorValue* up, const ColorValue* down,
                                       std::size_t depth) const {
    ColorValue* row = keptPixels(y);
    const auto width = static_cast<std::size_t>(width_);
    std::call_once(made_[static_cast<std::size_t>(keptSlot_[static_cast<std::size_t>(y)])], [&] {
        rows_.makeRow({row, width}, {up, width}, {down, width}, depth);
    });
    return row;
}

void RowStreamer::renderRows(int first, int count, std::span<ColorValue> out) const {
    checkBand(first, count, width_, height_, out.size());
    const auto width = static_cast<std::size_t>(width_);
    if (count == 0) {
        return;
    }
    const std::size_t depths = deepest_ - keptDepth_;  // a scratch row for each past the kept ones
    const Band band{first, first + count - 1, out, scratchRows(depths * width)};
    const int bottom = height_ - 1;
    const ColorValue* top = seedRow(0);
    const ColorValue* end = seedRow(bottom);
    const ColorValue* centre = seedRow(bottom / 2);
    for (const int y : {0, bottom, bottom / 2}) {
        if (band.holds(y)) {
            std::copy_n(keptPixels(y), width,
                        out.begin() + static_cast<std::ptrdiff_t>(y - first) * width_);
        }
    }
    descend(band, 0, bottom / 2, 2, top, centre);
    descend(band, bottom / 2, bottom, 2, centre, end);
}

void RowStreamer::descend(const Band& band, int a, int b, std::size_t depth, const ColorValue* up,
                          const ColorValue* down) const {
    if (b - a < 2 || !band.reachesInto(a, b)) {
        return;
    }
    const int m = (a + b) / 2;
    const auto width = static_cast<std::size_t>(width_);
    const std::span<ColorValue> own =
        band.holds(m) ? band.out.subspan(static_cast<std::size_t>(m - band.first) * width, width)
                      : std::span<ColorValue>{};
    const ColorValue* row = nullptr;
    if (depth <= keptDepth_) {
        row = keptRow(m, up, down, depth);
        std::copy_n(row, own.size(), own.begin());
    } else {
        // The parents are kept rows, rows of out or scratch rows of smaller depths, so the target
        // never overlaps them. At height 9 with keptDepth_ 1, a band of row 3 alone puts row 2 in
        // scratch row 0, then makes row 3 straight into out.
        const std::span<ColorValue> target =
            own.empty() ? band.scratch.subspan((depth - keptDepth_ - 1) * width, width) : own;
        rows_.makeRow(target, {up, width}, {down, width}, depth);
        row = target.data();
    }
    descend(band, a, m, depth + 1, up, row);
    descend(band, m, b, depth + 1, row, down);
}

void checkBand(int first, int count, int width, int height, std::size_t outSize) {
    if (count < 0) {
        throw std::invalid_argument("a band of " + std::to_string(count) + " rows");
    }
    // Subtracts because first + count could overflow. An empty band may start at height itself.
    if (first < 0 || first > height - count) {
        const long last = static_cast<long>(first) + std::max(count, 1) - 1;
        throw std::invalid_argument((last == first ? "row " + std::to_string(first) + " is"
                                                   : "rows " + std::to_string(first) + " to " +
                                                         std::to_string(last) + " are") +
                                    " outside an image of " + std::to_string(height) + " rows");
    }
    // Dividing avoids the product count * width and drops a partial row: 29 pixels at width 10
    // hold 2 rows. The width must not be 0.
    if (outSize / static_cast<std::size_t>(width) < static_cast<std::size_t>(count)) {
        throw std::invalid_argument("room for " + std::to_string(outSize) + " pixels is short of " +
                                    std::to_string(count) + " rows of " + std::to_string(width));
    }
}

int RowStreamer::ancestorRows(int first, int count) const {
    const int bottom = height_ - 1;
    return count == 0 ? 0
                      : countAncestors(first, first + count - 1, 0, bottom / 2, 2) +
                            countAncestors(first, first + count - 1, bottom / 2, bottom, 2);
}

// Stops where Band::reachesInto would be false, as descend does. Kept rows are left out even if
// the call would be the first to make them. Row 3 of height 9 with keptDepth_ 1 gives 1, for row
// 2.
int RowStreamer::countAncestors(int first, int last, int a, int b, std::size_t depth) const {
    if (b - a < 2 || a >= last || b <= first) {
        return 0;
    }
    const int m = (a + b) / 2;
    const int own = depth > keptDepth_ && (m < first || m > last) ? 1 : 0;
    return own + countAncestors(first, last, a, m, depth + 1) +
           countAncestors(first, last, m, b, depth + 1);
}

}  // namespace tesvel
