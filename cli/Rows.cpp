/*
 * Hands each request for rows to one of two sources, a tile or a plain image. The constructor
 * fills exactly one of the two optionals, and the other members choose by which is filled.
 */
#include "cli/Rows.h"

#include <stop_token>

namespace tesvel::cli {

Rows::Rows(const Options& options, const SeedColors& seeds, int threads,
           const std::function<void(double)>& onPrepare,
           const std::function<void(ImageSource::Stage)>& onStage, ImageSource::Check check) {
    if (options.tileable) {
        // A default stop token never asks for a stop, so preparation cannot be cancelled through
        // it.
        tile_.emplace(options.width, options.height, seeds, threads, std::stop_token{}, onPrepare,
                      onStage);
    } else {
        image_.emplace(options.width, options.height, seeds, threads, std::stop_token{}, onPrepare,
                       onStage, check);
    }
}

bool Rows::mayHoldRaster(const Options& options, const SeedColors& seeds) {
    return options.tileable ? TileSource::mayHoldRaster(options.width, options.height, seeds)
                            : ImageSource::mayHoldRaster(options.width, options.height, seeds);
}

bool Rows::streams() const { return tile_ ? tile_->streams() : image_->streams(); }

// False for a tile, which is never given the constructor's check argument.
bool Rows::checksRows() const { return image_ && image_->checksRows(); }

void Rows::makeExact() {
    if (image_) {
        image_->makeExact();
    }
}

formats::BandSource Rows::source() const {
    // Captures this object's address, so the object must neither move nor end while the function
    // is in use.
    return [this](int first, int count, std::span<ColorValue> out) {
        if (tile_) {
            tile_->rows(first, count, out);
        } else {
            image_->rows(first, count, out);
        }
    };
}

}  // namespace tesvel::cli
