// The sizes that Export Image offers: the screens' in device pixels, the common ones, the last
// export's, and what is kept in the settings.
#include "tests/ui/ExportFixture.h"
#include "ui/ExportPreview.h"
#include "ui/ExportSizes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QWindow>

namespace {

// The offscreen platform with the screens of a configuration file, at a scale.
class ScreensFixture : public ExportFixture {
protected:
    // `screens` is the inside of the JSON array: one object, or several with commas between them.
    // The file and both variables must be in place before ExportFixture::SetUp(), as Qt reads them
    // when the application object is made. Derived fixtures therefore call start() in their
    // SetUp() and not the base's.
    void start(const QByteArray& screens, const char* scale) {
        ASSERT_TRUE(folder_.isValid());
        const QString config = folder_.filePath("screens.json");
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"screens": [)" + screens + "]}");
        // Closing writes out what is still buffered, so the platform plugin finds the whole file.
        file.close();
        // Remembered for TearDown(), which puts it back for later tests in the same process.
        savedPlatform_ = qgetenv("QT_QPA_PLATFORM");
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
        qputenv("QT_SCALE_FACTOR", scale);
        ExportFixture::SetUp();
    }

    // The base is torn down first, while the environment is still the one it was set up under.
    void TearDown() override {
        ExportFixture::TearDown();
        qputenv("QT_QPA_PLATFORM", savedPlatform_);
        qunsetenv("QT_SCALE_FACTOR");
    }

private:
    // Deletes the folder with the configuration when the fixture goes, which is after TearDown().
    QTemporaryDir folder_;
    QByteArray savedPlatform_;
};

// Two screens, "Left" 1280x1024 and "Right" 2560x1440 device pixels side by side, at twice the
// scale: each offers half as many pixels of the window's own size.
class ExportSizeTest : public ScreensFixture {
protected:
    void SetUp() override {
        start(R"({"name": "Left", "x": 0, "y": 0, "width": 1280, "height": 1024,)"
              R"( "logicalDpi": 96, "logicalBaseDpi": 96},)"
              R"({"name": "Right", "x": 1280, "y": 0, "width": 2560, "height": 1440,)"
              R"( "logicalDpi": 96, "logicalBaseDpi": 96})",
              "2");
        // These checks show that the configuration and the scale were taken. Left is 1280x1024
        // device pixels, so at scale 2 Qt reports 640x512.
        ASSERT_EQ(QGuiApplication::screens().size(), 2);
        ASSERT_EQ(form().screen()->name(), "Left");
        ASSERT_EQ(form().screen()->size(), QSize(640, 512));
    }

    static QStringList entries(const ExportDialog& dialog) {
        QStringList texts;
        for (int i = 0; i < dialog.SizeList->count(); ++i) {
            texts << dialog.SizeList->itemText(i);
        }
        return texts;
    }

    static QSize boxes(const ExportDialog& dialog) {
        return {dialog.WidthBox->value(), dialog.HeightBox->value()};
    }

