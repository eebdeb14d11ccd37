/*
 * Writes small files into a temporary folder and checks what readRecipeFile answers for each. The
 * images come from the real encoder: withRecipe prepares an ImageFile, imageBytes encodes it over
 * a patterned raster and writeBytes puts the result on disk, so a recipe is followed from value to
 * file and back. The other files give no recipe, and each must be refused with its own problem and
 * error number.
 */
#include "formats/RecipeFile.h"

#include "fileio/SafeWrite.h"
#include "formats/ImageWriter.h"
#include "formats/RasterSource.h"
#include "tests/formats/Pattern.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace tesvel::formats {
namespace {

namespace fs = std::filesystem;
using Problem = RecipeRead::Problem;

// The numbers 64 and 32 differ, and so do the channels of each colour, so a reader that swapped
// them would fail the comparison.
const Recipe Tile{64,
                  32,
                  true,
                  {rgb(1, 2, 3), rgb(4, 5, 6), rgb(1, 2, 3), rgb(7, 8, 9), rgb(10, 11, 12),
                   rgb(7, 8, 9), rgb(1, 2, 3), rgb(4, 5, 6), rgb(1, 2, 3)}};

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    // The stream is a temporary, closed at the end of this statement, so the bytes are written out
    // before the file is read.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> imageBytes(const ImageFile& file) {
    return test::writeAll(file, test::patterned(file.width, file.height), 1).bytes;
}

class RecipeFileTest : public testing::Test {
protected:
    fs::path path(const std::string& name) const { return folder_.path() / name; }
    test::TemporaryFolder folder_{"recipe-file"};
};

TEST_F(RecipeFileTest, APngOfOursGivesItsRecipeAndABmpHasNone) {
    const ImageFile png = withRecipe({64, 32, Format::Png}, Tile);
    writeBytes(path("tile.png"), imageBytes(png));
    const RecipeRead read = readRecipeFile(path("tile.png"));
    EXPECT_EQ(read.problem, Problem::None);
    EXPECT_EQ(read.recipe, Tile);

    const ImageFile bmp = withRecipe({64, 32, Format::Bmp}, Tile);
    EXPECT_TRUE(bmp.texts.empty()) << "a BMP keeps no text";
    writeBytes(path("tile.bmp"), imageBytes(bmp));
    EXPECT_EQ(readRecipeFile(path("tile.bmp")).problem, Problem::Bmp);
}

// Only a regular file is read; the others are refused at once, a FIFO without a writer too.
TEST_F(RecipeFileTest, EveryOtherKindOfFileIsRefusedWithoutWaiting) {
    writeBytes(path("plain.png"), imageBytes({8, 8, Format::Png}));
    // The keyword is right but "-s 1" is no whole recipe, which must be told apart from having no
    // text at all.
    writeBytes(path("other.png"),
               imageBytes({8, 8, Format::Png, Compression::Fast, {{"tesvel:colours", "-s 1"}}}));
    writeBytes(path("text.png"), {'h', 'e', 'l', 'l', 'o'});
    std::vector<std::uint8_t> cut = imageBytes(withRecipe({8, 8, Format::Png}, Tile));
    // The text chunk starts at 33 and its content at 33 + 8 + 14 + 1 = 56, so 60 bytes end four
    // bytes into the recipe.
    cut.resize(60);
    writeBytes(path("cut.png"), cut);
    // An ordinary open of a FIFO for reading blocks until a writer comes, so a reader without a
    // guard would hang here.
    ASSERT_EQ(::mkfifo(path("fifo.png").c_str(), 0600), 0);
    fs::create_directory(path("folder.png"));
    struct Case {
        fs::path file;
        Problem problem;
        int error;
    };
    const Case cases[] = {
        {path("plain.png"), Problem::NoRecipe, 0},
        {path("other.png"), Problem::NotARecipe, 0},
        {path("text.png"), Problem::NotPng, 0},
        {path("cut.png"), Problem::Damaged, 0},
        {path("missing.png"), Problem::CannotOpen, ENOENT},
        {path("fifo.png"), Problem::NotAFile, 0},
        {path("folder.png"), Problem::NotAFile, 0},
        {"/dev/zero", Problem::NotAFile, 0},
    };
    for (const Case& c : cases) {
        const RecipeRead read = readRecipeFile(c.file);
        EXPECT_EQ(read.problem, c.problem) << c.file;
        EXPECT_EQ(read.error, c.error) << c.file;
        EXPECT_FALSE(read.recipe.has_value()) << c.file;
    }
}

}  // namespace
}  // namespace tesvel::formats
