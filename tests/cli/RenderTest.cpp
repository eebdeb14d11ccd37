#include "formats/Bmp.h"
#include "generation/Subdivide.h"
#include "tests/cli/Runner.h"
#include "tests/support/BmpReader.h"
#include "tests/support/FifoReader.h"
#include "tests/support/Files.h"

#include <QImage>

#include <gtest/gtest.h>

#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

namespace tesvel {
namespace {

namespace fs = std::filesystem;
using test::Finished;

using test::contentOf;

std::optional<Raster> decode(const std::string& bytes) {
    return test::decodeBmp({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

std::string expectedBmp(const SeedColors& seeds, int width, int height) {
    Raster raster(width, height);
    std::int32_t count = 0;
    generate(raster, seeds, count, {});
    const std::vector<std::uint8_t> bytes = formats::encodeBmp(raster);
    return {bytes.begin(), bytes.end()};
}

// A fresh folder for each test, where the renderer runs.
class RenderTest : public testing::Test {
protected:
    Finished render(const std::vector<std::string>& arguments) {
        return test::runRenderer(folder_, arguments);
    }
    fs::path path(const std::string& name) const { return folder_ / name; }

    test::TemporaryFolder temporary_{"render"};
    const fs::path& folder_ = temporary_.path();
};

constexpr ColorValue Grey = rgb(128, 128, 128);

const std::vector<std::string> Colours{"#ff0000", "808080",  "#00FF00", "#808080", "#808080",
                                       "#808080", "#0000ff", "#808080", "#ffffff"};
const SeedColors ColourSeeds{rgb(255, 0, 0), Grey,           rgb(0, 255, 0), Grey, Grey,
                             Grey,           rgb(0, 0, 255), Grey,           White};

std::vector<std::string> with(std::vector<std::string> options,
                              const std::vector<std::string>& more) {
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

TEST_F(RenderTest, DefaultIsTheDesktopProgramsStartingImageAsTesvelBmp) {
    const Finished run = render({});
    EXPECT_EQ(run.exitCode, 0) << run.error;
    EXPECT_EQ(contentOf(path("tesvel.bmp")), expectedBmp({.UL = White, .DR = White}, 200, 100));
}

TEST_F(RenderTest, NineColoursGiveTheSameBytesAsTheLibrary) {
    ASSERT_EQ(render(with({"-o", "seeds.bmp"}, Colours)).exitCode, 0);
    EXPECT_EQ(contentOf(path("seeds.bmp")), expectedBmp(ColourSeeds, 200, 100));
}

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
            ASSERT_EQ(rgb(qRed(p), qGreen(p), qBlue(p)), bmp->pixel(x, y)) << x << ", " << y;
        }
    }
}

TEST_F(RenderTest, APresetAndASeedGiveTheSameBytesTwice) {
    const Finished first = render({"--preset", "random9", "--seed", "1234", "-o", "-"});
    const Finished second = render({"--preset=random9", "--seed=1234", "-o-"});
    ASSERT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.out.size(), 60'054U);
    EXPECT_EQ(first.out, second.out);
    EXPECT_TRUE(first.error.empty()) << "a given seed is not printed";

    const Finished other = render({"--preset", "random9", "--seed", "1235", "-o", "-"});
    EXPECT_NE(other.out, first.out);
}

TEST_F(RenderTest, WithoutASeedThePresetsSeedIsPrintedAndMakesThePictureAgain) {
    const Finished run = render({"--preset", "randomwp", "-o", "-"});
    ASSERT_EQ(run.exitCode, 0);
    const std::size_t at = run.error.find("seed ");
    ASSERT_NE(at, std::string::npos) << run.error;
    const std::string seed = run.error.substr(at + 5, run.error.find(' ', at + 5) - at - 5);
    const Finished again = render({"--preset", "randomwp", "--seed", seed, "-o", "-"});
    EXPECT_EQ(again.out, run.out);
}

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

TEST_F(RenderTest, EveryThreadCountGivesTheSameBytes) {
    for (const std::string preset : {"random4", "random9"}) {
        const std::vector<std::string> image{"-s", "1601x1201", "--preset", preset, "--seed", "3"};
        ASSERT_EQ(render(with(image, {"--threads=1", "-o", "one.bmp"})).exitCode, 0);
        ASSERT_EQ(render(with(image, {"--threads=6", "-o", "six.bmp"})).exitCode, 0);
        ASSERT_EQ(render(with(image, {"-o", "all.png"})).exitCode, 0);
        ASSERT_EQ(render(with(image, {"--threads=1", "-o", "one.png"})).exitCode, 0);
        EXPECT_EQ(contentOf(path("six.bmp")), contentOf(path("one.bmp"))) << preset;
        EXPECT_EQ(contentOf(path("all.png")), contentOf(path("one.png"))) << preset;
    }
}

TEST_F(RenderTest, AFileNameIsUsedByteForByte) {
    const std::string name = "\xff picture.png";
    ASSERT_EQ(render({"-o", name}).exitCode, 0);
    EXPECT_TRUE(fs::exists(path(name)));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(RenderTest, AnyNameWorksWithAFormatGiven) {
    const Finished run = render({"--format", "bmp", "-o", "/dev/null"});
    EXPECT_EQ(run.exitCode, 0) << run.error;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    ASSERT_EQ(render({"--format", "png", "-o", "picture"}).exitCode, 0);
    EXPECT_EQ(contentOf(path("picture")).substr(1, 3), "PNG");
}

TEST_F(RenderTest, AFifoIsWrittenInPlaceForItsReader) {
    ASSERT_EQ(mkfifo(path("pipe.bmp").c_str(), 0600), 0);
    test::FifoReader reader(path("pipe.bmp"));
    const Finished run = render({"-o", "pipe.bmp"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.error, "") << "nothing but the image goes anywhere";
    EXPECT_EQ(reader.received(), expectedBmp({.UL = White, .DR = White}, 200, 100));
    EXPECT_TRUE(fs::is_fifo(path("pipe.bmp")));
}

}  // namespace
}  // namespace tesvel
