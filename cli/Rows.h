#pragma once

#include "cli/Options.h"
#include "formats/ImageWriter.h"
#include "generation/ImageSource.h"
#include "generation/Seeds.h"
#include "generation/Tile.h"

#include <functional>
#include <optional>

namespace tesvel::cli {

// The image's rows, from the exact image or, for a tile, from the one a pixel larger each way.
class Rows {
public:
    // Prepares them as ImageSource does, with the same reports and exceptions; `check` is
    // ImageSource's for an image, and a tile's rows are always checked first.
    Rows(const Options& options, const SeedColors& seeds, int threads,
         const std::function<void(double)>& onPrepare,
         const std::function<void(ImageSource::Stage)>& onStage,
         ImageSource::Check check = ImageSource::Check::First);

    // Whether the rows the options ask for may come from a whole raster.
    static bool mayHoldRaster(const Options& options, const SeedColors& seeds);

    // Made as they are written, rather than copied from a whole raster.
    bool streams() const;
    // As ImageSource::checksRows and ImageSource::makeExact.
    bool checksRows() const;
    void makeExact();

    // Valid while the rows are.
    formats::BandSource source() const;

private:
    std::optional<ImageSource> image_;
    std::optional<TileSource> tile_;
};

}  // namespace tesvel::cli
