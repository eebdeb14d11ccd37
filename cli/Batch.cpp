#include "cli/Batch.h"

#include "cli/Making.h"
#include "cli/Places.h"
#include "cli/Progress.h"
#include "generation/Quote.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>

#include <atomic>
#include <mutex>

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
    // With the number field in the file's name rather than in its folder's, every image goes
    // into one folder, and one that takes no files fails them all alike.
    const bool oneFolder = folderOf(images.output(0)) == folderOf(images.output(images.count - 1));
    std::mutex telling;  // orders the lines and the bar, from the threads that make images
    int made = 0;        // guarded by telling
    int code = 0;        // guarded by telling
    // Set, under telling, once a folder that takes no files has stopped the batch; read by the
    // threads that make images before each one they take.
    std::atomic<bool> stopped = false;
    const auto makeOne = [&](int index, ProgressBar* rows, int on) {
        const std::string output = images.output(index);
        const std::optional<Failure> failure =
            makeImage(options, file, images.seeds(index), output, on, rows);
        const std::lock_guard lock(telling);
        if (failure && !stopped) {
            code = 1;
            std::string line =
                std::string(Program) + ": " + lineFor(*failure, output, images.count > 1);
            if (images.count > 1 && failure->writing && oneFolder &&
                !takesFiles(folderOf(output))) {
                line += "; the folder " + shellQuoted(folderOf(output)) +
                        " takes no files, so the other images are not made";
                stopped = true;
            }
            if (bar) {
                bar->above(line);
            } else {
                std::fprintf(stderr, "%s\n", line.c_str());
            }
        }
        if (showCount) {
            bar->update(++made);
        }
    };
    if (atOnce > 1) {
        // The images are taken in order, so that an interrupted batch holds the first ones, and
        // after them lacks only those that were in flight, fewer than `atOnce`.
        std::atomic<int> next = 0;
        oneapi::tbb::parallel_for(
            oneapi::tbb::blocked_range<int>(0, atOnce, 1),
            [&](const oneapi::tbb::blocked_range<int>& range) {
                for (int taker = range.begin(); taker != range.end(); ++taker) {
                    for (int index = next++; index < images.count && !stopped; index = next++) {
                        makeOne(index, nullptr, 1);
                    }
                }
            },
            oneapi::tbb::simple_partitioner());
    } else {
        for (int index = 0; index < images.count && !stopped; ++index) {
            if (showRows && images.count > 1) {
                bar->label("image " + std::to_string(index + 1) + " of " +
                           std::to_string(images.count) + ": ");
            }
            makeOne(index, showRows ? &*bar : nullptr, threads);
        }
    }
    if (showCount && stopped) {
        bar->stop();
    } else if (showCount) {
        bar->finish();
    }
    return code;
}

}  // namespace tesvel::cli
