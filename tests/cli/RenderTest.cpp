#include "generation/Bmp.h"
#include "generation/Subdivide.h"
#include "tests/support/BmpReader.h"
#include "tests/support/TinyDisk.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tesvel {
namespace {

struct Finished {
    int exitCode = -1;
    QByteArray out;
    QByteArray error;
};

class RenderTest : public testing::Test {
protected:
    Finished render(const QStringList& arguments) {
        QProcess process;
        process.setWorkingDirectory(folder_.path());
        process.start(TESVEL_RENDER_BINARY, arguments);
        EXPECT_TRUE(process.waitForFinished(120'000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    QString path(const QString& name) const { return folder_.filePath(name); }

    static QByteArray readAll(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static std::optional<Raster> decode(const QByteArray& bytes) {
        return test::decodeBmp({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                static_cast<std::size_t>(bytes.size())});
    }

    static QByteArray expectedBmp(const SeedColors& seeds, int width, int height) {
        Raster raster(width, height);
        std::int32_t count = 0;
        generate(raster, seeds, count, {});
        const std::vector<std::uint8_t> bytes = encodeBmp(raster);
        return {reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())};
    }

    QTemporaryDir folder_;
};

constexpr ColorValue Grey() { return rgb(128, 128, 128); }

const QStringList Colours{"#ff0000", "808080",  "#00FF00", "#808080", "#808080",
                          "#808080", "#0000ff", "#808080", "#ffffff"};
const SeedColors ColourSeeds{rgb(255, 0, 0), Grey(),         rgb(0, 255, 0), Grey(), Grey(),
                             Grey(),         rgb(0, 0, 255), Grey(),         White};

TEST_F(RenderTest, UsageErrorsExitTwoWithOneLineAndWriteNothing) {
    for (const QStringList& arguments :
         {QStringList{"#12"}, QStringList{Colours.mid(0, 8)}, QStringList{"-s", "0x0"},
          QStringList{"-s", "20000x1"}, QStringList{"--what"}, QStringList{"--preset", "x"},
          QStringList{"--seed", "ten", "--preset", "random4"}, QStringList{"-o", "a.gif"}}) {
        const Finished run = render(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_EQ(run.error.count('\n'), 1) << run.error.toStdString();
        EXPECT_TRUE(QDir(folder_.path()).isEmpty()) << "nothing is written";
    }
}

TEST_F(RenderTest, DefaultIsTheDesktopProgramsStartingImageAsTesvelBmp) {
    const Finished run = render({});
    EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
    EXPECT_EQ(readAll(path("tesvel.bmp")), expectedBmp({.UL = White, .DR = White}, 200, 100));
}

TEST_F(RenderTest, NineColoursGiveTheSameBytesAsTheLibrary) {
    ASSERT_EQ(render(QStringList{"-o", "seeds.bmp"} + Colours).exitCode, 0);
    EXPECT_EQ(readAll(path("seeds.bmp")), expectedBmp(ColourSeeds, 200, 100));
}

TEST_F(RenderTest, PngHoldsTheSamePixelsAsBmp) {
    ASSERT_EQ(render(QStringList{"-s", "301x157", "-o", "a.bmp"} + Colours).exitCode, 0);
    ASSERT_EQ(render(QStringList{"-s", "301x157", "-o", "a.png"} + Colours).exitCode, 0);
    const std::optional<Raster> bmp = decode(readAll(path("a.bmp")));
    ASSERT_TRUE(bmp.has_value());
    const QImage png(path("a.png"), "PNG");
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
    const Finished second = render({"--preset", "random9", "--seed", "1234", "-o", "-"});
    ASSERT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.out.size(), 60'054);
    EXPECT_EQ(first.out, second.out);
    EXPECT_TRUE(first.error.isEmpty()) << "a given seed is not printed";

    const Finished other = render({"--preset", "random9", "--seed", "1235", "-o", "-"});
    EXPECT_NE(other.out, first.out);
}

TEST_F(RenderTest, WithoutASeedThePresetsSeedIsPrintedAndMakesThePictureAgain) {
    const Finished run = render({"--preset", "randomwp", "-o", "-"});
    ASSERT_EQ(run.exitCode, 0);
    const QList<QByteArray> words = run.error.simplified().split(' ');
    const auto seed = words.indexOf("seed");
    ASSERT_GE(seed, 0) << run.error.toStdString();
    const Finished again = render({"--preset", "randomwp", "--seed", words[seed + 1], "-o", "-"});
    EXPECT_EQ(again.out, run.out);
}

TEST_F(RenderTest, OddAndTinySizesRender) {
    for (const char* size : {"1x1", "2x2", "3x1", "1x7", "201x99"}) {
        const Finished run = render(QStringList{"-s", size, "-o", "-"} + Colours);
        ASSERT_EQ(run.exitCode, 0) << size << run.error.toStdString();
        const std::optional<Raster> image = decode(run.out);
        ASSERT_TRUE(image.has_value()) << size;
        const QStringList sides = QString(size).split('x');
        EXPECT_EQ(image->width(), sides[0].toInt());
        EXPECT_EQ(image->height(), sides[1].toInt());
    }
}

TEST_F(RenderTest, ALargeImageKeepsEverySeed) {
    ASSERT_EQ(render(QStringList{"-s", "3001x2001", "-o", "large.bmp"} + Colours).exitCode, 0);
    const std::optional<Raster> image = decode(readAll(path("large.bmp")));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->pixel(0, 0), rgb(255, 0, 0));
    EXPECT_EQ(image->pixel(3000, 0), rgb(0, 255, 0));
    EXPECT_EQ(image->pixel(0, 2000), rgb(0, 0, 255));
    EXPECT_EQ(image->pixel(3000, 2000), White);
    for (const auto& [x, y] :
         {std::pair{1500, 0}, {0, 1000}, {1500, 1000}, {3000, 1000}, {1500, 2000}}) {
        EXPECT_EQ(image->pixel(x, y), Grey()) << x << ", " << y;
    }
}

TEST_F(RenderTest, AFailedWriteExitsOneAndKeepsTheOldFile) {
    const Finished missing = render({"-o", path("no/such/folder/out.bmp")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.error.contains("no/such/folder/out.bmp")) << missing.error.toStdString();

    test::TinyDisk disk(folder_.path().toStdString(), 64);
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    }
    QFile old(path("out.bmp"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    ASSERT_EQ(old.write(QByteArray(40'000, 'o')), 40'000);
    old.close();
    const Finished full = render({"-o", "out.bmp"});
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_EQ(full.error.count('\n'), 1);
    EXPECT_TRUE(full.error.contains("out.bmp")) << full.error.toStdString();
    EXPECT_EQ(readAll(path("out.bmp")), QByteArray(40'000, 'o'));
}

}  // namespace
}  // namespace tesvel
