/*
 * Runs the command-line renderer as a separate process and compares what it writes with pictures
 * made in this process by the library. A test joins argument lists using with(), passes them to
 * the fixture's render(), and then checks the exit code, the text on standard error and the image
 * bytes. The expected bytes come from expectedBmp() and expectedTile(), which call the generator
 * and the BMP encoder directly, or from another run that must agree. Messages are often compared
 * whole, so rewording one in the program means changing it here as well.
 */
#include "formats/Bmp.h"
#include "generation/Subdivide.h"
#include "generation/Tile.h"
#include "tests/cli/Runner.h"
#include "tests/support/BmpReader.h"
#include "tests/support/FifoReader.h"
#include "tests/support/Files.h"
#include "tests/support/PngReader.h"

#include <QImage>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesvel {
namespace {

namespace fs = std::filesystem;
using test::Finished;

using test::contentOf;

// Gives nullopt when decodeBmp does, so callers assert has_value() before they look at a pixel.
// The cast only changes how the bytes are viewed; nothing is copied here.
std::optional<Raster> decode(const std::string& bytes) {
    return test::decodeBmp({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// The reference picture, painted by generate() in this process with no command line involved. The
// count it fills in is of no use here and is dropped.
Raster rendered(const SeedColors& seeds, int width, int height) {
    Raster raster(width, height);
    std::int32_t count = 0;
    generate(raster, seeds, count, {});
    return raster;
}

// Built from an iterator pair, not a C string, so the zero bytes that a BMP is full of do not cut
// it short.
std::string bmpOf(const Raster& raster) {
    const std::vector<std::uint8_t> bytes = formats::encodeBmp(raster);
    return {bytes.begin(), bytes.end()};
}

std::string expectedBmp(const SeedColors& seeds, int width, int height) {
    return bmpOf(rendered(seeds, width, height));
}

// The top-left width x height of the exact image one pixel larger each way.
std::string expectedTile(const SeedColors& seeds, int width, int height) {
    // For a 30x20 tile this paints 31x21 and the loops below copy columns 0 to 29 and rows 0 to
    // 19. Painting 30x20 directly would give different pixels, because the last row and column
    // would then hold the seeds.
    const Raster whole = rendered(seeds, width + 1, height + 1);
    Raster tile(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            tile.setPixel(x, y, whole.pixel(x, y));
        }
    }
    return bmpOf(tile);
}

// A fresh folder for each test, where the renderer runs.
class RenderTest : public testing::Test {
protected:
    // The folder is the working directory of the run, so a relative -o name lands where path()
    // looks for it.
    Finished render(const std::vector<std::string>& arguments) {
        return test::runRenderer(folder_, arguments);
    }
    fs::path path(const std::string& name) const { return folder_ / name; }

    test::TemporaryFolder temporary_{"render"};
    // Must stay declared after temporary_: members are initialised in the order of declaration,
    // and this reference is bound to the path that temporary_ holds.
    const fs::path& folder_ = temporary_.path();
};

constexpr ColorValue Grey = rgb(128, 128, 128);

// Nine colours row by row from the top left, written with and without '#' and in both cases of
// letter, so each run that uses them also tests the parsing. ColourSeeds must hold the same nine
// in the same order. No seed is black, yet each channel is zero in some of them.
const std::vector<std::string> Colours{"#ff0000", "808080",  "#00FF00", "#808080", "#808080",
                                       "#808080", "#0000ff", "#808080", "#ffffff"};
const SeedColors ColourSeeds{rgb(255, 0, 0), Grey,           rgb(0, 255, 0), Grey, Grey,
                             Grey,           rgb(0, 0, 255), Grey,           White};

// Takes the options by value and returns the extended copy, so a shared list can be reused for the
// next run. The order is kept: a list that ends in "--seed" gets its value from the first of the
// added words.
std::vector<std::string> with(std::vector<std::string> options,
                              const std::vector<std::string>& more) {
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

// With no arguments at all, the name, the format, the 200x100 size and the two white corners are
// all defaults of the program.
TEST_F(RenderTest, DefaultIsTheDesktopProgramsStartingImageAsTesvelBmp) {
    const Finished run = render({});
    EXPECT_EQ(run.exitCode, 0) << run.error;
    EXPECT_EQ(contentOf(path("tesvel.bmp")), expectedBmp({.UL = White, .DR = White}, 200, 100));
}

// A byte comparison covers the header and the row padding as well as the pixels.
TEST_F(RenderTest, NineColoursGiveTheSameBytesAsTheLibrary) {
    ASSERT_EQ(render(with({"-o", "seeds.bmp"}, Colours)).exitCode, 0);
    EXPECT_EQ(contentOf(path("seeds.bmp")), expectedBmp(ColourSeeds, 200, 100));
}

// The two runs also spell the options differently, short with a separate value and long with '='.
// A width of 301 gives BMP rows of 903 bytes padded to 904, so a reader or writer that forgot the
// padding would shift the rows.
TEST_F(RenderTest, PngHoldsTheSamePixelsAsBmp) {
    ASSERT_EQ(render(with({"-s", "301x157", "-o", "a.bmp"}, Colours)).exitCode, 0);
    ASSERT_EQ(render(with({"--size=301x157", "--output=a.png"}, Colours)).exitCode, 0);
    const std::optional<Raster> bmp = decode(contentOf(path("a.bmp")));
    ASSERT_TRUE(bmp.has_value());
    const QImage png(QString::fromStdString(path("a.png").string()), "PNG");
    ASSERT_EQ(png.size(), QSize(301, 157));
    for (int y = 0; y < 157; ++y) {
        for (int x = 0; x < 301; ++x) {
            const QRgb p = png.pixel(x, y);
            // Asserting stops at the first wrong pixel; expecting could print a message for each
            // of the 47,257.
            ASSERT_EQ(rgb(qRed(p), qGreen(p), qBlue(p)), bmp->pixel(x, y)) << x << ", " << y;
        }
    }
}

// The second run joins the values to their options, down to "-o-", so equal output also shows that
// both spellings are parsed alike.
TEST_F(RenderTest, APresetAndASeedGiveTheSameBytesTwice) {
    const Finished first = render({"--preset", "random9", "--seed", "1234", "-o", "-"});
    const Finished second = render({"--preset=random9", "--seed=1234", "-o-"});
    ASSERT_EQ(first.exitCode, 0);
    // 54 bytes of BMP headers and 200 x 100 pixels of 3 bytes. A row of 600 bytes is already a
    // multiple of 4 and needs no padding.
    EXPECT_EQ(first.out.size(), 60'054U);
    EXPECT_EQ(first.out, second.out);
    EXPECT_TRUE(first.error.empty()) << "a given seed is not printed";

    // The neighbouring seed must give another picture; otherwise a program that ignored --seed
    // would pass the comparison above.
    const Finished other = render({"--preset", "random9", "--seed", "1235", "-o", "-"});
    EXPECT_NE(other.out, first.out);
}

TEST_F(RenderTest, WithoutASeedThePresetsSeedIsPrintedAndMakesThePictureAgain) {
    const Finished run = render({"--preset", "randomwp", "-o", "-"});
    ASSERT_EQ(run.exitCode, 0);
    const std::size_t at = run.error.find("seed ");
    ASSERT_NE(at, std::string::npos) << run.error;
    // The seed is the text between "seed " and the next space: at + 5 skips the five characters of
    // "seed ", and the same amount is taken off the end position to make a length.
    const std::string seed = run.error.substr(at + 5, run.error.find(' ', at + 5) - at - 5);
    const Finished again = render({"--preset", "randomwp", "--seed", seed, "-o", "-"});
    EXPECT_EQ(again.out, run.out);
}

// Sides of 1 and 2 leave little or nothing between the corner seeds, and the nine colours have to
// share those few pixels. Only the size is checked, since several seeds fall on the same pixel.
TEST_F(RenderTest, OddAndTinySizesRender) {
    for (const auto& [size, width, height] : {std::tuple{"1x1", 1, 1},
                                              {"2x2", 2, 2},
                                              {"3x1", 3, 1},
                                              {"1x7", 1, 7},
                                              {"201x99", 201, 99}}) {
        const Finished run = render(with({"-s", size, "-o", "-"}, Colours));
        ASSERT_EQ(run.exitCode, 0) << size << run.error;
        const std::optional<Raster> image = decode(run.out);
        ASSERT_TRUE(image.has_value()) << size;
        EXPECT_EQ(image->width(), width);
        EXPECT_EQ(image->height(), height);
    }
}

// Odd sides put the middle seeds on exact pixels: (3001 - 1) / 2 is 1500 and (2001 - 1) / 2 is
// 1000. Grey is therefore expected at the four edge middles and the centre, and the other four
// colours at the corners.
TEST_F(RenderTest, ALargeImageKeepsEverySeed) {
    ASSERT_EQ(render(with({"-s", "3001x2001", "-o", "large.bmp"}, Colours)).exitCode, 0);
    const std::optional<Raster> image = decode(contentOf(path("large.bmp")));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->pixel(0, 0), rgb(255, 0, 0));
    EXPECT_EQ(image->pixel(3000, 0), rgb(0, 255, 0));
    EXPECT_EQ(image->pixel(0, 2000), rgb(0, 0, 255));
    EXPECT_EQ(image->pixel(3000, 2000), White);
    for (const auto& [x, y] :
         {std::pair{1500, 0}, {0, 1000}, {1500, 1000}, {3000, 1000}, {1500, 2000}}) {
        EXPECT_EQ(image->pixel(x, y), Grey) << x << ", " << y;
    }
}

// Each of the nine pairs of image and format is rendered with one thread, with six and with the
// program's own choice. The output names have no extension, so the --format in each list is what
// settles the format.
TEST_F(RenderTest, EveryThreadCountGivesTheSameBytes) {
    // Black painted on a whole raster, rows streamed, and rows streamed after the check for black
    // that a zero in every channel asks for.
    const std::vector<std::vector<std::string>> images{
        {"--preset", "random4", "--seed", "3"}, {"--preset", "random9", "--seed", "3"}, Colours};
    const std::vector<std::vector<std::string>> files{
        {"--format", "bmp"}, {"--format", "png"}, {"--format", "png", "--compression", "small"}};
    for (const std::vector<std::string>& image : images) {
        for (const std::vector<std::string>& file : files) {
            const std::vector<std::string> arguments = with(with({"-s", "1601x1201"}, image), file);
            ASSERT_EQ(render(with(arguments, {"--threads=1", "-o", "one"})).exitCode, 0);
            ASSERT_EQ(render(with(arguments, {"--threads=6", "-o", "six"})).exitCode, 0);
            ASSERT_EQ(render(with(arguments, {"-o", "all"})).exitCode, 0);
            // Names the failing pair by the first two words of the image and the last of the
            // format, for example "--preset random4, small".
            const std::string what = image[0] + " " + image[1] + ", " + file.back();
            EXPECT_EQ(contentOf(path("six")), contentOf(path("one"))) << what;
            EXPECT_EQ(contentOf(path("all")), contentOf(path("one"))) << what;
        }
    }
}

// The output to "-" is the reference, and it is itself checked against the library before the file
// runs are compared with it. Without that check, both ways of writing could be wrong alike and
// still agree.
TEST_F(RenderTest, AFileThatFindsBlackPartwayStartsAgainWithTheExactBytes) {
    // Bright at the top, means that come out black at the bottom; and no black anywhere, though
    // every channel is zero somewhere.
    const std::vector<std::string> blackBelow{"ffffff", "ffffff", "ffffff", "ffffff", "ffffff",
                                              "ffffff", "010000", "000100", "010000"};
    const SeedColors blackBelowSeeds{White, White,        White,        White,       White,
                                     White, rgb(1, 0, 0), rgb(0, 1, 0), rgb(1, 0, 0)};
    struct Image {
        const char* what;
        std::vector<std::string> colours;
        SeedColors seeds;
    };
    const std::vector<std::vector<std::string>> files{
        {"--format", "bmp"}, {"--format", "png"}, {"--format", "png", "--compression", "small"}};
    for (const Image& image : {Image{"black below", blackBelow, blackBelowSeeds},
                               Image{"checked, no black", Colours, ColourSeeds}}) {
        for (const std::vector<std::string>& file : files) {
            const std::vector<std::string> arguments =
                with(with({"-s", "1601x1201"}, image.colours), file);
            // Standard output is checked for black before any row is written.
            const Finished checkedFirst = render(with(arguments, {"-o", "-"}));
            ASSERT_EQ(checkedFirst.exitCode, 0) << checkedFirst.error;
            const std::optional<Raster> pixels =
                file[1] == "bmp"
                    ? decode(checkedFirst.out)
                    : test::decodePng(
                          {reinterpret_cast<const std::uint8_t*>(checkedFirst.out.data()),
                           checkedFirst.out.size()});
            ASSERT_TRUE(pixels.has_value());
            ASSERT_EQ(*pixels, rendered(image.seeds, 1601, 1201)) << image.what << file.back();
            for (const char* threads : {"--threads=1", "--threads=6", "--threads=15"}) {
                const Finished run = render(with(arguments, {threads, "-o", "file"}));
                ASSERT_EQ(run.exitCode, 0) << run.error;
                // Starting again must be silent: the reader of the file has nothing to be told.
                EXPECT_EQ(run.error, "");
                // The same file name is used for each thread count, so each run also replaces the
                // file the run before it left.
                EXPECT_EQ(contentOf(path("file")), checkedFirst.out)
                    << image.what << ", " << file.back() << ", " << threads;
            }
        }
    }
}

// The byte 0xff cannot occur in UTF-8, so a name that passed through a text conversion on its way
// would come out changed. The count of one entry shows that no second file was made under another
// spelling.
TEST_F(RenderTest, AFileNameIsUsedByteForByte) {
    const std::string name = "\xff picture.png";
    ASSERT_EQ(render({"-o", name}).exitCode, 0);
    EXPECT_TRUE(fs::exists(path(name)));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

// The device must still be a device afterwards: a program that finished a file elsewhere and
// renamed it over the target would put a regular file in its place.
TEST_F(RenderTest, AnyNameWorksWithAFormatGiven) {
    const Finished run = render({"--format", "bmp", "-o", "/dev/null"});
    EXPECT_EQ(run.exitCode, 0) << run.error;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    ASSERT_EQ(render({"--format", "png", "-o", "picture"}).exitCode, 0);
    // A PNG starts with one non-ASCII byte and then the letters "PNG", hence the offset of 1.
    EXPECT_EQ(contentOf(path("picture")).substr(1, 3), "PNG");
}

// The reader has to exist before the renderer starts, because a FIFO that nothing reads is
// refused, as AFifoWithoutAReaderIsRefusedWithTheReason shows.
TEST_F(RenderTest, AFifoIsWrittenInPlaceForItsReader) {
    ASSERT_EQ(mkfifo(path("pipe.bmp").c_str(), 0600), 0);
    test::FifoReader reader(path("pipe.bmp"));
    const Finished run = render({"-o", "pipe.bmp"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.error, "") << "nothing but the image goes anywhere";
    EXPECT_EQ(reader.received(), expectedBmp({.UL = White, .DR = White}, 200, 100));
    EXPECT_TRUE(fs::is_fifo(path("pipe.bmp")));
}

TEST_F(RenderTest, DescriptorNamesAppendWhereTheDescriptorPoints) {
    for (const auto& [name, fd] : {std::pair{"/dev/stdout", 1},
                                   {"/dev/fd/1", 1},
                                   {"-", 1},
                                   {"/dev/fd/3", 3},
                                   {"/proc/self/fd/3", 3}}) {
        const fs::path log = path("app.log");
        // The stream is a temporary, so the line is flushed and the file closed before the
        // renderer starts. Opening it this way also empties the log of the round before.
        std::ofstream(log) << "earlier lines\n";
        const Finished run = test::runRenderer(folder_, {"-o", name}, [&, fd = fd] {
            // Opened without O_CLOEXEC, so the descriptor survives the start of the program even
            // if open() returns the very number wanted and dup2() has nothing to do.
            const int appending = open(log.c_str(), O_WRONLY | O_APPEND);
            dup2(appending, fd);
        });
        EXPECT_EQ(run.exitCode, 0) << name << run.error;
        // The earlier line must survive: opening the file behind the descriptor anew and
        // truncating it would lose it, and so would replacing the file by a rename.
        EXPECT_EQ(contentOf(log),
                  "earlier lines\n" + expectedBmp({.UL = White, .DR = White}, 200, 100))
            << name;
        EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1)
            << name << ": nothing else is made";
    }
}

// The image and the notes may share a device that keeps nothing: they cannot mix there.
TEST_F(RenderTest, StandardErrorMayShareANullDeviceWithTheImage) {
    for (const std::string output : {"/dev/null", "-", "/dev/stderr"}) {
        const Finished run = test::runRenderer(
            folder_, {"--preset", "random4", "--format", "bmp", "-o", output}, [] {
                // Both streams leave the capture files here, so run.error would be empty whatever
                // was said, and the exit code is the only evidence.
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, STDOUT_FILENO);
                dup2(null, STDERR_FILENO);
            });
        EXPECT_EQ(run.exitCode, 0) << output;
    }
}

// Black is held whole wherever its pixels fit, however long and thin the image: past the
// sides of 16384 that once bounded it, these match the desktop program's renderer.
TEST_F(RenderTest, ThinImagesWithBlackAreMadeWhole) {
    // One image is long in height and the other in width, so a bound on either side alone would
    // show. No colours are given, which leaves the default picture with its black.
    for (const auto& [width, height] : {std::pair{2, 16500}, std::pair{16500, 3}}) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        const Finished run = render({"-s", size, "--format", "bmp", "-o", "-"});
        ASSERT_EQ(run.exitCode, 0) << size << ": " << run.error;
        // Compared inside EXPECT_TRUE so that a failure prints the size and not two images' worth
        // of bytes.
        EXPECT_TRUE(run.out == expectedBmp({.UL = White, .DR = White}, width, height)) << size;
    }
}

// Two of the nine colours are black, in different spellings, and the whole of standard error must
// be a single message. The advice it gives is then followed: with 010101 in both places nothing is
// said.
TEST_F(RenderTest, APureBlackColourIsPointedOutOnce) {
    std::vector<std::string> colours = Colours;
    colours[4] = "000000";
    colours[7] = "#000000";
    const Finished black = render(with({"-o", "-"}, colours));
    EXPECT_EQ(black.exitCode, 0);
    EXPECT_EQ(black.error,
              "tesvel-render: colour '000000' is pure black, which counts as not yet painted and "
              "can vanish: give 010101 for a black that stays\n");
    // 010101 is the darkest grey that is not zero, so it counts as painted.
    colours[4] = colours[7] = "010101";
    EXPECT_EQ(render(with({"-o", "-"}, colours)).error, "");
}

// Its words with single spaces between them, however the text is broken into lines.
std::string words(const std::string& text) {
    std::istringstream in(text);
    std::string joined;
    for (std::string word; in >> word;) {
        joined += (joined.empty() ? "" : " ") + word;
    }
    return joined;
}

// Compares through words(), because the phrase may be broken over two lines in any of the three
// texts, where a plain search would miss it.
TEST_F(RenderTest, TheHelpTheManualAndTheReadmeSayBlackCountsAsNotYetPainted) {
    const fs::path source = TESVEL_SOURCE_DIR;
    for (const auto& [what, text] : {std::pair{"--help", render({"--help"}).out},
                                     {"the manual", contentOf(source / "cli" / "tesvel-render.1")},
                                     {"README.md", contentOf(source / "README.md")}}) {
        const std::string said = words(text);
        EXPECT_NE(said.find("000000"), std::string::npos) << what;
        EXPECT_NE(said.find("not yet painted"), std::string::npos) << what;
        EXPECT_NE(said.find("010101"), std::string::npos) << what;
    }
}

// Four colours a b c d stand for the nine a b a, c d c, a b a, so opposite edges are equal. The
// last row and column of the larger image repeat the first ones, and the tile leaves them out so
// that copies laid side by side do not show them twice.
TEST_F(RenderTest, ATileIsTheTopLeftOfTheImageOnePixelLarger) {
    const std::vector<std::string> four{"#c04020", "20a0c0", "e0e040", "406080"};
    const SeedColors seeds = tileSeeds(rgb(0xc0, 0x40, 0x20), rgb(0x20, 0xa0, 0xc0),
                                       rgb(0xe0, 0xe0, 0x40), rgb(0x40, 0x60, 0x80));
    for (const auto& [width, height] : {std::pair{30, 20}, {2, 2}, {257, 64}}) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        const Finished run = render(with({"-t", "-s", size, "-o", "-"}, four));
        EXPECT_EQ(run.exitCode, 0) << size;
        EXPECT_EQ(run.error, "") << size << ": these edges meet";
        EXPECT_EQ(run.out, expectedTile(seeds, width, height)) << size;
    }
    // The same nine written out in full must give the same tile as the four.
    const std::vector<std::string> nine{"c04020", "20a0c0", "c04020", "e0e040", "406080",
                                        "e0e040", "c04020", "20a0c0", "c04020"};
    EXPECT_EQ(render(with({"--tileable", "-s", "30x20", "-o", "-"}, nine)).out,
              expectedTile(seeds, 30, 20));
}

// Edges that cannot meet are a warning and not an error: the exit code stays 0 and the image is
// still the top left of the larger one. The 1x9 case, for example, is cut from 2x10. In the black
// case both messages are expected, the one about the colour first.
TEST_F(RenderTest, ATileWhoseEdgesCannotMeetIsStillWrittenWithOneLine) {
    struct Case {
        std::vector<std::string> arguments;
        SeedColors seeds;
        int width;
        int height;
        std::string error;
    };
    const SeedColors lit = tileSeeds(rgb(1, 2, 3), rgb(40, 50, 60), rgb(70, 80, 90), White);
    const SeedColors dark = tileSeeds(Black, rgb(40, 50, 60), rgb(70, 80, 90), White);
    for (const Case& c :
         {Case{{"-s", "1x9", "010203", "28323c", "46505a", "ffffff"},
               lit,
               1,
               9,
               "tesvel-render: the tile's edges will not meet: a side of 1 has nothing to "
               "repeat\n"},
          Case{{"-s", "9x9", "000000", "28323c", "46505a", "ffffff"},
               dark,
               9,
               9,
               "tesvel-render: colour '000000' is pure black, which counts as not yet painted "
               "and can vanish: give 010101 for a black that stays\n"
               "tesvel-render: the tile's edges will not meet: black on them is painted in "
               "another order\n"}}) {
        const Finished run = render(with({"-t", "-o", "-"}, c.arguments));
        EXPECT_EQ(run.exitCode, 0) << c.arguments.front();
        EXPECT_EQ(run.error, c.error);
        EXPECT_EQ(run.out, expectedTile(c.seeds, c.width, c.height));
    }
}

TEST_F(RenderTest, PrintedColoursRenderThePresetsPictureAgain) {
    const std::vector<std::string> preset{"--preset", "random9", "--seed", "77"};
    const Finished printed = render(with(preset, {"--print-colours", "-o", "never.bmp"}));
    EXPECT_EQ(printed.exitCode, 0);
    EXPECT_EQ(printed.error, "");
    // Nine words of six digits, each followed by one more character: a space, or the newline after
    // the last. That makes 63.
    ASSERT_EQ(printed.out.size(), 9 * 7U) << printed.out;
    EXPECT_EQ(printed.out.back(), '\n');
    EXPECT_TRUE(fs::is_empty(folder_)) << "printing renders nothing";

    std::vector<std::string> arguments{"-o", "-"};
    std::istringstream words(printed.out);
    // The printed words go back in as they are, without '#', so the output format has to stay one
    // that the program accepts as colours.
    for (std::string word; words >> word;) {
        arguments.push_back(word);
    }
    EXPECT_EQ(render(arguments).out, render(with(preset, {"-o", "-"})).out);

    // With -t the four colours are printed as the nine they stand for, so the line can be used
    // without having to know the order of the four.
    const Finished tile = render({"-t", "--print-colours", "1a2b3c", "000001", "ffeedd", "808080"});
    EXPECT_EQ(tile.out, "1a2b3c 000001 1a2b3c ffeedd 808080 ffeedd 1a2b3c 000001 1a2b3c\n");
}

// Many images at once: each file what its seed makes alone, whether the images are made side
// by side or one after the other on every thread.
struct CountCase {
    std::vector<std::string> arguments;  // the image, with --preset and --seed
    std::uint32_t seed;
    int count;
    std::string names;  // the -o template
    // In order: the entry at index i is the image of seed + i, so there must be as many names as
    // count.
    std::vector<std::string> files;
};

// Found by GoogleTest through the namespace of CountCase, and used to describe the parameter in
// its output in place of a dump of its bytes.
void PrintTo(const CountCase& c, std::ostream* out) {
    for (const std::string& argument : c.arguments) {
        *out << argument << ' ';
    }
    *out << "--count " << c.count << " -o " << c.names;
}

// Each parameter gets a fixture of its own and so an empty folder, which the count of files in the
// test relies on.
class CountTest : public RenderTest, public testing::WithParamInterface<CountCase> {};

TEST_P(CountTest, EachFileIsWhatItsSeedMakesAlone) {
    const CountCase& c = GetParam();
    const std::vector<std::string> image = with(c.arguments, {"--seed", std::to_string(c.seed)});
    const Finished run = render(with(image, {"--count", std::to_string(c.count), "-o", c.names}));
    ASSERT_EQ(run.exitCode, 0) << run.error;
    EXPECT_EQ(run.error, "") << "a given seed is not printed";
    // Has to come before the loop, which adds the "alone-" files to the same folder.
    ASSERT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), c.count);
    for (std::size_t i = 0; i < c.files.size(); ++i) {
        // Unsigned 32-bit addition, so the seed after 4294967295 is 0, as the "wrap%d.bmp" case
        // expects of the program too.
        const std::string seed = std::to_string(c.seed + static_cast<std::uint32_t>(i));
        // A prefix keeps the extension, which picks the format in the cases without --format.
        const std::string alone = "alone-" + c.files[i];  // of the same format
        ASSERT_EQ(render(with(c.arguments, {"--seed", seed, "-o", alone})).exitCode, 0);
        EXPECT_TRUE(contentOf(path(c.files[i])) == contentOf(path(alone)))
            << c.files[i] << " is seed " << seed;
    }
}

