/*
 * Gives the pixel rows of one image, either streamed band by band or copied from a raster held
 * whole. The constructor looks at the nine starting points and either leaves the search for black
 * to the rows or prepares at once: a parallel pass over the bands and, where black turns up, a
 * depth-first render. Exactly one of streamer and raster is held once preparation succeeds, and
 * that choice decides how rows are served. Where the search is left to the rows, a band with black
 * raises an exception and sets a flag, which makeExact then reads to skip the pass.
 */
#include "generation/ImageSource.h"

#include "generation/RowMaker.h"
#include "generation/Subdivide.h"
#include "generation/ThreadBand.h"
#include "generation/VectorClones.h"
#include "machine/Arena.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

namespace tesvel {

namespace {

// 65535 * 4096 is 268,431,360, which is 4,096 pixels below the limit of 268,435,456.
static_assert(Raster::MaxPixels == 16384 * 16384 && 65535 * 4096 <= Raster::MaxPixels,
              "the sizes the refusal gives as examples are at the raster's limit");

// Hands the preparation's progress to the caller, rising only, from one thread at a time.
class Progress {
public:
    // Both functions are kept by reference, so they must outlive this object; prepare passes the
    // source's own members.
    Progress(const std::function<void(double)>& report,
             const std::function<void(ImageSource::Stage)>& tell)
        : report_(report), tell_(tell) {}

    void begin(ImageSource::Stage stage) {
        const std::lock_guard lock(mutex_);
        if (tell_) {
            tell_(stage);
        }
    }

    // Workers may arrive out of order: with four bands, 0.75 can come before 0.5, and the late 0.5
    // is then dropped. The report is made under the lock, which keeps the calls in rising order.
    void at(double fraction) {
        const std::lock_guard lock(mutex_);
        if (fraction > reached_) {
            reached_ = fraction;
            if (report_) {
                report_(fraction);
            }
        }
    }

    double reached() {
        const std::lock_guard lock(mutex_);
        return reached_;
    }

private:
    const std::function<void(double)>& report_;
    const std::function<void(ImageSource::Stage)>& tell_;
    std::mutex mutex_;
    double reached_ = 0;  // guarded by mutex_
};

// Renders every band once, side by side, looking for black; stops at the first black band.
bool blackAppears(const RowStreamer& streamer, int threads, const std::stop_token& stop,
                  Progress& progress) {
    progress.begin(ImageSource::Stage::Checking);
    const int height = streamer.height();
    const int band = std::min(machine::bandRows(streamer.width()), height);
    // Rounds up: 10 rows in bands of 4 give 9 / 4 + 1 = 3 bands, the last of 2 rows.
    const int bands = (height - 1) / band + 1;
    // Each written by any worker and read by all.
    std::atomic<bool> black{false};
    std::atomic<bool> stopped{false};
    std::atomic<int> done{0};
    // In each thread's own band, which the file's writing then uses again (threadBand).
    const std::size_t bandPixels =
        static_cast<std::size_t>(band) * static_cast<std::size_t>(streamer.width());
    const auto check = [&](const oneapi::tbb::blocked_range<int>& range) {
        for (int i = range.begin(); i != range.end(); ++i) {
            if (black.load(std::memory_order_relaxed) || stopped.load(std::memory_order_relaxed)) {
                return;
            }
            // A stop only sets a flag here, so the other workers leave at their next band, and the
            // exception is thrown once, after the loop has ended.
            if (stop.stop_requested()) {
                stopped.store(true, std::memory_order_relaxed);
                return;
            }
            const int first = i * band;
            const int count = std::min(band, height - first);
            // Exactly the band's pixels, so that the search reads none left from another band.
            const std::span<ColorValue> rows =
                threadBand(bandPixels)
                    .first(static_cast<std::size_t>(count) *
                           static_cast<std::size_t>(streamer.width()));
            streamer.renderRows(first, count, rows);
            if (holdsBlack(rows)) {
                // Not counted, so that the raster's render always has some of the way left.
                black.store(true, std::memory_order_relaxed);
                return;
            }
            // fetch_add returns the count before this band, hence the + 1; the fraction reaches 1
            // only when every band has been found free of black.
            progress.at(static_cast<double>(done.fetch_add(1, std::memory_order_relaxed) + 1) /
                        bands);
        }
    };
    machine::onThreads(threads, [&] {
        // A grain of 1 with the simple partitioner splits the range down to single bands, so each
        // task renders one.
        oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<int>(0, bands, 1), check,
                                  oneapi::tbb::simple_partitioner());
    });
    // Tested before black, so a stopped pass throws even if another worker has found black.
    if (stopped.load(std::memory_order_relaxed)) {
        throw ImageSource::Stopped("stopped while checking the image for black");
    }
    return black.load(std::memory_order_relaxed);
}

// The last part of the preparation, from where the check pass left it.
void renderRaster(Raster& raster, const SeedColors& seeds, const std::stop_token& stop,
                  Progress& progress) {
    progress.begin(ImageSource::Stage::Rendering);
    const double from = progress.reached();
    const auto steps = static_cast<double>(subdivideSteps(raster.width(), raster.height()));
    std::int32_t count = 0;
    // Maps the steps onto what the check pass left: from 0.25, half the steps give 0.25 + 0.75 *
    // 0.5 = 0.625. The count is read as unsigned because it wraps. Throwing from the hook is what
    // ends the render on a stop.
    generate(raster, seeds, count, [&](std::int32_t done) {
        if (stop.stop_requested()) {
            throw ImageSource::Stopped("stopped while rendering the image");
        }
        progress.at(from + (1 - from) * static_cast<std::uint32_t>(done) / steps);
    });
}

}  // namespace

