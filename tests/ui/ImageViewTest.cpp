#include "tests/ui/FormFixture.h"

#include <QPainter>
#include <QScreen>
#include <QTest>

namespace {

// The stretched view repaints only what changed since the screen last showed its picture; what
// the screen shows must still be the whole current picture.
class ImageViewTest : public testing::Test {
protected:
    void SetUp() override {
        view_.setStretch(true);
        view_.resize(300, 170);
        view_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
    }

    QImage onScreen() {
        return view_.screen()
            ->grabWindow(view_.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    QImage freshlyPainted() {
        QImage expected(view_.size(), QImage::Format_RGB32);
        QPainter painter(&expected);
        painter.drawImage(expected.rect(), view_.Picture().Bitmap()->ToImage());
        return expected;
    }

    TBitmap& newPicture(tesvel::ColorValue base) {
        TBitmap& bitmap = view_.Picture().SetBitmap(std::make_unique<TBitmap>());
        bitmap.SetWidth(200);
        bitmap.SetHeight(100);
        tesvel::Raster& pixels = bitmap.Canvas().Pixels();
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 200; ++x) {
                pixels.setPixel(x, y, x < 100 ? base : tesvel::rgb(x, y, 7));
            }
        }
        return bitmap;
    }

    std::unique_ptr<TApplication> application_ = makeApplication();
    TImage view_;
};

TEST_F(ImageViewTest, RepaintNowShowsTheWholeCurrentPicture) {
    TBitmap& first = newPicture(tesvel::rgb(200, 0, 0));
    view_.Repaint();
    EXPECT_EQ(onScreen(), freshlyPainted());

    // A small change far from the edges, written straight into the pixels.
    for (int y = 40; y < 44; ++y) {
        for (int x = 150; x < 153; ++x) {
            first.Canvas().Pixels().setPixel(x, y, tesvel::White);
        }
    }
    view_.Repaint();
    EXPECT_EQ(onScreen(), freshlyPainted());

    // A new picture that shares its right half with the one shown.
    newPicture(tesvel::rgb(0, 0, 200));
    view_.Repaint();
    EXPECT_EQ(onScreen(), freshlyPainted());

    view_.resize(420, 90);
    QApplication::processEvents();
    view_.Picture().Bitmap()->Canvas().Pixels().setPixel(0, 0, tesvel::White);
    view_.Repaint();
    EXPECT_EQ(onScreen(), freshlyPainted()) << "after a resize";
}

}  // namespace