    // The size that the dialog opens with, and its list.
    std::pair<QSize, QStringList> opening() {
        // Filled in by the lambda, as the values have to be read while the dialog is open. Escape
        // then closes it without an export, so looking does not change the kept size.
        std::pair<QSize, QStringList> seen;
        inDialog([&](ExportDialog& dialog) {
            seen = {boxes(dialog), entries(dialog)};
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        return seen;
    }

    // Stores text, so a test can also keep values that are no numbers. It has to run before the
    // dialog under test is opened.
    static void keep(const QString& width, const QString& height) {
        QSettings settings(ExportDialog::SettingsOrganisation, ExportDialog::SettingsApplication);
        settings.setValue("export/width", width);
        settings.setValue("export/height", height);
    }

    // Reads the file as it is on disk, so a size is found under whatever key it was stored.
    static QByteArray settingsText() {
        return readAll(
            QSettings(ExportDialog::SettingsOrganisation, ExportDialog::SettingsApplication)
                .fileName());
    }
};

// These follow the screens' entries. With two screens, 1920×1080 is therefore at index 2 and
// Custom at index 6.
const QStringList CommonSizes{"1920×1080", "2560×1440", "3840×2160", "1080×1920", "Custom"};

TEST_F(ExportSizeTest, TheFirstSizeIsThisScreensInDevicePixels) {
    inDialog([&](ExportDialog& dialog) {
        EXPECT_EQ(boxes(dialog), QSize(1280, 1024));
        EXPECT_EQ(entries(dialog),
                  (QStringList{"This screen, 1280×1024", "Right, 2560×1440"} + CommonSizes));
        EXPECT_EQ(dialog.SizeList->currentIndex(), 0);
        EXPECT_EQ(dialog.FileNameEdit->text(), pictures() + "/tesvel-1280x1024.png");
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });

    QScreen* right = QGuiApplication::screens().at(1);
    // The position is in Qt's scaled coordinates, as geometry() gives it. The window counts as
    // being on the other screen only once events have been handled, hence the wait.
    form().move(right->geometry().topLeft() + QPoint(40, 40));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form().screen() == right; }));
    const auto [size, list] = opening();
    EXPECT_EQ(size, QSize(2560, 1440));
    // "This screen" goes with the window, and the screen it left is now listed by name.
    EXPECT_EQ(list, (QStringList{"This screen, 2560×1440", "Left, 1280×1024"} + CommonSizes));
}

TEST_F(ExportSizeTest, ASizeIsChosenFromTheListByKeyboardOrMouseAndTypedSizesShowAsCustom) {
    inDialog([&](ExportDialog& dialog) {
        QTest::keyClick(&dialog, Qt::Key_Z, Qt::AltModifier);
        ASSERT_EQ(QApplication::focusWidget(), dialog.SizeList) << "Alt+Z reaches the list";
        // Down goes from this screen's entry to the one for Right, and the boxes and the offered
        // file name must both follow.
        QTest::keyClick(dialog.SizeList, Qt::Key_Down);
        EXPECT_EQ(boxes(dialog), QSize(2560, 1440));
        EXPECT_EQ(dialog.FileNameEdit->text(), pictures() + "/tesvel-2560x1440.png");
        QTest::keyClick(dialog.SizeList, Qt::Key_End);
        EXPECT_EQ(dialog.SizeList->currentText(), "Custom");
        EXPECT_EQ(boxes(dialog), QSize(2560, 1440)) << "Custom keeps the boxes as they are";

        QTest::mouseClick(dialog.SizeList, Qt::LeftButton);
        QAbstractItemView* popup = dialog.SizeList->view();
        ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }));
        // The list takes no release this soon after it opened, as one click of a double click.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        // Row 4 is 3840×2160, after two screens, 1920×1080 and 2560×1440.
        const QRect item = popup->visualRect(popup->model()->index(4, 0));
        QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, item.center());
        EXPECT_EQ(boxes(dialog), QSize(3840, 2160));
        EXPECT_EQ(dialog.SizeList->currentText(), "3840×2160");
        // Up leads to row 3, whose size is also that of Right in row 1. Looking the size up again
        // from the boxes would jump to row 1.
        QTest::keyClick(dialog.SizeList, Qt::Key_Up);
        EXPECT_EQ(boxes(dialog), QSize(2560, 1440));
        EXPECT_EQ(dialog.SizeList->currentText(), "2560×1440")
            << "the entry chosen, not the first of its size";

        type(dialog.WidthBox, "1080");
        type(dialog.HeightBox, "1920");
        EXPECT_EQ(dialog.SizeList->currentText(), "1080×1920") << "a typed size that is listed";
        // One pixel away from a listed size is enough to make it Custom.
        type(dialog.HeightBox, "1921");
        EXPECT_EQ(dialog.SizeList->currentText(), "Custom");
        EXPECT_EQ(boxes(dialog), QSize(1080, 1921));
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
}

