#include "generation/Tile.h"

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tesvel {

namespace {

static_assert(Raster::MaxPixels == 16384 * 16384 && 65535 * 4096 <= Raster::MaxPixels,
              "the tiles the refusal gives as examples are at the raster's limit");

// Whether the pixels between two, span apart on an edge, come out without black. While none is
// black, each is made once, from the two ends of its span only; once one is black, it is filled
// again later in an order that depends on the other side.
bool noBlackBetween(ColorValue first, ColorValue last, int span) {
    if (span < 2) {
        return true;
    }
    const ColorValue mean = AverageColor(std::array{first, last}, 2);
    return mean != Black && noBlackBetween(first, mean, span / 2) &&
           noBlackBetween(mean, last, span - span / 2);
}

// The same for a whole edge, side + 1 pixels long, between two copies of its end seed and with
// its middle seed at side / 2.
bool edgeHasNoBlack(ColorValue end, ColorValue middle, int side) {
    return end != Black && middle != Black && noBlackBetween(end, middle, side / 2) &&
           noBlackBetween(middle, end, side - side / 2);
}

// The image one pixel wider and higher than the tile, with the tile's own limits in the messages.
ImageSource tileImage(int width, int height, const SeedColors& seeds, int threads,
                      std::stop_token stop, const std::function<void(double)>& onPrepare,
                      const std::function<void(ImageSource::Stage)>& onStage) {
    if (width < 1 || width > TileSource::MaxSide || height < 1 || height > TileSource::MaxSide) {
        throw std::invalid_argument("a tile is 1x1 to " + std::to_string(TileSource::MaxSide) +
                                    "x" + std::to_string(TileSource::MaxSide) + ", not " +
                                    std::to_string(width) + "x" + std::to_string(height));
    }
    try {
        return ImageSource(width + 1, height + 1, seeds, threads, std::move(stop), onPrepare,
                           onStage);
    } catch (const ImageSource::NeedsRaster&) {
        throw ImageSource::NeedsRaster(
            "black appears in this tile, so it must be held whole with one more row and column, "
            "and that is possible only up to " +
            std::to_string(Raster::MaxPixels) + " pixels, such as 16383x16383 or 65534x4095");
    }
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
    const auto sideFits = [](int side) { return side >= 2 && side <= TileSource::MaxSide; };
    return seedsRepeat(seeds) && sideFits(width) && sideFits(height) &&
           edgeHasNoBlack(seeds.UL, seeds.UC, width) && edgeHasNoBlack(seeds.UL, seeds.CL, height);
}

TileSource::TileSource(int width, int height, const SeedColors& seeds, int threads,
                       std::stop_token stop, const std::function<void(double)>& onPrepare,
                       const std::function<void(ImageSource::Stage)>& onStage)
    : image_(tileImage(width, height, seeds, threads, std::move(stop), onPrepare, onStage)) {}

void TileSource::rows(int first, int count, std::span<ColorValue> out) const {
    const auto tileWidth = static_cast<std::size_t>(width());
    if (first < 0 || count < 0 || first > height() - count ||
        out.size() / tileWidth < static_cast<std::size_t>(count)) {
        throw std::invalid_argument(
            std::to_string(count) + " rows from row " + std::to_string(first) + " of a tile " +
            std::to_string(height()) + " high, into " + std::to_string(out.size()) + " pixels");
    }
    // The image's rows are one pixel longer than the tile's; each call crops its own copy, so
    // calls on several threads share nothing.
    const std::size_t imageWidth = tileWidth + 1;
    const std::size_t pixels = static_cast<std::size_t>(count) * imageWidth;
    const auto band = std::make_unique_for_overwrite<ColorValue[]>(pixels);
    image_.rows(first, count, {band.get(), pixels});
    for (std::size_t y = 0; y < static_cast<std::size_t>(count); ++y) {
        std::copy_n(band.get() + y * imageWidth, tileWidth, out.data() + y * tileWidth);
    }
}

}  // namespace tesvel