// The templates cover zero padding (%02d gives 01), padding with spaces (%3d), a literal percent
// sign (%%), a bare number that needs --format, and a name without a number, which is given with a
// count of 1.
INSTANTIATE_TEST_SUITE_P(
    Counts, CountTest,
    testing::Values(CountCase{{"--preset", "randomwp", "-s", "64x36"},
                              5,
                              3,
                              "wall-%02d.png",
                              {"wall-01.png", "wall-02.png", "wall-03.png"}},
                    CountCase{{"--preset", "random9", "-s", "33x17", "--format", "bmp"},
                              100,
                              12,
                              "%d",
                              {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
                    CountCase{{"--preset", "random4", "-s", "40x30", "--threads", "1"},
                              7,
                              3,
                              "a %% %3d.bmp",
                              {"a %   1.bmp", "a %   2.bmp", "a %   3.bmp"}},
                    CountCase{{"--preset", "randomwp", "-t", "-s", "48x32"},
                              1,
                              2,
                              "tile%d.bmp",
                              {"tile1.bmp", "tile2.bmp"}},
                    CountCase{{"--preset", "random9", "-s", "1100x1000", "--format", "png"},
                              9,
                              2,
                              "large-%d",
                              {"large-1", "large-2"}},
                    CountCase{{"--preset", "random9", "-s", "20x10"},
                              4294967295U,
                              2,
                              "wrap%d.bmp",
                              {"wrap1.bmp", "wrap2.bmp"}},
                    CountCase{
                        {"--preset", "randomwp", "-s", "20x10"}, 3, 1, "one.bmp", {"one.bmp"}}));

// The seed is not known beforehand, so it is cut out of the message, and the whole message is then
// rebuilt around it. That also proves it is printed once and not for each of the three images.
TEST_F(RenderTest, ManyImagesFromTheClockPrintTheirFirstSeedOnce) {
    const Finished run =
        render({"--preset", "random9", "-s", "30x20", "--count", "3", "-o", "%d.bmp"});
    ASSERT_EQ(run.exitCode, 0) << run.error;
    const std::string start = "tesvel-render: seed ";
    ASSERT_TRUE(run.error.starts_with(start)) << run.error;
    const std::string seed =
        run.error.substr(start.size(), run.error.find(' ', start.size()) - start.size());
    EXPECT_EQ(run.error,
              start + seed + " (give --seed " + seed + " to make these pictures again)\n");
    // The third image is two seeds on. The cast wraps as the program does: a first seed of
    // 4294967294 makes the third one 0.
    const std::string third = std::to_string(static_cast<std::uint32_t>(std::stoul(seed) + 2));
    EXPECT_EQ(contentOf(path("3.bmp")),
              render({"--preset", "random9", "-s", "30x20", "--seed", third, "-o", "-"}).out);
}

// A file that cannot be written costs only itself: each such is named, and the others are made.
TEST_F(RenderTest, AFailedFileAmongManyIsNamedAndTheOthersAreMade) {
    for (const std::string size : {"40x20", "1100x1000"}) {
        const test::TemporaryFolder folder("render-count");
        // A directory in the way makes the write fail even for root, whom permission bits would
        // not stop.
        fs::create_directory(folder.path() / "w-2.bmp");
        fs::create_directory(folder.path() / "w-4.bmp");
        // Ends in --seed on purpose: each use adds the value as its next word.
        const std::vector<std::string> image{"--preset", "randomwp", "-s", size, "--seed"};
        const Finished run =
            test::runRenderer(folder.path(), with(image, {"10", "--count", "5", "-o", "w-%d.bmp"}));
        EXPECT_EQ(run.exitCode, 1) << size;
        // Told as they fail: side by side, in either order.
        const std::string second = "tesvel-render: cannot write 'w-2.bmp': Is a directory\n";
        const std::string fourth = "tesvel-render: cannot write 'w-4.bmp': Is a directory\n";
        EXPECT_TRUE(run.error == second + fourth || run.error == fourth + second)
            << size << ": " << run.error;
        // A failed file still uses up its seed: w-2 and w-4 stand for 11 and 13, so the others are
        // 10, 12 and 14.
        for (const auto& [name, seed] :
             {std::pair{"w-1.bmp", "10"}, {"w-3.bmp", "12"}, {"w-5.bmp", "14"}}) {
            EXPECT_TRUE(contentOf(folder.path() / name) ==
                        render(with(image, {seed, "-o", "-"})).out)
                << size << ": " << name;
        }
        // Three images and the two directories.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 5)
            << size << ": no hidden file is left";
    }
}

// Seeds 77, 78 and 79 must give the lines that three single runs print, in that order. No -o is
// given, and the folder must stay empty.
TEST_F(RenderTest, PrintColoursPrintsALineForEachImage) {
    const std::vector<std::string> preset{"--preset", "random9", "--print-colours", "--seed"};
    const Finished many = render(with(preset, {"77", "--count", "3"}));
    EXPECT_EQ(many.exitCode, 0);
    EXPECT_EQ(many.out, render(with(preset, {"77"})).out + render(with(preset, {"78"})).out +
                            render(with(preset, {"79"})).out);
    EXPECT_TRUE(fs::is_empty(folder_));
}

// Named itself or through a link, which is followed to it, the FIFO gets its own reason rather
// than the system's words.
TEST_F(RenderTest, AFifoWithoutAReaderIsRefusedWithTheReason) {
    ASSERT_EQ(mkfifo(path("pipe.bmp").c_str(), 0600), 0);
    // The target is relative to the folder the link is in. The message must name the path as it
    // was given, so the link's own name is expected for it.
    fs::create_symlink("pipe.bmp", path("link.bmp"));
    for (const std::string name : {"pipe.bmp", "link.bmp"}) {
        // One that waited for a reader would wait for ever: the alarm ends it instead.
        const Finished run = test::runRenderer(folder_, {"-o", name}, [] { alarm(30); });
        EXPECT_EQ(run.exitCode, 1) << name << ": signal " << run.signal;
        EXPECT_EQ(run.error, "tesvel-render: cannot write '" + name +
                                 "': nothing reads this FIFO: start its reader first\n");
    }
    EXPECT_TRUE(fs::is_fifo(path("pipe.bmp")));
    EXPECT_TRUE(fs::is_symlink(path("link.bmp")));
}

// Far more threads than most machines have cores, yet nothing may be said about it and the bytes
// must equal those made by one thread.
TEST_F(RenderTest, AnyThreadCountUpToTheLimitIsUsedQuietly) {
    const std::vector<std::string> image{"-s", "1100x1000", "--preset", "random9", "--seed", "9"};
    const Finished many = render(with(image, {"--threads", "1024", "-o", "-"}));
    EXPECT_EQ(many.exitCode, 0);
    EXPECT_EQ(many.error, "") << "no word from oneTBB";
    EXPECT_EQ(many.out, render(with(image, {"--threads", "1", "-o", "-"})).out);
}

}  // namespace
}  // namespace tesvel
