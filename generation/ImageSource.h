#pragma once

#include "generation/ColorValue.h"
#include "generation/Raster.h"
#include "generation/Seeds.h"
#include "generation/StreamRender.h"

#include <atomic>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <stop_token>

namespace tesvel {

// Whether any of the pixels is black: the search of each band, in the check pass and in rows().
bool holdsBlack(std::span<const ColorValue> pixels);

// The rows of one image, made the fastest exact way: streamed band by band where no pixel can be
// black (checked by a pass without output where a mean could be), otherwise from a whole raster
// rendered first, depth-first, since black makes the order of the writes matter.
//
// Where the rows go to a file that can start again from nothing, the check may instead be left
// to the rows themselves (Check::InRows): rows() then throws BlackAppears on the first band that
// holds black, and after makeExact() gives the exact rows.
class ImageSource {
public:
    // Thrown when black appears, so the whole raster is needed, and it is past Raster::MaxPixels.
    struct NeedsRaster : std::length_error {
        using std::length_error::length_error;
    };
    // Thrown when `stop` was requested during the check pass or the raster render.
    struct Stopped : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // Thrown by rows() of a source whose check is left to the rows, on a band that holds black:
    // the rows streamed so far are not the image's.
    struct BlackAppears : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // The stages of the preparation: the pass looking for black, the whole raster's render.
    enum class Stage { Checking, Rendering };
    // Where black may appear: a check pass first, or a search of each band as rows() makes it.
    // The latter only where a whole raster could be held, since that is what black then needs.
    enum class Check { First, InRows };

    // Does the check pass (and the raster render where needed) on up to `threads` threads.
    // onPrepare, if set, reports the fraction 0..1 of that preparation, rising, and 1 last on
    // every way; onStage, if set, tells each stage as it begins, before its progress. Both are
    // called from one thread at a time. Throws std::invalid_argument for sides outside
    // 1..RowStreamer::MaxSide, NeedsRaster, Stopped, std::bad_alloc, and whatever the two
    // throw. With Check::InRows nothing is prepared (and nothing reported) where the rows can be
    // checked as they are made: that is left to makeExact(), for which the source keeps the
    // stop token and copies of both functions.
    ImageSource(int width, int height, const SeedColors& seeds, int threads,
                std::stop_token stop = {}, const std::function<void(double)>& onPrepare = {},
                const std::function<void(Stage)>& onStage = {}, Check check = Check::First);

    // Whether such an image may be held as a whole raster: where a mean can come out black and
    // the raster can be made. False means it surely streams (or is refused).
    static bool mayHoldRaster(int width, int height, const SeedColors& seeds);

    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }
    bool streams() const noexcept { return streamer_.has_value(); }  // false: from a whole raster
    // Whether rows() may still throw BlackAppears.
    bool checksRows() const noexcept { return checkRows_; }

    // Makes the rows exact from now on, as the constructor with Check::First would have: the
    // check pass where no band has been found black yet, and the whole raster where black
    // appears. Nothing to do where rows() throws no BlackAppears. Not while rows() runs; throws
    // what the constructor throws.
    void makeExact();

    // Rows [first, first + count), top-down, into out (at least count * width pixels);
    // thread-safe. Throws std::invalid_argument for rows outside the image or too small an out.
    void rows(int first, int count, std::span<ColorValue> out) const;

private:
    // The check pass where `check`, and the whole raster where it or `black` finds black.
    void prepare(bool black, bool check);

    int width_;
    int height_;
    SeedColors seeds_;
    int threads_;
    std::stop_token stop_;
    std::function<void(double)> onPrepare_;
    std::function<void(Stage)> onStage_;
    std::optional<RowStreamer> streamer_;
    std::optional<Raster> raster_;
    bool checkRows_ = false;
    // Set by the first rows() call that finds black, read after the calls have returned.
    mutable std::atomic<bool> blackFound_ = false;
};

}  // namespace tesvel
