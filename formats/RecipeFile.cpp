/*
 * Puts a recipe into an image's list of texts and gets it back from a file on disk. Reading goes
 * through open, a check of the file type, findPngText with a lambda over read(), and readRecipe on
 * the text found; the first step that fails decides the Problem. The lambda leaves its errno in a
 * local that the result picks up afterwards.
 */
#include "formats/RecipeFile.h"

#include "fileio/Descriptor.h"
#include "formats/PngText.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesvel::formats {

namespace {

using fileio::Descriptor;

// The switch has no default, so a compiler can warn when a Status is added without a case here.
// The return after it serves values outside the enumerators.
RecipeRead::Problem problemOf(PngText::Status status) {
    using Status = PngText::Status;
    using Problem = RecipeRead::Problem;
    switch (status) {
        case Status::Found:
            return Problem::None;
        case Status::Missing:
            return Problem::NoRecipe;
        case Status::Bmp:
            return Problem::Bmp;
        case Status::NotPng:
            return Problem::NotPng;
        case Status::Damaged:
            return Problem::Damaged;
        case Status::TooLarge:
            return Problem::TooLarge;
        case Status::ReadError:
            return Problem::ReadError;
    }
    return Problem::Damaged;
}

}  // namespace

ImageFile withRecipe(ImageFile file, const Recipe& recipe) {
    if (file.format == Format::Png) {
        file.texts.push_back({std::string(RecipeKeyword), recipeText(recipe)});
    }
    return file;
}

RecipeRead readRecipeFile(const std::string& path) {
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        // errno is copied into the result before the Descriptor is destroyed, so its cleanup
        // cannot change the value reported.
        return {RecipeRead::Problem::CannotOpen, std::nullopt, errno};
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        return {RecipeRead::Problem::ReadError, std::nullopt, errno};
    }
    if (!S_ISREG(status.st_mode)) {
        return {RecipeRead::Problem::NotAFile, std::nullopt, 0};
    }
    int error = 0;
    const PngText found = findPngText(
        [&](std::span<std::uint8_t> out) -> std::optional<std::size_t> {
            for (;;) {
                const ssize_t got = ::read(fd.get(), out.data(), out.size());
                if (got >= 0) {
                    return static_cast<std::size_t>(got);
                }
                // A read interrupted by a signal is tried again. A return of 0 goes through as the
                // end of the file, which findPngText judges.
                if (errno != EINTR) {
                    error = errno;
                    return std::nullopt;
                }
            }
        },
        RecipeKeyword);
    if (found.status != PngText::Status::Found) {
        // `error` is still 0 unless read() failed, so only ReadError carries a system error from
        // here.
        return {problemOf(found.status), std::nullopt, error};
    }
    std::optional<Recipe> recipe = readRecipe(found.text);
    if (!recipe) {
        return {RecipeRead::Problem::NotARecipe, std::nullopt, 0};
    }
    return {RecipeRead::Problem::None, recipe, 0};
}

}  // namespace tesvel::formats
