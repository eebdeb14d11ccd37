// tesvel-render: the desktop program's images from the command line, at any size.
#include "cli/Options.h"
#include "cli/Output.h"
#include "cli/Processors.h"
#include "cli/Progress.h"
#include "cli/Quote.h"
#include "cli/Threads.h"
#include "fileio/Interrupt.h"
#include "generation/FastRender.h"
#include "generation/Presets.h"
#include "generation/Tile.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <new>
#include <optional>
#include <string>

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

int failure(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", Program, message.c_str());
    return 1;
}

void note(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", Program, message.c_str());
}

std::string size(const Options& options) {
    return std::to_string(options.width) + "x" + std::to_string(options.height);
}

std::string target(const std::string& output) {
    return output == "-" ? "to standard output" : shellQuoted(output);
}

int render(const Options& options, const SeedColors& seeds, int threads) {
    std::optional<ProgressBar> bar;
    if (isatty(STDERR_FILENO) != 0 &&
        static_cast<std::int64_t>(options.width) * options.height >= ProgressBarMinPixels) {
        bar.emplace(stderr);
    }
    const int extra = options.tileable ? 1 : 0;
    Raster whole(options.width + extra, options.height + extra);
    if (bar) {
        bar->start("rendering", subdivideSteps(whole.width(), whole.height()));
    }
    std::int32_t steps = 0;
    generateFast(whole, seeds, steps, threads, [&](std::int32_t count) {
        if (bar) {
            bar->update(count);
        }
    });
    if (options.tileable) {
        Raster tile(options.width, options.height);
        for (int y = 0; y < tile.height(); ++y) {
            const auto row = whole.row(y).first(static_cast<std::size_t>(tile.width()));
            std::copy(row.begin(), row.end(), tile.row(y).begin());
        }
        whole = std::move(tile);
    }
    const Raster& raster = whole;

    if (bar) {
        bar->start("writing", options.height);
    }
    const auto failed = writeImage(raster, options.output, options.format, threads, [&](int rows) {
        if (bar) {
            bar->update(rows);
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
    if (options.tileable && !tileEdgesMeet(seeds, options.width, options.height)) {
        note(options.width < 2 || options.height < 2
                 ? "the tile's edges will not meet: a side of 1 has nothing to repeat"
                 : "the tile's edges will not meet: black on them is painted in another order");
    }

    const std::optional<std::uint64_t> spare = spareAddressSpace();
    const ThreadPlan plan =
        planThreads(options.threads.value_or(availableProcessors()),
                    {options.width, options.height, mayNeedRaster(seeds)}, spare);
    if (!plan.fits) {
        return failure("not enough memory for a " + size(options) + " image");
    }
    try {
        const ThreadSettings settings(plan.threads, spare.has_value());
        return render(options, seeds, plan.threads);
    } catch (const std::bad_alloc&) {
        return failure("not enough memory for a " + size(options) + " image");
    } catch (const std::exception& error) {
        return failure(error.what());
    }
}
