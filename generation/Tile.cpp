#include "generation/Tile.h"

#include <array>
#include <vector>

namespace tesvel {

namespace {

// The pixels of one edge of a side + 1 pixels long, from its end seed and its middle seed, as the
// subdivision makes them while none is black: the midpoint of each span of three or more from
// its ends. False as soon as one comes out black, since black pixels are filled again later in
// an order that depends on the other side.
bool edgeHasNoBlack(ColorValue end, ColorValue middle, int side) {
    if (end == Black || middle == Black) {
        return false;
    }
    std::vector<ColorValue> edge(static_cast<std::size_t>(side) + 1, Black);
    edge.front() = end;
    edge.back() = end;
    edge[static_cast<std::size_t>(side / 2)] = middle;
    // Spans still to split, as index pairs; the order does not matter without black.
    std::vector<std::array<int, 2>> spans{{0, side / 2}, {side / 2, side}};
    while (!spans.empty()) {
        const auto [a, b] = spans.back();
        spans.pop_back();
        if (b - a < 2) {
            continue;
        }
        const int m = (a + b) / 2;
        const std::array ends{edge[static_cast<std::size_t>(a)], edge[static_cast<std::size_t>(b)]};
        const ColorValue mean = AverageColor(ends, 2);
        if (mean == Black) {
            return false;
        }
        edge[static_cast<std::size_t>(m)] = mean;
        spans.push_back({a, m});
        spans.push_back({m, b});
    }
    return true;
}

}  // namespace

bool seedsRepeat(const SeedColors& seeds) { return !repeatProblem(seeds); }

SeedColors tileSeeds(ColorValue topLeft, ColorValue topCentre, ColorValue centreLeft,
                     ColorValue centre) {
    return {.UL = topLeft,
            .UC = topCentre,
            .UR = topLeft,
            .CL = centreLeft,
            .CC = centre,
            .CR = centreLeft,
            .DL = topLeft,
            .DC = topCentre,
            .DR = topLeft};
}

std::optional<std::string> repeatProblem(const SeedColors& s) {
    std::vector<std::string> failing;
    if (s.UR != s.UL || s.DL != s.UL || s.DR != s.UL) {
        failing.emplace_back("the four corners must be one colour");
    }
    if (s.DC != s.UC) {
        failing.emplace_back("the bottom centre must be the top centre");
    }
    if (s.CR != s.CL) {
        failing.emplace_back("the right centre must be the left centre");
    }
    if (failing.empty()) {
        return std::nullopt;
    }
    std::string phrase = failing.front();
    for (std::size_t i = 1; i < failing.size(); ++i) {
        phrase += (i + 1 == failing.size() ? " and " : ", ") + failing[i];
    }
    return phrase;
}

bool tileEdgesMeet(const SeedColors& seeds, int width, int height) {
    return seedsRepeat(seeds) && width >= 2 && height >= 2 &&
           edgeHasNoBlack(seeds.UL, seeds.UC, width) && edgeHasNoBlack(seeds.UL, seeds.CL, height);
}

}  // namespace tesvel