// Only a written export is kept; the last one is offered first, before this screen's size.
TEST_F(ExportSizeTest, TheSizeOfASuccessfulExportIsOfferedFirstAndAFailedOneIsForgotten) {
    inDialog([&](ExportDialog& dialog) {
        // No file can be created directly in /proc, not even by root, so this export fails for any
        // user.
        fill(dialog, 777, 555, "/proc/x.png");
        ASSERT_EQ(exportNow(dialog).size(), 1U);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    // The width 777 is used for failed exports only, so finding it in the settings would mean that
    // one was kept.
    EXPECT_FALSE(settingsText().contains("777")) << settingsText().toStdString();
    EXPECT_EQ(opening().first, QSize(1280, 1024));

    inDialog([&](ExportDialog& dialog) {
        fill(dialog, 64, 48, pictures() + "/kept.png");
        EXPECT_TRUE(exportNow(dialog).empty());
    });
    inDialog([&](ExportDialog& dialog) {
        // A failure after a success must neither replace the kept 64x48 nor remove it.
        fill(dialog, 777, 555, pictures() + "/missing/x.png");
        ASSERT_EQ(exportNow(dialog).size(), 1U);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    const auto [size, list] = opening();
    EXPECT_EQ(size, QSize(64, 48));
    EXPECT_EQ(list,
              (QStringList{"Last export, 64×48", "This screen, 1280×1024", "Right, 2560×1440"} +
               CommonSizes));
}

// Both values are text, as the settings file may hold anything there.
struct KeptCase {
    const char* width;
    const char* height;
};

void PrintTo(const KeptCase& c, std::ostream* out) {
    *out << "width=" << c.width << ", height=" << c.height;
}

class BrokenSettingTest : public ExportSizeTest, public testing::WithParamInterface<KeptCase> {};

TEST_P(BrokenSettingTest, FallsBackToTheScreensSize) {
    keep(GetParam().width, GetParam().height);
    const auto [size, list] = opening();
    EXPECT_EQ(size, QSize(1280, 1024));
    // The first entry shows that no "Last export" was listed for the broken pair, which the size
    // alone would not tell.
    EXPECT_EQ(list.front(), "This screen, 1280×1024");
}

// Each pair has one usable side, 480 or 640, and one broken one: no number, zero, negative, far
// too large, empty or with text after the digits. One bad side is enough to drop the pair.
INSTANTIATE_TEST_SUITE_P(Values, BrokenSettingTest,
                         testing::Values(KeptCase{"abc", "480"}, KeptCase{"0", "480"},
                                         KeptCase{"-5", "480"}, KeptCase{"99999999", "480"},
                                         KeptCase{"640", ""}, KeptCase{"640", "4x4"}),
                         [](const testing::TestParamInfo<KeptCase>& info) {
                             return std::to_string(info.index);
                         });

TEST_F(ExportSizeTest, AKeptSizeIsOfferedFirst) {
    // A side of 65535 and a side of 1 must both still be accepted, in contrast to the 99999999 and
    // 0 refused above.
    keep("65535", "1");
    EXPECT_EQ(opening().first, QSize(65535, 1));
}

// One screen of a size in device pixels, scaled by Qt by a factor that need not divide it.
struct ScaleCase {
    QSize pixels;
    const char* scale;
};

void PrintTo(const ScaleCase& c, std::ostream* out) {
    *out << c.pixels.width() << "x" << c.pixels.height() << " at " << c.scale;
}

class FractionalScaleTest : public ScreensFixture, public testing::WithParamInterface<ScaleCase> {
protected:
    // GetParam() can already be used in SetUp(), so each case starts under a screen and a scale of
    // its own.
    void SetUp() override {
        start(QStringLiteral(R"({"name": "Scaled", "x": 0, "y": 0, "width": %1, "height": %2,)"
                             R"( "logicalDpi": 96, "logicalBaseDpi": 96})")
                  .arg(GetParam().pixels.width())
                  .arg(GetParam().pixels.height())
                  .toUtf8(),
              GetParam().scale);
    }
};

std::string text(QSize size) {
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// Qt rounds the scaled geometry, so 2560 at 1.5 is 1707, which is 2561 scaled back.
TEST_P(FractionalScaleTest, ThisScreenIsItsOwnPixelsAtAnyScale) {
    const QSize pixels = GetParam().pixels;
    // Exact comparison of doubles works here because 1.25, 1.5 and 1.75 have exact binary values.
    // It also shows that Qt took the scale before anything is measured.
    ASSERT_EQ(form().screen()->devicePixelRatio(), QByteArray(GetParam().scale).toDouble());
    EXPECT_EQ(text(devicePixels(*form().screen())), text(pixels));
    inDialog([&](ExportDialog& dialog) {
        EXPECT_EQ(dialog.SizeList->itemText(0).toStdString(), QStringLiteral("This screen, %1×%2")
                                                                  .arg(pixels.width())
                                                                  .arg(pixels.height())
                                                                  .toStdString());
        EXPECT_EQ(text(QSize(dialog.WidthBox->value(), dialog.HeightBox->value())), text(pixels));
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
}

// The preview is drawn in the screen's device pixels, as large as the box however it is scaled.
TEST_P(FractionalScaleTest, ThePreviewIsSharp) {
    inDialog([&](ExportDialog& dialog) {
        const QPixmap shown = dialog.Preview->pixmap();
        // The ratio makes Qt draw one pixel of the pixmap on one pixel of the screen. At 1.5, a
        // pixmap 180 pixels high takes up 120 units of the layout.
        EXPECT_EQ(shown.devicePixelRatio(), QByteArray(GetParam().scale).toDouble());
        EXPECT_EQ(text(shown.size()),
                  text(exportPreview(swatchColors(), GetParam().pixels, false).size()));
        // One side must fill the box and the other follows the proportions: 1600x1200 gives
        // 240x180.
        EXPECT_TRUE(shown.width() == 320 || shown.height() == 180) << text(shown.size());
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
}

INSTANTIATE_TEST_SUITE_P(Screens, FractionalScaleTest,
                         testing::Values(ScaleCase{{2560, 1440}, "1.5"},
                                         ScaleCase{{1600, 1200}, "1.5"},
                                         ScaleCase{{1366, 768}, "1.5"},
                                         ScaleCase{{1920, 1080}, "1.25"},
                                         ScaleCase{{3840, 2160}, "1.75"}),
                         [](const testing::TestParamInfo<ScaleCase>& info) {
                             // Only the size goes into the name, as the dot in a scale is not
                             // allowed there. Names must be unique, so a second case of the same
                             // size would need something more.
                             return std::to_string(info.param.pixels.width()) + "x" +
                                    std::to_string(info.param.pixels.height());
                         });

// A screen wide enough for the longest tooltip on one line, where only the tooltip itself can
// make it wrap.
class WideScreenTest : public ScreensFixture {
protected:
    void SetUp() override {
        start(R"({"name": "Wide", "x": 0, "y": 0, "width": 3840, "height": 1080,)"
              R"( "logicalDpi": 96, "logicalBaseDpi": 96})",
              "1");
    }
};

TEST_F(WideScreenTest, TheSeamlessTilesTooltipWraps) {
    click(form().SpeedButton1);
    randomGenerator().seed(3);
    click(form().SpeedButton5);
    inDialog([&](ExportDialog& dialog) {
        // The tooltip is examined on the disabled box, so the colours set up above must be ones
        // that leave it disabled.
        ASSERT_FALSE(dialog.TileBox->isEnabled());
        const QPoint at = dialog.TileBox->rect().center();
        // Sent straight to the box, the event asks for the tooltip without moving the pointer or
        // waiting for the hover delay. It carries the position both within the widget and on the
        // screen.
        QHelpEvent help(QEvent::ToolTip, at, dialog.TileBox->mapToGlobal(at));
        QApplication::sendEvent(dialog.TileBox, &help);
        QWidget* tip = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            // QToolTip gives no access to its window, so it is searched for by the name of Qt's
            // internal class among the top-level widgets.
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window->inherits("QTipLabel") && window->isVisible()) {
                    tip = window;
                }
            }
            return tip != nullptr;
        }));
        // On a screen 3840 wide there is room for much more, so a width of at most 500 has to come
        // from the tooltip's own wrapping.
        EXPECT_LE(tip->width(), 500);
        QToolTip::hideText();
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
}

}  // namespace
