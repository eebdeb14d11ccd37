// tesvel-render: the desktop program's images from the command line, at any size.
#include "cli/Options.h"
#include "cli/Output.h"
#include "cli/Processors.h"
#include "cli/Progress.h"
#include "cli/Quote.h"
#include "cli/Rows.h"
#include "cli/Threads.h"
#include "fileio/Interrupt.h"
#include "generation/ImageSource.h"
#include "generation/Presets.h"
#include "generation/Tile.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <new>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace tesvel;
using namespace tesvel::cli;

constexpr const char* Program = "tesvel-render";

SeedColors presetColors(Preset preset, RandomEngine& engine) {
    switch (preset) {
        case Preset::Random4:
            return Random4(engine);
        case Preset::Random9:
            return Random9(engine);
        case Preset::RandomWP:
            return RandomWP(engine);
    }
    return {};
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "%s: %s (see '%s --help')\n", Program, message.c_str(), Program);
    return 2;
}

void note(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", Program, message.c_str());
}

int failure(const std::string& message) {
    note(message);
    return 1;
}

std::string size(const Options& options) {
    return std::to_string(options.width) + "x" + std::to_string(options.height);
}

std::string target(const std::string& output) {
    return output == "-" ? "to standard output" : shellQuoted(output);
}

// Whether the output is a file written beside its place, which can start again from nothing, so
// that the rows may be checked for black as they are written; a wrong guess costs only speed.
bool startsAgain(const std::string& output) {
    struct stat status {};
    return !namedDescriptor(output) &&
           (::stat(output.c_str(), &status) != 0 || S_ISREG(status.st_mode));
}

int render(const Options& options, const formats::ImageFile& file, const SeedColors& seeds,
           int threads) {
    // Drawn from the main thread, and from the preparation's one thread at a time, which the
    // image source orders; the writing reports rows in order, one call at a time.
    std::optional<ProgressBar> bar;
    if (isatty(STDERR_FILENO) != 0 &&
        static_cast<std::int64_t>(options.width) * options.height >= ProgressBarMinPixels) {
        bar.emplace(stderr);
    }
    constexpr std::int64_t Steps = 1000;
    // The preparation's fraction so far, and where the bar's stage began: each stage's bar
    // runs from 0 to 100 %. Fractions only rise, so any reported in a stage is past stageFrom,
    // which is then below 1.
    double reached = 0;
    double stageFrom = 0;
    bool writing = false;  // the bar shows the writing
    Rows rows(
        options, seeds, threads,
        [&](double fraction) {
            reached = fraction;
            if (bar && bar->running()) {
                bar->update(
                    static_cast<std::int64_t>((fraction - stageFrom) / (1 - stageFrom) * Steps));
            }
        },
        [&](ImageSource::Stage stage) {
            stageFrom = reached;
            if (bar) {
                if (writing) {
                    bar->stop();  // where the writing found black
                    writing = false;
                }
                bar->start(stage == ImageSource::Stage::Checking ? "checking" : "rendering", Steps);
            }
        },
        startsAgain(options.output) ? ImageSource::Check::InRows : ImageSource::Check::First);
    const auto failed = writeImage(
        file, rows, options.output, threads,
        [&] {
            if (bar) {
                bar->start(rows.streams() ? "rendering" : "writing", options.height);
                writing = true;
            }
        },
        [&](int done) {
            if (bar) {
                bar->update(done);
            }
        });
    if (failed) {
        if (bar) {
            bar->stop();
        }
        return failure("cannot write " + target(options.output) + ": " + *failed);
    }
    if (bar) {
        bar->finish();
    }
    return 0;
}

// The seeds the options ask for, printing the seed of a preset drawn from the clock.
SeedColors seedsOf(const Options& options) {
    if (!options.preset) {
        return options.colors;
    }
    const std::uint32_t seed =
        options.seed.value_or(seedFromTime(std::chrono::system_clock::now()));
    if (!options.seed) {
        std::fprintf(stderr, "%s: seed %u (give --seed %u to make this picture again)\n", Program,
                     seed, seed);
    }
    RandomEngine engine(seed);
    return presetColors(*options.preset, engine);
}

}  // namespace

int main(int argc, char** argv) {
    fileio::removeTemporariesOn({SIGINT, SIGTERM, SIGHUP});
    const auto parsed = parseOptions(argc, argv);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        return usageError(error->message);
    }
    const Options& options = std::get<Options>(parsed);
    if (options.help) {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s %s\n", Program, TESVEL_VERSION);
        return 0;
    }
    const SeedColors seeds = seedsOf(options);
    if (options.printColours) {
        std::printf("%s\n", colourArguments(seeds).c_str());
        return 0;
    }
    if (const std::optional<int> fd = namedDescriptor(options.output); fd && isatty(*fd) != 0) {
        return usageError("'-o " + options.output +
                          "' would write image data to a terminal: redirect it or give a file");
    }
    if (options.blackGiven) {
        note("colour " + shellQuoted(*options.blackGiven) +
             " is pure black, which counts as not yet painted and can vanish: give 010101 "
             "for a black that stays");
    }
    if (options.tileable &&
        (options.width > TileSource::MaxSide || options.height > TileSource::MaxSide)) {
        return usageError("a tile is at most " + std::to_string(TileSource::MaxSide) + "x" +
                          std::to_string(TileSource::MaxSide));
    }
    const formats::ImageFile file{options.width, options.height, options.format,
                                  options.compression};
    if (const auto problem = formats::sizeProblem(file)) {
        return usageError(phrase(*problem));
    }

    const std::optional<std::uint64_t> spare = spareAddressSpace();
    const ThreadPlan plan =
        planThreads(options.threads.value_or(availableProcessors()),
                    {options.width, options.height, Rows::mayHoldRaster(options, seeds)}, spare);
    if (!plan.fits) {
        return failure("not enough memory for a " + size(options) + " image");
    }
    // After the refusals, so that it comes only with a tile that is made.
    if (options.tileable && !tileEdgesMeet(seeds, options.width, options.height)) {
        note(options.width < 2 || options.height < 2
                 ? "the tile's edges will not meet: a side of 1 has nothing to repeat"
                 : "the tile's edges will not meet: black on them is painted in another order");
    }
    try {
        const ThreadSettings settings(plan.threads, spare.has_value());
        int code = 0;
        settings.run([&] { code = render(options, file, seeds, plan.threads); });
        return code;
    } catch (const std::bad_alloc&) {
        return failure("not enough memory for a " + size(options) + " image");
    } catch (const ImageSource::NeedsRaster& error) {
        return failure("cannot render a " + size(options) +
                       " image of these colours: " + phrase(error.what()));
    } catch (const std::exception& error) {
        return failure(error.what());
    }
}
