// The recipe a PNG of tesvel-render keeps, as other programs show it, and --colours-from.
#include "generation/Recipe.h"
#include "generation/Tile.h"
#include "tests/cli/Runner.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace tesvel {
namespace {

namespace fs = std::filesystem;
using test::contentOf;
using test::Finished;

// What a shell command prints on its standard output.
std::string outputOf(const std::string& command) {
    // An empty result can mean that the command did not start or that it printed nothing, and its
    // exit status is dropped, so callers must check the text itself.
    std::string out;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    std::array<char, 4096> buffer{};
    // Reads to the end before closing the pipe, so the command can write all it has. Appending by
    // count keeps zero bytes.
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
        out.append(buffer.data(), n);
    }
    ::pclose(pipe);
    return out;
}

// Each test gets a fresh fixture, and so its own folder. Tests pass bare file names to render()
// and reach the same files through path().
class RecipeTest : public testing::Test {
protected:
    Finished render(const std::vector<std::string>& arguments) {
        return test::runRenderer(folder_, arguments);
    }
    fs::path path(const std::string& name) const { return folder_ / name; }

    // Must stay declared before folder_, which refers into it: members are initialised in the
    // order of declaration.
    test::TemporaryFolder temporary_{"recipe"};
    const fs::path& folder_ = temporary_.path();
};

// Only the first has a '#', so both spellings are tried wherever these are passed.
const std::vector<std::string> Four{"#c04020", "20a0c0", "e0e040", "406080"};
// With -t, four seeds A B C D are mirrored to the nine A B A, C D C, A B A, which makes opposite
// edges equal. Each colour is quoted because a shell takes a word that begins with '#' as a
// comment.
const std::string TileRecipe =
    "-s 30x20 -t '#c04020' '#20a0c0' '#c04020' '#e0e040' '#406080' '#e0e040' '#c04020' "
    "'#20a0c0' '#c04020'";

