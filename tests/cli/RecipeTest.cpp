// The recipe a PNG of tesvel-render keeps, as other programs show it, and --colours-from.
#include "generation/Recipe.h"
#include "generation/Tile.h"
#include "tests/cli/Runner.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace tesvel {
namespace {

namespace fs = std::filesystem;
using test::contentOf;
using test::Finished;

// What a shell command prints on its standard output.
std::string outputOf(const std::string& command) {
    std::string out;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    std::array<char, 4096> buffer{};
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
        out.append(buffer.data(), n);
    }
    ::pclose(pipe);
    return out;
}

class RecipeTest : public testing::Test {
protected:
    Finished render(const std::vector<std::string>& arguments) {
        return test::runRenderer(folder_, arguments);
    }
    fs::path path(const std::string& name) const { return folder_ / name; }

    test::TemporaryFolder temporary_{"recipe"};
    const fs::path& folder_ = temporary_.path();
};

const std::vector<std::string> Four{"#c04020", "20a0c0", "e0e040", "406080"};
const std::string TileRecipe =
    "-s 30x20 -t '#c04020' '#20a0c0' '#c04020' '#e0e040' '#406080' '#e0e040' '#c04020' "
    "'#20a0c0' '#c04020'";

// pngcheck reads the chunk as any program does, and a shell given its text after the program's
// name makes the same file again.
TEST_F(RecipeTest, PngcheckShowsTheArgumentsThatRenderThePictureAgain) {
    std::vector<std::string> arguments{"-t", "-s", "30x20", "-o", "tile.png"};
    arguments.insert(arguments.end(), Four.begin(), Four.end());
    ASSERT_EQ(render(arguments).exitCode, 0);
    const std::string shown = outputOf("pngcheck -t '" + path("tile.png").string() + "' 2>&1");
    EXPECT_NE(shown.find("tesvel:colours:\n    " + TileRecipe + "\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("OK: "), std::string::npos) << shown;

    ASSERT_EQ(std::system(("cd '" + folder_.string() + "' && '" + TESVEL_RENDER_BINARY + "' " +
                           TileRecipe + " -o again.png")
                              .c_str()),
              0);
    EXPECT_EQ(contentOf(path("again.png")), contentOf(path("tile.png")));
}

TEST_F(RecipeTest, ABmpIsAsBefore) {
    ASSERT_EQ(render({"-s", "30x20", "-o", "a.bmp"}).exitCode, 0);
    EXPECT_EQ(contentOf(path("a.bmp")).find("tesvel:colours"), std::string::npos);
}

}  // namespace
}  // namespace tesvel
