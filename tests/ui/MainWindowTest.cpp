/*
 * Holds the main window to the generator behind it: expectedRaster() makes a picture without any
 * form, and the tests compare it with what the view holds and shows after a click. They also fix
 * the layout, the state at the start and what the command buttons do. PaintRecorder lists the
 * black pixels at each paint of the view, which shows how full the picture was by then.
 */
#include "tests/ui/FormFixture.h"
#include "tests/ui/PaintRecorder.h"

#include "generation/Subdivide.h"

#include <QFile>
#include <QTest>
#include <QToolTip>

namespace {

using tesvel::Black;
using tesvel::White;

constexpr tesvel::SeedColors DefaultSeeds{.UL = White, .DR = White};

tesvel::Raster expectedRaster(const tesvel::SeedColors& seeds) {
    tesvel::Raster raster(200, 100);
    // The window's count runs on from one generation to the next while this one starts at 0. It
    // sets when progress is painted and not the pixels, so the rasters can still be compared.
    std::int32_t count = 0;
    tesvel::generate(raster, seeds, count, {});
    return raster;
}

// Built channel by channel, so it does not matter how ColorValue packs them. qRgb makes the colour
// opaque, as the pixels of the grabbed view are expected to be.
QRgb qrgbOf(tesvel::ColorValue color) {
    return qRgb(tesvel::channel(color, 0), tesvel::channel(color, 1), tesvel::channel(color, 2));
}

using MainWindowTest = FormFixture;

TEST_F(MainWindowTest, StartsWithDefaultSwatchesAnEmptyViewAndTheSelectorHidden) {
    TForm1& f = form();
    EXPECT_EQ(f.windowTitle(), "Tesvel generator");
    const std::pair<TPanel*, tesvel::ColorValue> swatches[] = {
        {f.ULPanel, White}, {f.UCPanel, Black}, {f.URPanel, Black},
        {f.CLPanel, Black}, {f.CCPanel, Black}, {f.CRPanel, Black},
        {f.DLPanel, Black}, {f.DCPanel, Black}, {f.DRPanel, White}};
    for (const auto& [swatch, color] : swatches) {
        EXPECT_EQ(swatch->Color(), color) << swatch->objectName().toStdString();
    }
    EXPECT_EQ(f.Image1->Picture().Bitmap(), nullptr);
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_EQ(Application->MainForm(), &f);
}

TEST_F(MainWindowTest, OnlyAboutTesvelCarriesATooltip) {
    EXPECT_FALSE(form().SpeedButton6->toolTip().isEmpty());
    // findChildren goes down through the panels, so the buttons inside them are checked too.
    for (const QWidget* widget : form().findChildren<QWidget*>()) {
        if (widget != form().SpeedButton6) {
            EXPECT_TRUE(widget->toolTip().isEmpty()) << widget->objectName().toStdString();
        }
    }
}

TEST_F(MainWindowTest, CreateTesvelPaintsTheLibrarysRasterAtEveryThousandthStep) {
    // In place before the click, because progress is painted while the click is still being
    // handled.
    PaintRecorder recorder(form().Image1);
    click(form().SpeedButton1);
    QApplication::processEvents();

    const TBitmap* bitmap = form().Image1->Picture().Bitmap();
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(bitmap->Raster(), nullptr);
    EXPECT_EQ(*bitmap->Raster(), expectedRaster(DefaultSeeds));

    // 14 progress paints of a picture that fills up, then the finished one (one black pixel).
    const std::vector<int>& black = recorder.blackAtPaint;
    // Counting from 0, 14,549 steps pass fourteen thousands, 1,000 to 14,000, and the finished
    // picture adds one paint. A wrong size ends the test here, as the indexes below need all 15.
    ASSERT_EQ(black.size(), 15U);
    for (std::size_t i = 1; i < black.size(); ++i) {
        EXPECT_LT(black[i], black[i - 1]) << "paint " << i;
    }
    EXPECT_GT(black[13], 1);
    EXPECT_EQ(black[14], 1);

    recorder.blackAtPaint.clear();
    click(form().SpeedButton1);
    QApplication::processEvents();
    // From 14,549 to 29,098 the count passes fifteen thousands, 15,000 to 29,000, and the finished
    // picture makes 16.
    EXPECT_EQ(black.size(), 16U) << "the second generation carries on from 14,549 steps: 15 paints";
}

TEST_F(MainWindowTest, EachGenerationReadsTheSwatchesAfresh) {
    click(form().SpeedButton1);
    const TBitmap* first = form().Image1->Picture().Bitmap();
    const tesvel::ColorValue teal = tesvel::rgb(10, 120, 130);
    paintAllSwatches(teal);
    click(form().SpeedButton1);
    const TBitmap* second = form().Image1->Picture().Bitmap();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first) << "each generation gets a new raster";
    // The expected seeds are written out instead of read from the swatches, so a swatch that kept
    // its old colour would show.
    EXPECT_EQ(*second->Raster(),
              expectedRaster({teal, teal, teal, teal, teal, teal, teal, teal, teal}));
}

TEST_F(MainWindowTest, ViewIsEmptyUntilTheFirstGeneration) {
    const QImage panel = form().Panel2->grab().toImage();
    const QPoint inside = form().Image1->geometry().center();
    EXPECT_EQ(panel.pixel(inside), form().Panel2->palette().color(QPalette::Button).rgb());
}

