// tesvel-render: the desktop program's images from the command line, at any size.
#include "cli/Options.h"
#include "cli/Output.h"
#include "cli/Processors.h"
#include "cli/Progress.h"
#include "cli/Quote.h"
#include "generation/FastRender.h"
#include "generation/Presets.h"

#include <chrono>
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

std::string size(const Options& options) {
    return std::to_string(options.width) + "x" + std::to_string(options.height);
}

int render(const Options& options, const SeedColors& seeds, int threads) {
    std::optional<ProgressBar> bar;
    if (isatty(STDERR_FILENO) != 0 &&
        static_cast<std::int64_t>(options.width) * options.height >= ProgressBarMinPixels) {
        bar.emplace(stderr);
    }
    Raster raster(options.width, options.height);
    if (bar) {
        bar->start("rendering", subdivideSteps(options.width, options.height));
    }
    std::int32_t steps = 0;
    generateFast(raster, seeds, steps, threads, [&](std::int32_t count) {
        if (bar) {
            bar->update(count);
        }
    });

    if (bar) {
        bar->start("writing", options.height);
    }
    const auto failed = writeImage(raster, options.output, options.format, threads, [&](int rows) {
        if (bar) {
            bar->update(rows);
        }
    });
    if (bar) {
        bar->finish();
    }
    if (failed) {
        const std::string target =
            options.output == "-" ? "to standard output" : shellQuoted(options.output);
        return failure("cannot write " + target + ": " + *failed);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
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
    if (options.output == "-" && isatty(STDOUT_FILENO) != 0) {
        return usageError(
            "'-o -' would write image data to a terminal: redirect it or give a file");
    }

    SeedColors seeds = options.colors;
    if (options.preset) {
        const std::uint32_t seed =
            options.seed.value_or(seedFromTime(std::chrono::system_clock::now()));
        if (!options.seed) {
            std::fprintf(stderr, "%s: seed %u (give --seed %u to make this picture again)\n",
                         Program, seed, seed);
        }
        RandomEngine engine(seed);
        seeds = presetColors(*options.preset, engine);
    }

    try {
        return render(options, seeds, options.threads.value_or(availableProcessors()));
    } catch (const std::bad_alloc&) {
        return failure("not enough memory for a " + size(options) + " image");
    } catch (const std::exception& error) {
        return failure(error.what());
    }
}
