// tesvel-render: the desktop program's images from the command line, at any size.
#include "cli/Batch.h"
#include "cli/ColoursFrom.h"
#include "cli/Making.h"
#include "cli/Options.h"
#include "cli/Output.h"
#include "cli/Places.h"
#include "cli/Quote.h"
#include "cli/Rows.h"
#include "fileio/Interrupt.h"
#include "generation/ImageSource.h"
#include "generation/Presets.h"
#include "generation/Tile.h"
#include "machine/Budget.h"
#include "machine/Plan.h"
#include "machine/Processors.h"
#include "machine/Threads.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

using namespace tesvel;
using namespace tesvel::cli;

constexpr const char* Program = "tesvel-render";

// The engine is taken by reference and advanced by the draw, so the same seed and preset start
// from the same state. The return after the switch serves only a value outside the enum.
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

// Exit status 2 marks a request refused as given, apart from the 1 that failure() returns for work
// that could not be done.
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

// The first seed of a preset: the one given, or one from the clock, printed so that the
// pictures can be made again.
std::uint32_t firstSeed(const Options& options) {
    if (options.seed) {
        return *options.seed;
    }
    const std::uint32_t seed = seedFromTime(std::chrono::system_clock::now());
    std::fprintf(stderr, "%s: seed %u (give --seed %u to make %s again)\n", Program, seed, seed,
                 options.count > 1 ? "these pictures" : "this picture");
    return seed;
}

// The images the options ask for: one of the colours given, or the preset's from the seeds
// that follow the first, wrapping past 4294967295 to 0.
Images imagesOf(const Options& options) {
    Images images{options.count, {}, {}};
    if (options.preset) {
        images.seeds = [preset = *options.preset, first = firstSeed(options)](int index) {
            RandomEngine engine(first + static_cast<std::uint32_t>(index));
            return presetColors(preset, engine);
        };
    } else {
        images.seeds = [colors = options.colors](int) { return colors; };
    }
    if (options.names) {
        images.output = [names = *options.names](int index) { return names.name(index + 1); };
    } else {
        images.output = [output = options.output](int) { return output; };
    }
    return images;
}

// Notes each tile whose edges will not meet; of many, by name.
void noteTileEdges(const Options& options, const Images& images) {
    if (options.width < 2 || options.height < 2) {
        note("the tile's edges will not meet: a side of 1 has nothing to repeat");
        return;
    }
    for (int index = 0; index < images.count; ++index) {
        if (!tileEdgesMeet(images.seeds(index), options.width, options.height)) {
            note(images.count > 1 ? "the edges of " + shellQuoted(images.output(index)) +
                                        " will not meet: black on them is painted in another "
                                        "order"
                                  : "the tile's edges will not meet: black on them is painted "
                                    "in another order");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    fileio::removeTemporariesOnExit({SIGINT, SIGTERM, SIGHUP});
    // A reader that leaves a FIFO or a pipe fails the write with EPIPE, told as any failed write,
    // instead of ending the process in the middle of a batch.
    std::signal(SIGPIPE, SIG_IGN);
    const auto parsed = parseOptions(argc, argv);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        return usageError(error->message);
    }
    const auto taken = takeColoursFrom(std::get<Options>(parsed));
    if (const auto* error = std::get_if<UsageError>(&taken)) {
        return usageError(error->message);
    }
    if (const auto* failed = std::get_if<ColoursFromFailure>(&taken)) {
        return failure(failed->message);
    }
    const Options& options = std::get<Options>(taken);
    if (options.help) {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s %s\n", Program, TESVEL_VERSION);
        return 0;
    }
    if (!options.printColours && sharesStandardError(options.output)) {
        return usageError("'-o " + options.output +
                          "' would mix the image with the messages on standard error: give "
                          "another file, or send standard error elsewhere");
    }
    const Images images = imagesOf(options);
    if (options.printColours) {
        for (int index = 0; index < images.count && std::ferror(stdout) == 0; ++index) {
            std::printf("%s\n", colourArguments(images.seeds(index)).c_str());
        }
        if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
            return failure(std::string("cannot write the colours to standard output: ") +
                           std::strerror(errno));
        }
        return 0;
    }
    if (const std::optional<int> fd = namedDescriptor(options.output); fd && isatty(*fd) != 0) {
        return usageError("'-o " + options.output +
                          "' would write image data to a terminal: redirect it or give a file");
    }
    if (const auto shared =
            images.count > 1 ? firstSharedPlace(images.count, images.output) : std::nullopt) {
        const auto [first, second] = *shared;
        return usageError(shellQuoted(images.output(first)) + " and " +
                          shellQuoted(images.output(second)) + " are one file, so image " +
                          std::to_string(second + 1) + " would replace image " +
                          std::to_string(first + 1) + ": give each image a file of its own");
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

    bool mayHoldRaster = false;
    for (int index = 0; index < images.count && !mayHoldRaster; ++index) {
        mayHoldRaster = Rows::mayHoldRaster(options, images.seeds(index));
    }
    // Under a limit the plan needs what the process holds, which only /proc tells.
    if (machine::spareAddressSpace() && !machine::addressSpaceMeasured()) {
        note("the memory in use cannot be measured without /proc: the whole limit is planned for");
    }
    machine::ThreadBudget::process().leaveWorkersToExit();
    try {
        // Small images go side by side, each on one thread, as many as the registry of hidden
        // files can remove when a signal comes.
        const machine::Plan plan({options.width, options.height, mayHoldRaster,
                                  options.threads.value_or(machine::availableProcessors()),
                                  std::min(images.count, fileio::RegisteredAtOnce)});
        if (!plan.fits()) {
            return failure("not enough memory for a " + size(options) + " image");
        }
        // After the refusals, so that it comes only with a tile that is made.
        if (options.tileable) {
            noteTileEdges(options, images);
        }
        int code = 0;
        plan.run([&] { code = makeImages(options, file, images, plan.threads(), plan.atOnce()); });
        return code;
    } catch (const std::bad_alloc&) {
        return failure("not enough memory for a " + size(options) + " image");
    } catch (const std::exception& error) {
        return failure(error.what());
    }
}
