// The preview in Export Image: the export's picture in miniature, in its proportions, made by
// the engine, and a tile shown 2x2.
#include "generation/ImageSource.h"
#include "generation/Presets.h"
#include "generation/Tile.h"
#include "tests/ui/ExportFixture.h"
#include "ui/ExportPreview.h"

#include <QPixmap>
#include <QTest>

#include <string>
#include <vector>

namespace {

using tesvel::rgb;
using tesvel::SeedColors;

// Compares the preview with pictures that the engine makes at the same size. engineImage() renders
// those references, and the first tests hold exportPreview() against them for size, corners,
// enlargement and the tile. ExportPreviewTest then opens the dialog and compares what its label
// shows with exportPreview(), so it relies on the earlier tests for the pixels themselves. Sizes
// are compared as text, which makes a failure read as "320x180".
std::string text(QSize size) {
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// The engine's own picture of a source at a size, as an image.
template <typename Source>
QImage engineImage(const SeedColors& seeds, QSize size) {
    const Source source(size.width(), size.height(), seeds, 1);
    // Both sides are widened before the multiplication, so the product is not computed in int.
    std::vector<tesvel::ColorValue> pixels(static_cast<std::size_t>(size.width()) *
                                           static_cast<std::size_t>(size.height()));
    // One call fills all rows from 0 up to the height. They lie one after another, so pixel (x, y)
    // is at y * width + x.
    source.rows(0, size.height(), pixels);
    // QImage's comparison also takes the format into account, so the reference has to be in the
    // format of the preview.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const tesvel::ColorValue c = pixels[static_cast<std::size_t>(y) * size.width() + x];
            image.setPixel(
                x, y, qRgb(tesvel::channel(c, 0), tesvel::channel(c, 1), tesvel::channel(c, 2)));
        }
    }
    return image;
}

// Gives the value that QImage::pixel() returns for an opaque colour, so corners can be compared
// directly with the seeds.
QRgb qColour(tesvel::ColorValue c) {
    return qRgb(tesvel::channel(c, 0), tesvel::channel(c, 1), tesvel::channel(c, 2));
}

// All nine colours differ, so two corners exchanged by mistake would be noticed.
const SeedColors Seeds{rgb(230, 57, 70),  rgb(244, 162, 97),  rgb(233, 196, 106),
                       rgb(155, 93, 229), rgb(254, 250, 224), rgb(42, 157, 143),
                       rgb(58, 12, 163),  rgb(67, 97, 238),   rgb(6, 214, 160)};

// A new engine with a fixed seed on each call keeps the colours the same from run to run.
// ATileIsShownTwoByTwo checks that they do repeat.
SeedColors repeatingSeeds() {
    tesvel::RandomEngine engine(3);
    return tesvel::RandomWP(engine);
}

struct SizeCase {
    QSize exported;
    bool tile;
    QSize shown;
};

void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << text(c.exported) << (c.tile ? " tile" : "");
}

class PreviewSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(PreviewSizeTest, FitsTheBoxInTheExportsProportions) {
    const SeedColors seeds = GetParam().tile ? repeatingSeeds() : Seeds;
    EXPECT_EQ(text(exportPreview(seeds, GetParam().exported, GetParam().tile).size()),
              text(GetParam().shown));
}

// The box is 320x180, and the side that reaches it first sets the scale. For 1080x1920 that is the
// height: 1080 * 180 / 1920 = 101.25, shown as 101. Smaller exports are enlarged, 100x50 to
// 320x160, and a side that would shrink to nothing stays at 1. The tile cases give the size of the
// whole 2x2 picture.
INSTANTIATE_TEST_SUITE_P(Sizes, PreviewSizeTest,
                         testing::Values(SizeCase{{1920, 1080}, false, {320, 180}},
                                         SizeCase{{1080, 1920}, false, {101, 180}},
                                         SizeCase{{2560, 1600}, false, {288, 180}},
                                         SizeCase{{65535, 1}, false, {320, 1}},
                                         SizeCase{{1, 65535}, false, {1, 180}},
                                         SizeCase{{100, 50}, false, {320, 160}},
                                         SizeCase{{1920, 1080}, true, {320, 180}},
                                         SizeCase{{1000, 1000}, true, {180, 180}}),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                             return text(info.param.exported) + (info.param.tile ? "_tile" : "");
                         });

