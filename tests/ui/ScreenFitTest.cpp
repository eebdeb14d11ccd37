/*
 * Checks where the form lies and how large it is on offscreen screens of a chosen size and scale,
 * then its layout when squeezed. A ScreenFitTest case calls start() before it touches the form,
 * because SetUp does nothing: start() writes the screen description, sets the platform variables
 * and then runs the fixture's own set-up. TearDown puts the variables back afterwards.
 * MinimumSizeTest uses the plain fixture.
 */
#include "tests/ui/FormFixture.h"

#include <QFile>
#include <QScreen>
#include <QTemporaryDir>

namespace {

// The window on the offscreen platform's one screen of the given size, scaled by a factor: at 2
// a 1280x1024 screen offers 640x512 pixels of the window's own size.
class ScreenFitTest : public FormFixture {
protected:
    // Qt reads both variables when the application object is made, so they are set before the
    // fixture's set-up runs.
    void start(QSize screen, const char* scale) {
        ASSERT_TRUE(folder_.isValid());
        const QString config = folder_.filePath("screens.json");
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": %1,)"
                                  R"( "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96}]})")
                       .arg(screen.width())
                       .arg(screen.height())
                       .toUtf8());
        // Closed here so that the buffered text is on disk before the platform plugin opens the
        // file.
        file.close();
        // TearDown puts this back; otherwise the next test would be pointed at a file in a deleted
        // folder.
        savedPlatform_ = qgetenv("QT_QPA_PLATFORM");
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
        qputenv("QT_SCALE_FACTOR", scale);
        FormFixture::SetUp();
    }

    // Empty because the screen differs from test to test: the fixture's set-up waits for start().
    void SetUp() override {}
    void TearDown() override {
        FormFixture::TearDown();
        qputenv("QT_QPA_PLATFORM", savedPlatform_);
        qunsetenv("QT_SCALE_FACTOR");
    }

    // Every control of the strip, each wholly inside the strip, the strip inside the window.
    void expectStripVisible() {
        TForm1& f = form();
        EXPECT_TRUE(f.rect().contains(f.Panel1->geometry()));
        for (QWidget* control : f.Panel1->findChildren<QWidget*>()) {
            EXPECT_TRUE(f.Panel1->rect().contains(control->geometry()))
                << control->objectName().toStdString();
        }
    }

    // The window's outer frame, on the screen.
    void expectInsideScreen() {
        const QRect area = form().screen()->availableGeometry();
        EXPECT_TRUE(area.contains(form().frameGeometry()))
            << "window " << form().frameGeometry().x() << "," << form().frameGeometry().y() << " "
            << form().frameGeometry().width() << "x" << form().frameGeometry().height();
        // Mapped to global coordinates, as the screen's area is given in those.
        const QRect close(form().SpeedButton7->mapToGlobal(QPoint(0, 0)),
                          form().SpeedButton7->size());
        EXPECT_TRUE(area.contains(close)) << "Close";
    }

private:
    QTemporaryDir folder_;
    QByteArray savedPlatform_;
};

TEST_F(ScreenFitTest, AtTwiceTheScaleOnA1280x1024ScreenTheWindowLiesInsideIt) {
    start({1280, 1024}, "2");
    // Shows that the configuration and the scale took effect; on a larger screen the checks below
    // could pass without testing anything.
    ASSERT_EQ(form().screen()->availableGeometry(), QRect(0, 0, 640, 512));
    expectInsideScreen();
    EXPECT_EQ(form().size(), QSize(536, 344)) << "it fits, so it keeps its size";
    expectStripVisible();
}

TEST_F(ScreenFitTest, OnAScreenSmallerThanTheWindowItShrinksToFit) {
    start({520, 300}, "1");
    expectInsideScreen();
    // The screen is 300 high and the window is 344 where it fits, so the height has to give way.
    EXPECT_LT(form().height(), 344);
    expectStripVisible();
}

TEST_F(ScreenFitTest, WhereItFitsTheStoredPositionStays) {
    start({1280, 1024}, "1");
    // At 536x344 without the frame, the window reaches from 201,111 to 737,455, well within the
    // screen, so nothing calls for a move.
    EXPECT_EQ(form().frameGeometry().topLeft(), QPoint(201, 111));
}

using MinimumSizeTest = FormFixture;

TEST_F(MinimumSizeTest, TheWindowShrinksNoFurtherThanTheStripAndThePictureStillStretches) {
    form().resize(250, 150);
    QApplication::processEvents();
    EXPECT_GE(form().width(), 504);
    TForm1& f = form();
    EXPECT_TRUE(f.rect().contains(f.Panel1->geometry()));
    for (QWidget* control : f.Panel1->findChildren<QWidget*>()) {
        EXPECT_TRUE(f.Panel1->rect().contains(control->geometry()))
            << control->objectName().toStdString();
    }
    // Panel2 takes what the strip's 110 pixels leave, and the picture keeps 6 pixels free on each
    // side of it: 110 + 12 = 122 off the height. A window 150 high would give a picture 28 high.
    EXPECT_EQ(f.Panel2->geometry(), QRect(0, 110, f.width(), f.height() - 110));
    EXPECT_EQ(f.Image1->geometry(), QRect(6, 6, f.width() - 12, f.height() - 122));
    EXPECT_GT(f.Image1->height(), 0);
}

}  // namespace