// A block at a time: the least of a block is a reduction that vectorises, where a search for the
// first black pixel does not.
TESVEL_VECTOR_CLONES bool holdsBlack(std::span<const ColorValue> pixels) {
    static_assert(Black == 0, "black must be the least value for the least to find it");
    constexpr std::size_t Block = 256;
    const ColorValue* block = pixels.data();
    std::size_t left = pixels.size();
    for (; left >= Block; left -= Block, block += Block) {
        // Starts from the greatest value, so any pixel can lower it.
        ColorValue least = ~ColorValue{0};
        for (std::size_t i = 0; i < Block; ++i) {
            least = std::min(least, block[i]);
        }
        if (least == Black) {
            return true;
        }
    }
    // The fewer than 256 pixels left over are searched one by one; an empty span comes straight
    // here and gives false.
    return std::find(block, block + left, Black) != block + left;
}

ImageSource::ImageSource(int width, int height, const SeedColors& seeds, int threads,
                         std::stop_token stop, const std::function<void(double)>& onPrepare,
                         const std::function<void(Stage)>& onStage, Check check)
    : width_(width),
      height_(height),
      seeds_(seeds),
      threads_(std::max(threads, 1)),
      stop_(std::move(stop)),
      onPrepare_(onPrepare),
      onStage_(onStage),
      streamer_(std::in_place, width, height, seeds) {
    const std::array<ColorValue, 9> points = startingPoints(seeds, width, height);
    const bool seedBlack = std::find(points.begin(), points.end(), Black) != points.end();
    const bool meanMayBeBlack = !noMeanCanBeBlack(points);
    // Left to the rows only while black is possible but not certain. A size too large for a raster
    // is checked now, so that NeedsRaster comes before any row is handed out.
    if (!seedBlack && meanMayBeBlack && check == Check::InRows &&
        Raster::isValidSize(width, height)) {
        checkRows_ = true;
        return;
    }
    prepare(seedBlack, meanMayBeBlack);
}

void ImageSource::prepare(bool black, bool check) {
    Progress progress(onPrepare_, onStage_);
    // Known black skips the check pass. With both arguments false nothing is rendered and only the
    // final 1 is reported.
    if (black || (check && blackAppears(*streamer_, threads_, stop_, progress))) {
        // Black takes part: the order of the writes matters, so they go in the order of the
        // steps, on a whole raster.
        streamer_.reset();
        if (!Raster::isValidSize(width_, height_)) {
            throw NeedsRaster(
                "black appears in this image, so it must be held whole, and that "
                "is possible only up to " +
                std::to_string(Raster::MaxPixels) +
                " pixels (1 GiB), such as 16384x16384 or 65535x4096");
        }
        raster_.emplace(width_, height_);
        renderRaster(*raster_, seeds_, stop_, progress);
    }
    // Adds no second report where the check pass already reached 1.
    progress.at(1);
}

void ImageSource::makeExact() {
    if (!checkRows_) {
        return;
    }
    // Cleared first, so that later rows are no longer searched. If a band has shown black, prepare
    // goes straight to the raster; otherwise the whole image is checked.
    checkRows_ = false;
    const bool black = blackFound_.load(std::memory_order_relaxed);
    prepare(black, !black);
}

// A black starting point is covered too, since no channel is then at least 1 at all nine.
bool ImageSource::mayHoldRaster(int width, int height, const SeedColors& seeds) {
    return Raster::isValidSize(width, height) &&
           !noMeanCanBeBlack(startingPoints(seeds, width, height));
}

void ImageSource::rows(int first, int count, std::span<ColorValue> out) const {
    if (streamer_) {
        streamer_->renderRows(first, count, out);
        // Only the band's own pixels are searched, as out may be larger and hold old values behind
        // them. When this throws, out has already been overwritten.
        if (checkRows_ && holdsBlack(out.first(static_cast<std::size_t>(count) *
                                               static_cast<std::size_t>(width_)))) {
            blackFound_.store(true, std::memory_order_relaxed);
            throw BlackAppears("black appears in rows " + std::to_string(first) + " to " +
                               std::to_string(first + count - 1));
        }
        return;
    }
    checkBand(first, count, width_, height_, out.size());
    if (count > 0) {
        // The span covers one row, but the copy runs on through count rows, so the raster's rows
        // must lie one after another without gaps.
        const std::span<const ColorValue> from = raster_->row(first);
        std::copy_n(from.data(), static_cast<std::size_t>(count) * from.size(), out.begin());
    }
}

}  // namespace tesvel
