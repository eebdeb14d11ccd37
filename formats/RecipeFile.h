#pragma once

#include "formats/ImageWriter.h"
#include "generation/Recipe.h"

#include <optional>
#include <string>

namespace tesvel::formats {

// The file of an image with its recipe in a tEXt chunk "tesvel:colours", for a PNG; a BMP
// has no place for one and stays as it is.
ImageFile withRecipe(ImageFile file, const Recipe& recipe);

// What reading the recipe of an image file found: the recipe, or why there is none. The
// programs word the messages.
struct RecipeRead {
    enum class Problem {
        None,        // recipe holds it
        CannotOpen,  // error says why
        NotAFile,    // a folder, FIFO, device or socket: only a regular file is read
        Bmp,
        NotPng,
        NoRecipe,    // a PNG without the chunk before its image data
        Damaged,     // cut short or a CRC wrong before the image data
        TooLarge,    // more before the image data than any PNG of ours holds
        NotARecipe,  // the chunk is there, and its text is no recipe
        ReadError,   // error says why
    };

    Problem problem = Problem::None;
    std::optional<Recipe> recipe;
    int error = 0;  // the system's errno for CannotOpen and ReadError
};

// Reads the recipe of the file named, by the rules of findPngText: only the chunks before the
// image data, and only from a regular file, which is opened without waiting (a FIFO without a
// writer would hold it for ever) and checked on the descriptor opened.
RecipeRead readRecipeFile(const std::string& path);

}  // namespace tesvel::formats