// Made by the engine at the preview's size, so its corners are the seed colours.
TEST(PreviewPixelsTest, IsTheEnginesPictureWithTheSeedsInItsCorners) {
    const QImage preview = exportPreview(Seeds, {1920, 1080}, false);
    // Stops the test if the size is wrong, since the corners below are read at fixed positions.
    ASSERT_EQ(text(preview.size()), "320x180");
    EXPECT_EQ(preview, engineImage<tesvel::ImageSource>(Seeds, {320, 180}));
    EXPECT_EQ(preview.pixel(0, 0), qColour(Seeds.UL));
    EXPECT_EQ(preview.pixel(319, 0), qColour(Seeds.UR));
    EXPECT_EQ(preview.pixel(0, 179), qColour(Seeds.DL));
    EXPECT_EQ(preview.pixel(319, 179), qColour(Seeds.DR));
}

// An export smaller than the box is shown as it will be written, each pixel enlarged.
TEST(PreviewPixelsTest, ASmallExportIsItsOwnPixelsEnlarged) {
    const QImage preview = exportPreview(Seeds, {64, 36}, false);
    ASSERT_EQ(text(preview.size()), "320x180");
    const QImage exported = engineImage<tesvel::ImageSource>(Seeds, {64, 36});
    for (int y = 0; y < 180; ++y) {
        for (int x = 0; x < 320; ++x) {
            // 64x36 fits the box exactly five times. Preview columns 0 to 4 must equal export
            // column 0, and 315 to 319 column 63, with no blending between them.
            ASSERT_EQ(preview.pixel(x, y), exported.pixel(x / 5, y / 5)) << x << "," << y;
        }
    }
}

// Four of the tile, side by side, so that the seam can be judged.
TEST(PreviewPixelsTest, ATileIsShownTwoByTwo) {
    const SeedColors seeds = repeatingSeeds();
    ASSERT_TRUE(tesvel::seedsRepeat(seeds));
    const QImage preview = exportPreview(seeds, {1920, 1080}, true);
    ASSERT_EQ(text(preview.size()), "320x180");
    // The box of 320x180 is shared by two tiles each way, so each is made at 160x90.
    const QImage tile = engineImage<tesvel::TileSource>(seeds, {160, 90});
    // With these seeds the tile must differ from the plain picture, or the comparisons below could
    // not tell which of them was drawn.
    EXPECT_NE(tile, engineImage<tesvel::ImageSource>(seeds, {160, 90}).copy());
    for (const QPoint corner : {QPoint(0, 0), QPoint(160, 0), QPoint(0, 90), QPoint(160, 90)}) {
        EXPECT_EQ(preview.copy(QRect(corner, QSize(160, 90))), tile)
            << corner.x() << "," << corner.y();
    }
    EXPECT_EQ(preview.pixel(0, 0), qColour(seeds.UL));
}

class ExportPreviewTest : public ExportFixture {
protected:
    static QImage shown(const ExportDialog& dialog) {
        // The pixmap may come back in another format, which would make equal pictures compare as
        // different.
        return dialog.Preview->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Waits for the event loop to have redrawn the preview as `expected`.
    static void expectShown(const ExportDialog& dialog, const QImage& expected) {
        // The picture is read again on each try, and the wait ends as soon as it matches. The
        // sizes in the message are those after the wait ran out.
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown(dialog) == expected; }))
            << "shown " << text(shown(dialog).size()) << ", expected " << text(expected.size());
    }
};

// Typed sizes, a size from the list and the tile each redraw it, from the keyboard.
TEST_F(ExportPreviewTest, FollowsTheSizeTheListAndTheTile) {
    // The fixed seed comes before the clicks, so that the colours are the same on each run.
    randomGenerator().seed(3);
    click(form().SpeedButton5);
    click(form().SpeedButton1);
    const SeedColors seeds = swatchColors();
    // The tile shown at the end needs colours that repeat, so the test stops here if the clicks
    // did not give them.
    ASSERT_TRUE(tesvel::seedsRepeat(seeds));
    inDialog([&](ExportDialog& dialog) {
        // Kept because choosing the first entry later must bring back this same size.
        const QSize opened(dialog.WidthBox->value(), dialog.HeightBox->value());
        expectShown(dialog, exportPreview(seeds, opened, false));
        EXPECT_EQ(dialog.Preview->accessibleName(), "Preview");

        type(dialog.WidthBox, "1080");
        type(dialog.HeightBox, "1920");
        expectShown(dialog, exportPreview(seeds, {1080, 1920}, false));
        QTest::keyClick(&dialog, Qt::Key_Z, Qt::AltModifier);
        // Home chooses the first entry, which is the size the dialog opened with, so the typed
        // 1080x1920 must give way to it.
        QTest::keyClick(dialog.SizeList, Qt::Key_Home);
        expectShown(dialog, exportPreview(seeds, opened, false));
        QTest::keyClick(&dialog, Qt::Key_S, Qt::AltModifier);
        // The access key clicks the box as the mouse would, a moment later.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.TileBox->isChecked(); }));
        expectShown(dialog, exportPreview(seeds, opened, true));
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
}

}  // namespace
