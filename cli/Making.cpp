#include "cli/Making.h"

#include "cli/Output.h"
#include "cli/Rows.h"
#include "formats/RecipeFile.h"
#include "generation/Quote.h"

#include <new>

#include <sys/stat.h>

namespace tesvel::cli {

namespace {

// Whether the output is a file written beside its place, which can start again from nothing, so
// that the rows may be checked for black as they are written; a wrong guess costs only speed.
bool startsAgain(const std::string& output) {
    struct stat status {};
    return !namedDescriptor(output) &&
           (::stat(output.c_str(), &status) != 0 || S_ISREG(status.st_mode));
}

std::optional<Failure> make(const Options& options, const formats::ImageFile& file,
                            const SeedColors& seeds, const std::string& output, int threads,
                            ProgressBar* bar) {
    constexpr std::int64_t Steps = 1000;
    // The preparation's fraction so far, and where the bar's stage began: each stage's bar
    // runs from 0 to 100 %. Fractions only rise, so any reported in a stage is past stageFrom,
    // which is then below 1. The image source reports from one thread at a time, in order.
    double reached = 0;
    double stageFrom = 0;
    bool writing = false;  // the bar shows the writing
    Rows rows(
        options, seeds, threads,
        [&](double fraction) {
            reached = fraction;
            if (bar != nullptr && bar->running()) {
                bar->update(
                    static_cast<std::int64_t>((fraction - stageFrom) / (1 - stageFrom) * Steps));
            }
        },
        [&](ImageSource::Stage stage) {
            stageFrom = reached;
            if (bar != nullptr) {
                if (writing) {
                    bar->stop();  // where the writing found black
                    writing = false;
                }
                bar->start(stage == ImageSource::Stage::Checking ? "checking" : "rendering", Steps);
            }
        },
        startsAgain(output) ? ImageSource::Check::InRows : ImageSource::Check::First);
    const auto failed = writeImage(
        formats::withRecipe(file, {options.width, options.height, options.tileable, seeds}), rows,
        output, threads,
        [&] {
            if (bar != nullptr) {
                bar->start(rows.streams() ? "rendering" : "writing", options.height);
                writing = true;
            }
        },
        [&](int done) {
            if (bar != nullptr) {
                bar->update(done);
            }
        });
    if (failed) {
        if (bar != nullptr) {
            bar->stop();
        }
        return Failure{*failed, true};
    }
    if (bar != nullptr) {
        bar->finish();
    }
    return std::nullopt;
}

}  // namespace

std::optional<Failure> makeImage(const Options& options, const formats::ImageFile& file,
                                 const SeedColors& seeds, const std::string& output, int threads,
                                 ProgressBar* bar) {
    std::optional<Failure> failure;
    try {
        return make(options, file, seeds, output, threads, bar);
    } catch (const std::bad_alloc&) {
        failure = Failure{"not enough memory for a " + size(options) + " image"};
    } catch (const ImageSource::NeedsRaster& error) {
        failure = Failure{"cannot render a " + size(options) +
                          " image of these colours: " + phrase(error.what())};
    } catch (const std::exception& error) {
        failure = Failure{error.what()};
    }
    if (bar != nullptr && bar->running()) {
        bar->stop();
    }
    return failure;
}

std::string target(const std::string& output) {
    return output == "-" ? "to standard output" : shellQuoted(output);
}

std::string size(const Options& options) {
    return std::to_string(options.width) + "x" + std::to_string(options.height);
}

}  // namespace tesvel::cli
