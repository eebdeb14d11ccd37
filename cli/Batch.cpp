#include "cli/Batch.h"

#include "cli/Making.h"
#include "cli/Progress.h"
#include "generation/Quote.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>

#include <mutex>
#include <vector>

#include <unistd.h>

namespace tesvel::cli {

namespace {

constexpr const char* Program = "tesvel-render";

// The line for an image that failed; one of many names its file whatever the reason.
std::string lineFor(const Failure& failure, const std::string& output, bool many) {
    if (failure.writing) {
        return "cannot write " + target(output) + ": " + failure.reason;
    }
    return many ? "cannot make " + shellQuoted(output) + ": " + failure.reason : failure.reason;
}

}  // namespace

int makeImages(const Options& options, const formats::ImageFile& file, const Images& images,
               int threads, int atOnce) {
    const bool terminal = isatty(STDERR_FILENO) != 0;
    const std::int64_t pixels = static_cast<std::int64_t>(options.width) * options.height;
    const bool showRows = terminal && pixels >= ProgressBarMinPixels;
    const bool showCount =
        terminal && !showRows && images.count > 1 && pixels * images.count >= ProgressBarMinPixels;
    std::optional<ProgressBar> bar;
    if (showRows || showCount) {
        bar.emplace(stderr);
    }
    if (showCount) {
        bar->start("images", images.count);
    }
    // Each image's failure is written by the one thread that makes it, and read once all are
    // made.
    std::vector<std::optional<Failure>> failures(static_cast<std::size_t>(images.count));
    std::mutex drawing;  // orders the counting bar's drawing, from the threads that make images
    int made = 0;        // guarded by drawing
    const auto makeOne = [&](int index, ProgressBar* rows, int on) {
        failures[static_cast<std::size_t>(index)] =
            makeImage(options, file, images.seeds(index), images.output(index), on, rows);
        if (showCount) {
            const std::lock_guard lock(drawing);
            bar->update(++made);
        }
    };
    if (atOnce > 1) {
        oneapi::tbb::parallel_for(
            oneapi::tbb::blocked_range<int>(0, images.count, 1),
            [&](const oneapi::tbb::blocked_range<int>& range) {
                for (int index = range.begin(); index != range.end(); ++index) {
                    makeOne(index, nullptr, 1);
                }
            },
            oneapi::tbb::simple_partitioner());
    } else {
        for (int index = 0; index < images.count; ++index) {
            if (showRows && images.count > 1) {
                bar->label("image " + std::to_string(index + 1) + " of " +
                           std::to_string(images.count) + ": ");
            }
            makeOne(index, showRows ? &*bar : nullptr, threads);
        }
    }
    if (showCount) {
        bar->finish();
    }
    int code = 0;
    for (int index = 0; index < images.count; ++index) {
        if (const auto& failure = failures[static_cast<std::size_t>(index)]) {
            std::fprintf(stderr, "%s: %s\n", Program,
                         lineFor(*failure, images.output(index), images.count > 1).c_str());
            code = 1;
        }
    }
    return code;
}

}  // namespace tesvel::cli