// pngcheck reads the chunk as any program does, and a shell given its text after the program's
// name makes the same file again.
TEST_F(RecipeTest, PngcheckShowsTheArgumentsThatRenderThePictureAgain) {
    // The options come in another order than in the recipe, so the recipe cannot be a mere copy of
    // the command line.
    std::vector<std::string> arguments{"-t", "-s", "30x20", "-o", "tile.png"};
    arguments.insert(arguments.end(), Four.begin(), Four.end());
    ASSERT_EQ(render(arguments).exitCode, 0);
    const std::string shown = outputOf("pngcheck -t '" + path("tile.png").string() + "' 2>&1");
    // The newline at the end of the searched text makes sure that nothing follows the last colour,
    // such as the output's name.
    EXPECT_NE(shown.find("tesvel:colours:\n    " + TileRecipe + "\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("OK: "), std::string::npos) << shown;

    // The recipe names no output, so one is added. The '&&' keeps the renderer from running in
    // another folder if cd fails.
    ASSERT_EQ(std::system(("cd '" + folder_.string() + "' && '" + TESVEL_RENDER_BINARY + "' " +
                           TileRecipe + " -o again.png")
                              .c_str()),
              0);
    // Equal bytes cover the text chunk too, so the second picture holds the same recipe as the
    // first.
    EXPECT_EQ(contentOf(path("again.png")), contentOf(path("tile.png")));
}

TEST_F(RecipeTest, ABmpIsAsBefore) {
    ASSERT_EQ(render({"-s", "30x20", "-o", "a.bmp"}).exitCode, 0);
    // A PNG text chunk stores its keyword uncompressed, so a plain search of the bytes is enough
    // to tell whether one is there.
    EXPECT_EQ(contentOf(path("a.bmp")).find("tesvel:colours"), std::string::npos);
}

std::vector<std::string> with(std::vector<std::string> options,
                              const std::vector<std::string>& more) {
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

// The file's colours and tile, at its size or the one given, make the bytes that the colours
// given by hand make; --print-colours prints them.
TEST_F(RecipeTest, ColoursFromAPngRenderItAgainAtItsSizeOrAnother) {
    ASSERT_EQ(render(with({"-t", "-s", "30x20", "-o", "tile.png"}, Four)).exitCode, 0);
    const Finished again = render({"--colours-from", "tile.png", "-o", "again.png"});
    EXPECT_EQ(again.exitCode, 0) << again.error;
    EXPECT_EQ(again.error, "");
    EXPECT_EQ(contentOf(path("again.png")), contentOf(path("tile.png")));

    // The reference is made from the four colours by hand. The run after it gives no -t, so the
    // tile must come from the PNG, while its -s has to win over the stored 30x20.
    ASSERT_EQ(render(with({"-t", "-s", "64x48", "-o", "large.bmp"}, Four)).exitCode, 0);
    EXPECT_EQ(render({"--colours-from=tile.png", "-s", "64x48", "-o", "from.bmp"}).exitCode, 0);
    EXPECT_EQ(contentOf(path("from.bmp")), contentOf(path("large.bmp")));

    const Finished printed = render({"--colours-from", "tile.png", "--print-colours"});
    EXPECT_EQ(printed.exitCode, 0) << printed.error;
    // The nine mirrored colours are printed, not the four that were given, and without '#'.
    EXPECT_EQ(printed.out, "c04020 20a0c0 c04020 e0e040 406080 e0e040 c04020 20a0c0 c04020\n");
}

// Exit status 1 and one line naming the file; nothing is written.
TEST_F(RecipeTest, AFileWithoutColoursIsAnErrorThatNamesIt) {
    ASSERT_EQ(render({"-s", "8x4", "-o", "plain.bmp"}).exitCode, 0);
    ASSERT_EQ(render({"-s", "8x4", "-o", "ours.png"}).exitCode, 0);
    std::string ours = contentOf(path("ours.png"));
    // Without the chunk after IHDR: the file as another program writes it.
    const std::size_t chunk = 12 + static_cast<unsigned char>(ours[36]);
    std::ofstream(path("plain.png"), std::ios::binary)
        << ours.substr(0, 33) + ours.substr(33 + chunk);
    // Flips one bit in the last byte of the chunk's CRC, so the text is intact but its checksum no
    // longer fits. This has to follow the writing of plain.png, which is cut from the unchanged
    // bytes.
    ours[33 + chunk - 1] = static_cast<char>(ours[33 + chunk - 1] ^ 1);
    std::ofstream(path("damaged.png"), std::ios::binary) << ours;
    std::ofstream(path("notes.png")) << "not a picture\n";
    // Nothing ever writes to this FIFO, so an ordinary blocking open for reading would hang the
    // run instead of giving the message.
    ASSERT_EQ(::mkfifo(path("fifo.png").c_str(), 0600), 0);
    const std::pair<std::string, std::string> cases[] = {
        {"plain.png",
         "'plain.png' holds no colours: it is a PNG, but without a "
         "\"tesvel:colours\" text"},
        {"plain.bmp", "'plain.bmp' is a BMP, which keeps no colours: give a PNG that Tesvel wrote"},
        {"notes.png", "'notes.png' is not a PNG image: give a PNG that Tesvel wrote"},
        {"damaged.png", "'damaged.png' is damaged before its image data"},
        {"missing.png", "cannot open 'missing.png': No such file or directory"},
        {"fifo.png", "'fifo.png' is not a regular file: give a PNG that Tesvel wrote"},
        {".", "'.' is not a regular file: give a PNG that Tesvel wrote"},
    };
    for (const auto& [file, message] : cases) {
        const Finished run = render({"--colours-from", file, "-o", "out.png"});
        EXPECT_EQ(run.exitCode, 1) << file;
        EXPECT_EQ(run.error, "tesvel-render: " + message + "\n") << file;
        // All cases share one output name, so a file left by one would also fail those after it.
        EXPECT_FALSE(fs::exists(path("out.png"))) << file;
    }
}

// These are usage errors: status 2 and a pointer to the help, where an unusable file gives status
// 1 without it.
TEST_F(RecipeTest, ColoursFromTakesNoOtherColoursAndATileNeedsColoursThatRepeat) {
    ASSERT_EQ(render({"-s", "8x4", "-o", "ours.png"}).exitCode, 0);
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {with({"--colours-from", "ours.png"}, Four),
         "give either colours or '--colours-from', not both"},
        {{"--colours-from", "ours.png", "--preset", "random9"},
         "give either '--preset' or '--colours-from', not both"},
        {{"--colours-from"}, "option '--colours-from' needs a file name"},
        {{"--colours-from="}, "option '--colours-from' needs a file name"},
        {{"--colours-from", "ours.png", "-t"},
         "option '--tileable' needs seeds that repeat, and those of 'ours.png' do not: the "
         "four corners must be one colour"},
    };
    for (const auto& [arguments, message] : cases) {
        // The output option goes first so that a bare "--colours-from" ends the command line; put
        // after it, "-o" could be taken as its file name.
        const Finished run = render(with({"-o", "out.png"}, arguments));
        EXPECT_EQ(run.exitCode, 2) << message;
        EXPECT_EQ(run.error, "tesvel-render: " + message + " (see 'tesvel-render --help')\n");
    }
}

}  // namespace
}  // namespace tesvel
