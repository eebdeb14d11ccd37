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
    // Prepares them as ImageSource does, with the same reports and exceptions.
    Rows(const Options& options, const SeedColors& seeds, int threads,
         const std::function<void(double)>& onPrepare,
         const std::function<void(ImageSource::Stage)>& onStage);

    // Whether the rows the options ask for may come from a whole raster.
    static bool mayHoldRaster(const Options& options, const SeedColors& seeds);

    // Made as they are written, rather than copied from a whole raster.
    bool streams() const;

    // Valid while the rows are.
    formats::BandSource source() const;

private:
    std::optional<ImageSource> image_;
    std::optional<TileSource> tile_;
};

}  // namespace tesvel::cli
