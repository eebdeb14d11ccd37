// tesvel-render: the desktop program's images from the command line, at any size.
#include "cli/Options.h"
#include "cli/Output.h"
#include "cli/Progress.h"
#include "generation/Presets.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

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

std::uint32_t clockSeed() {
    return static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const auto parsed = parseOptions(arguments);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        std::fprintf(stderr, "%s: %s (see '%s --help')\n", Program, error->message.c_str(),
                     Program);
        return 2;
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

    SeedColors seeds = options.colors;
    if (options.preset) {
        const std::uint32_t seed = options.seed.value_or(clockSeed());
        if (!options.seed) {
            std::fprintf(stderr, "%s: seed %u (give --seed %u to make this picture again)\n",
                         Program, seed, seed);
        }
        RandomEngine engine(seed);
        seeds = presetColors(*options.preset, engine);
    }

    try {
        Raster raster(options.width, options.height);
        std::optional<ProgressBar> bar;
        if (isatty(STDERR_FILENO) != 0 &&
            static_cast<std::int64_t>(options.width) * options.height >= ProgressBarMinPixels) {
            bar.emplace(stderr, subdivideSteps(options.width, options.height));
        }
        std::int32_t steps = 0;
        generate(raster, seeds, steps, [&](std::int32_t count) {
            if (bar) {
                bar->update(count);
            }
        });
        if (bar) {
            bar->finish();
        }

        const QString failure = writeImage(raster, options.output, options.format);
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "%s: cannot write %s: %s\n", Program, options.output.c_str(),
                         qPrintable(failure));
            return 1;
        }
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: not enough memory for a %dx%d image\n", Program, options.width,
                     options.height);
        return 1;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s: %s\n", Program, failure.what());
        return 1;
    }
    return 0;
}