// The raster is stretched over the whole view, its corners in the view's corners.
void expectStretched(TImage* view, const tesvel::Raster& raster) {
    const QImage shown = view->grab().toImage();
    // A display with a pixel ratio above 1 would give a larger grab, and the coordinates below
    // would miss.
    ASSERT_EQ(shown.size(), view->size());
    const int right = shown.width() - 1;
    const int bottom = shown.height() - 1;
    EXPECT_EQ(shown.pixel(0, 0), qrgbOf(raster.pixel(0, 0)));
    EXPECT_EQ(shown.pixel(right, bottom), qrgbOf(raster.pixel(199, 99)));
    EXPECT_EQ(shown.pixel(0, bottom), qrgbOf(raster.pixel(0, 99)));
    EXPECT_EQ(shown.pixel(right, 0), qrgbOf(raster.pixel(199, 0)));
    // The centre of the view shows the raster's centre, give or take one raster pixel.
    const QRgb middle = shown.pixel(shown.width() / 2, shown.height() / 2);
    // A view of 524 by 222 is read at column 262 and row 111: 262 * 200 / 524 = 100 and 111 * 100
    // / 222 = 50.
    EXPECT_NEAR(qRed(middle), tesvel::channel(raster.pixel(100, 50), 0), 4);
}

TEST_F(MainWindowTest, ResizingKeepsTheStripAndStretchesTheRasterOverTheRest) {
    click(form().SpeedButton1);
    const tesvel::Raster& raster = *form().Image1->Picture().Bitmap()->Raster();

    EXPECT_EQ(form().Panel1->geometry(), QRect(0, 0, 536, 110));
    EXPECT_EQ(form().Panel2->geometry(), QRect(0, 110, 536, 234));
    EXPECT_EQ(form().Image1->geometry(), QRect(6, 6, 524, 222));
    expectStretched(form().Image1, raster);

    form().resize(510, 700);
    QApplication::processEvents();
    // The strip keeps its height of 110, the panel gets 700 - 110 = 590, and a margin of 6 on each
    // side leaves 498 by 578 for the view.
    EXPECT_EQ(form().Panel1->geometry(), QRect(0, 0, 510, 110));
    EXPECT_EQ(form().Panel2->geometry(), QRect(0, 110, 510, 590));
    EXPECT_EQ(form().Image1->size(), QSize(498, 578));
    expectStretched(form().Image1, raster);
}

TEST_F(MainWindowTest, AboutTesvelChangesNothing) {
    click(form().SpeedButton6);
    EXPECT_EQ(form().Image1->Picture().Bitmap(), nullptr);
    EXPECT_EQ(form().ULPanel->Color(), White);
    EXPECT_FALSE(Form2->isVisible());
}

// One click on each command, each checked by what only it does: a binding missing from the
// form definition shows here.
TEST_F(MainWindowTest, EveryCommandButtonRunsItsOwnHandler) {
    randomGenerator().seed(11);
    // A second engine with the same seed draws the same colours, provided the three calls keep the
    // order of the clicks.
    tesvel::RandomEngine expected(11);
    click(form().SpeedButton3);
    EXPECT_EQ(swatchColors(), tesvel::Random4(expected)) << "Random 4";
    click(form().SpeedButton4);
    EXPECT_EQ(swatchColors(), tesvel::Random9(expected)) << "Random 9";
    click(form().SpeedButton5);
    EXPECT_EQ(swatchColors(), tesvel::RandomWP(expected)) << "Random WP";

    click(form().SpeedButton1);
    const TBitmap* bitmap = form().Image1->Picture().Bitmap();
    ASSERT_NE(bitmap, nullptr) << "Create Tesvel";
    EXPECT_EQ(*bitmap->Raster(), expectedRaster(swatchColors()));

    click(form().SpeedButton2);
    EXPECT_TRUE(QFile::exists(tempBmpPath())) << "Save temp.bmp";

    click(form().SpeedButton6);
    EXPECT_EQ(form().Image1->Picture().Bitmap(), bitmap) << "About Tesvel does nothing";

    // Last, because it hides the form that the other clicks need.
    click(form().SpeedButton7);
    EXPECT_FALSE(form().isVisible()) << "Close";
}

TEST_F(MainWindowTest, EscapeChangesNothing) {
    click(form().SpeedButton1);
    // A copy and not a reference, or a picture changed in place would be compared with itself.
    const tesvel::Raster before = *form().Image1->Picture().Bitmap()->Raster();
    QTest::keyClick(&form(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(form().isVisible());
    EXPECT_EQ(*form().Image1->Picture().Bitmap()->Raster(), before);
    EXPECT_EQ(form().ULPanel->Color(), White);
    EXPECT_EQ(form().DRPanel->Color(), White);
    EXPECT_FALSE(Form2->isVisible());
}

TEST_F(MainWindowTest, BothWindowsShowTheProgramsIcon) {
    // The list type is spelled out because the two pointers are of different classes, from which
    // it could not be deduced.
    for (const QWidget* window : std::initializer_list<const QWidget*>{&form(), Form2}) {
        EXPECT_FALSE(window->windowIcon().pixmap(32, 32).isNull())
            << window->objectName().toStdString();
    }
}

}  // namespace
