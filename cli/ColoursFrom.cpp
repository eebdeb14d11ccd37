/*
 * Fills in the seeds, and where they apply the size and tiling, from the recipe kept in the image
 * file the options name. takeColoursFrom() merges what was read into its own copy of the options,
 * and problemOf() words a failed read as one line quoting the file. An unreadable recipe comes
 * back as ColoursFromFailure, but seeds that cannot tile as UsageError, so the caller can tell the
 * two apart.
 */
#include "cli/ColoursFrom.h"

#include "formats/RecipeFile.h"
#include "generation/Quote.h"
#include "generation/Tile.h"

#include <cstring>

namespace tesvel::cli {

namespace {

std::string problemOf(const std::string& file, const formats::RecipeRead& read) {
    using Problem = formats::RecipeRead::Problem;
    const std::string name = shellQuoted(file);
    switch (read.problem) {
        case Problem::None:
            break;
        case Problem::CannotOpen:
            return "cannot open " + name + ": " + std::strerror(read.error);
        case Problem::ReadError:
            return "cannot read " + name + ": " + std::strerror(read.error);
        case Problem::NotAFile:
            return name + " is not a regular file: give a PNG that Tesvel wrote";
        case Problem::Bmp:
            return name + " is a BMP, which keeps no colours: give a PNG that Tesvel wrote";
        case Problem::NotPng:
            return name + " is not a PNG image: give a PNG that Tesvel wrote";
        case Problem::NoRecipe:
            return name + " holds no colours: it is a PNG, but without a \"tesvel:colours\" text";
        case Problem::Damaged:
            return name + " is damaged before its image data";
        case Problem::TooLarge:
            return name + " holds more before its image data than a PNG of Tesvel's";
        case Problem::NotARecipe:
            return "the \"tesvel:colours\" text in " + name + " is not a size and nine colours";
    }
    return {};
}

}  // namespace

std::variant<Options, UsageError, ColoursFromFailure> takeColoursFrom(Options options) {
    // With help or version asked for, the file is not even opened, so a bad one cannot get in
    // their way.
    if (!options.coloursFrom || options.help || options.version) {
        return options;
    }
    const formats::RecipeRead read = formats::readRecipeFile(*options.coloursFrom);
    if (!read.recipe) {
        return ColoursFromFailure{problemOf(*options.coloursFrom, read)};
    }
    options.colors = read.recipe->seeds;
    // Either side can turn tiling on and neither can turn it off.
    options.tileable = options.tileable || read.recipe->tile;
    if (!options.sizeGiven) {
        options.width = read.recipe->width;
        options.height = read.recipe->height;
    }
    // Checked only after the merge, because the seeds are now the file's and the recipe itself may
    // have asked for tiling.
    if (options.tileable) {
        if (const auto problem = repeatProblem(options.colors)) {
            return UsageError{"option '--tileable' needs seeds that repeat, and those of " +
                              shellQuoted(*options.coloursFrom) + " do not: " + *problem};
        }
    }
    return options;
}

}  // namespace tesvel::cli
