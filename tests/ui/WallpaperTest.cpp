#include "tests/ui/FormFixture.h"

#include "formats/RecipeFile.h"
#include "tests/support/PngReader.h"
#include "tests/ui/PrivateBus.h"
#include "tests/ui/StandInPortal.h"
#include "tests/ui/WallpaperPictures.h"
#include "ui/ExportSizes.h"
#include "ui/Wallpaper.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <cstdlib>
#include <span>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using Manner = StandInPortal::Manner;
using tesvel::rgb;
using tesvel::SeedColors;

// A screen's geometry and its device pixel ratio.
struct Screen {
    int width;
    int height;
    double ratio;

    QSize pixels() const { return QSize(width, height) * ratio; }
};

// 1920x1080 device pixels.
constexpr Screen ScaledScreen{1280, 720, 1.5};
constexpr int WaitMs = 20'000;

// The text of the outcome's box, whether it warns, and its details.
struct Told {
    QString text;
    bool warning = false;
    QString details;
};

// The window on a screen of its own, the private session bus in place before the application
// first asks for it, and the data folder inside the test's home folder.
class WallpaperTest : public FormFixture {
protected:
    explicit WallpaperTest(Screen screen = ScaledScreen) : screen_(screen) {}

    void SetUp() override {
        ASSERT_FALSE(privateSessionBus().isEmpty()) << "dbus-daemon did not start";
        const QString config = homePath() + "/screens.json";
        ASSERT_TRUE(writeAll(config, QStringLiteral("{\"screens\": [{\"name\": \"wide\", "
                                                    "\"width\": %1, \"height\": %2, \"dpr\": %3}]}")
                                         .arg(screen_.width)
                                         .arg(screen_.height)
                                         .arg(screen_.ratio)
                                         .toUtf8()));
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit().constData(), 1);
        setenv("XDG_DATA_HOME", (homePath() + "/data").toLocal8Bit().constData(), 1);
        FormFixture::SetUp();
    }

    void TearDown() override {
        FormFixture::TearDown();
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        unsetenv("XDG_DATA_HOME");
    }

    static QString folder() {
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/wallpapers";
    }

    QString expectedFile(const SeedColors& s) const {
        QString name = QStringLiteral("tesvel-%1x%2-")
                           .arg(screen_.pixels().width())
                           .arg(screen_.pixels().height());
        name += QString::fromStdString(tesvel::seedArguments(s, tesvel::ColourSpelling::Bare))
                    .replace(' ', '-');
        return folder() + "/" + name + ".png";
    }

    static QStringList filesIn(const QString& path) {
        return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Shift+F10, then the access key W in the menu. A progress dialog or a box shown since the
    // last time took the window's activation.
    void chooseFromTheMenu() {
        ASSERT_TRUE(activateForm()) << "the window did not become active";
        QTest::keyClick(form().windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "no menu";
        QTest::keyClick(menu, Qt::Key_W);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu closes";
    }

    // Chooses Set as Wallpaper from the menu and waits for the desktop's preview, which the
    // portal holds open: the wallpaper whose request is pending, or null.
    Wallpaper* untilThePreview(const StandInPortal& portal) {
        chooseFromTheMenu();
        auto* wallpaper = form().findChild<Wallpaper*>();
        EXPECT_NE(wallpaper, nullptr) << "the entry did not start a wallpaper";
        EXPECT_TRUE(QTest::qWaitFor([&] { return !portal.calls().empty(); }, WaitMs))
            << "the desktop was never asked";
        return wallpaper;
    }

    // Chooses Set as Wallpaper from the menu and waits until the request has ended.
    void setWallpaper() {
        chooseFromTheMenu();
        auto* wallpaper = form().findChild<Wallpaper*>();
        ASSERT_NE(wallpaper, nullptr) << "the entry did not start a wallpaper";
        QSignalSpy done(wallpaper, &Wallpaper::done);
        ASSERT_TRUE(!done.isEmpty() || done.wait(WaitMs)) << "the request never ended";
    }

    // The outcome's box beside the window, if one is open.
    std::optional<Told> told() {
        for (const QMessageBox* box : form().findChildren<QMessageBox*>()) {
            if (box->isVisible()) {
                EXPECT_FALSE(box->isModal()) << "the box would block the window";
                return Told{box->text(), box->icon() == QMessageBox::Warning, box->detailedText()};
            }
        }
        return std::nullopt;
    }

    void paintColours() {
        const char* colours[] = {"ff0000", "808080", "00ff00", "102030", "123456",
                                 "a0b0c0", "0000ff", "010101", "ffffff"};
        for (std::size_t i = 0; i < 9; ++i) {
            const QColor c(QStringLiteral("#") + colours[i]);
            swatches()[i]->setColor(rgb(c.red(), c.green(), c.blue()));
        }
    }

    Screen screen_;
};

TEST_F(WallpaperTest, TheScreenIsMeasuredInDevicePixels) {
    const QScreen* screen = form().screen();
    ASSERT_EQ(screen->devicePixelRatio(), ScaledScreen.ratio);
    EXPECT_EQ(screen->geometry().size(), QSize(1280, 720));
    EXPECT_EQ(devicePixels(*screen), QSize(1920, 1080));
}

// The picture's colours, not the swatch changed since; the desktop is given the file, read-only,
// with the options that ask for its preview and the background.
TEST_F(WallpaperTest, TheDesktopGetsTheEnginesRenderAtTheScreensSize) {
    StandInPortal portal(0);
    ASSERT_TRUE(portal.listen());
    paintColours();
    const SeedColors painted = swatchColors();
    click(form().SpeedButton1);
    form().CCPanel->setColor(rgb(1, 2, 3));
    setWallpaper();

    ASSERT_EQ(portal.calls().size(), 1U);
    const StandInPortal::Call& call = portal.calls().front();
    EXPECT_EQ(call.accessMode, O_RDONLY);
    EXPECT_EQ(call.options.value("show-preview"), QVariant(true));
    EXPECT_EQ(call.options.value("set-on"), QVariant("background"));
    EXPECT_TRUE(call.options.value("handle_token").toString().startsWith("tesvel"));
    EXPECT_EQ(call.parentWindow, "") << "no window identifier off X11";
    const std::optional<tesvel::Raster> received = tesvel::test::decodePng(bytesOf(call.bytes));
    ASSERT_TRUE(received.has_value()) << "not a PNG";
    EXPECT_EQ(*received, engineRender(1920, 1080, painted));

    const QString file = expectedFile(painted);
    EXPECT_EQ(filesIn(folder()), QStringList{QFileInfo(file).fileName()});
    EXPECT_EQ(readAll(file), call.bytes);
    EXPECT_EQ(tesvel::formats::readRecipeFile(QFile::encodeName(file).toStdString()).recipe,
              (tesvel::Recipe{1920, 1080, false, painted}));
    EXPECT_TRUE(file.endsWith(
        "tesvel-1920x1080-ff0000-808080-00ff00-102030-123456-a0b0c0-0000ff-010101-ffffff.png"));
}

TEST_F(WallpaperTest, BeforeAnyPictureTheSwatchesAreUsedAndAnOlderCopyIsReplaced) {
    StandInPortal portal(0);
    ASSERT_TRUE(portal.listen());
    paintColours();
    const QString file = expectedFile(swatchColors());
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_TRUE(writeAll(file, "an older copy"));
    setWallpaper();
    ASSERT_EQ(portal.calls().size(), 1U);
    const std::optional<tesvel::Raster> received =
        tesvel::test::decodePng(bytesOf(portal.calls().front().bytes));
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(*received, engineRender(1920, 1080, swatchColors()));
    EXPECT_EQ(readAll(file), portal.calls().front().bytes);
    EXPECT_EQ(filesIn(folder()), QStringList{QFileInfo(file).fileName()}) << "no temporary left";
}

struct AnswerCase {
    const char* name;
    bool portal;  // whether anything holds the portal's name
    Manner manner;
    uint response;
    std::optional<Told> told;  // the outcome's box; %1 stands for the file
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class WallpaperAnswerTest : public WallpaperTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(WallpaperAnswerTest, EachAnswerIsToldAsItShouldBe) {
    const AnswerCase& c = GetParam();
    std::optional<StandInPortal> portal;
    if (c.portal) {
        portal.emplace(c.response, c.manner);
        ASSERT_TRUE(portal->listen());
    }
    paintColours();
    setWallpaper();
    const QString file = QDir::toNativeSeparators(expectedFile(swatchColors()));
    EXPECT_TRUE(QFile::exists(file)) << "the file is kept whatever the desktop answers";
    const std::optional<Told> shown = told();
    ASSERT_EQ(shown.has_value(), c.told.has_value());
    if (shown) {
        const QString expected = c.told->text;
        EXPECT_EQ(shown->text, expected.contains("%1") ? expected.arg(file) : expected);
        EXPECT_EQ(shown->warning, c.told->warning);
        EXPECT_EQ(shown->details, c.told->details);
    }
}

const QString NotSet = "The wallpaper was not set: %2. The picture is saved as %1.";
const QString NoService =
    "This desktop offers no wallpaper service. The picture is saved as %1, and the desktop's "
    "settings can make it the wallpaper.";

// The box says what happened in the person's words; the bus's own words are in its details.
INSTANTIATE_TEST_SUITE_P(
    Answers, WallpaperAnswerTest,
    testing::Values(
        AnswerCase{"Set", true, Manner::ReplyThenRespond, 0, Told{"Wallpaper set.", false, {}}},
        AnswerCase{"SetBeforeTheReply", true, Manner::RespondThenReply, 0,
                   Told{"Wallpaper set.", false, {}}},
        AnswerCase{"Cancelled", true, Manner::ReplyThenRespond, 1, std::nullopt},
        AnswerCase{"CancelledBeforeTheReply", true, Manner::RespondThenReply, 1, std::nullopt},
        AnswerCase{
            "Failed", true, Manner::ReplyThenRespond, 2,
            Told{NotSet.arg("%1", "the desktop ended the request without setting it"), true, {}}},
        AnswerCase{"RefusedByThePortal", true, Manner::RefuseTheCall, 0,
                   Told{NotSet.arg("%1", "Wallpapers are locked on this desktop"), true,
                        QString(StandInPortal::RefusalName) + ": " + StandInPortal::RefusalReason}},
        AnswerCase{"DeniedByTheBus", true, Manner::DenyTheCall, 0,
                   Told{NotSet.arg("%1", "the desktop did not allow it"), true,
                        QString(StandInPortal::DenialName) + ": " + StandInPortal::DenialReason}},
        AnswerCase{"NoPortal", false, Manner::ReplyThenRespond, 0,
                   Told{NoService, true,
                        "org.freedesktop.DBus.Error.ServiceUnknown: The name "
                        "org.freedesktop.portal.Desktop was not provided by any .service files"}},
        AnswerCase{"NoWallpaperInterface", true, Manner::NameOnly, 0,
                   Told{NoService, true,
                        "org.freedesktop.DBus.Error.UnknownObject: No such object path "
                        "'/org/freedesktop/portal/desktop'"}}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

// One request at a time: Set as Wallpaper again, while the first picture is still being written
// or while the desktop shows its preview, hands the desktop the newer picture in place of the
// first, whose preview is closed first. The first ends quietly.
class WallpaperReplacedTest : public WallpaperTest, public testing::WithParamInterface<bool> {};

TEST_P(WallpaperReplacedTest, ANewerPictureReplacesThePendingOne) {
    const bool duringThePreview = GetParam();
    StandInPortal portal(0, Manner::ReplyAndHold);
    ASSERT_TRUE(portal.listen());
    paintColours();
    chooseFromTheMenu();
    auto* wallpaper = form().findChild<Wallpaper*>();
    ASSERT_NE(wallpaper, nullptr);
    QSignalSpy done(wallpaper, &Wallpaper::done);
    if (duringThePreview) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !portal.calls().empty(); }, WaitMs));
    }
    click(form().SpeedButton4);
    const SeedColors newer = swatchColors();
    chooseFromTheMenu();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !portal.calls().empty() &&
                   portal.calls().back().bytes == readAll(expectedFile(newer));
        },
        WaitMs))
        << "the desktop never got the newer picture";
    for (std::size_t i = 0; i + 1 < portal.calls().size(); ++i) {
        EXPECT_TRUE(portal.calls()[i].closed) << "an older preview stays open";
    }
    for (const StandInPortal::Call& call : portal.calls()) {
        EXPECT_EQ(call.openBefore, 0) << "a second preview over the first";
    }
    EXPECT_EQ(done.size(), 1) << "the first request ends";
    EXPECT_FALSE(told().has_value()) << "the first request ends quietly";

    portal.release();
    ASSERT_TRUE(done.size() == 2 || done.wait(WaitMs));
    ASSERT_TRUE(told().has_value());
    EXPECT_EQ(told()->text, "Wallpaper set.");
}

INSTANTIATE_TEST_SUITE_P(Replaced, WallpaperReplacedTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "DuringThePreview" : "WhileItIsWritten";
                         });

// The window's closing closes the desktop's preview, which would otherwise outlive it.
TEST_F(WallpaperTest, ClosingTheWindowClosesThePendingRequest) {
    StandInPortal portal(0, Manner::ReplyAndHold);
    ASSERT_TRUE(portal.listen());
    Wallpaper* wallpaper = untilThePreview(portal);
    ASSERT_NE(wallpaper, nullptr);
    QSignalSpy done(wallpaper, &Wallpaper::done);
    form().close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal.calls().front().closed; }, WaitMs))
        << "the desktop's preview stays open";
    EXPECT_EQ(done.size(), 1);
    EXPECT_FALSE(told().has_value());
}

// The folder cannot be made where a file holds its parent's name: the system says why.
TEST_F(WallpaperTest, AFolderThatCannotBeMadeIsToldWithTheSystemsReason) {
    StandInPortal portal(0);
    ASSERT_TRUE(portal.listen());
    const QString parent = QFileInfo(folder()).path();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(parent).path()));
    ASSERT_TRUE(writeAll(parent, "a file where the data folder would be"));
    setWallpaper();
    EXPECT_TRUE(portal.calls().empty());
    ASSERT_TRUE(told().has_value());
    EXPECT_EQ(told()->text, "Cannot make the folder " + folder() + ": Not a directory.");
    EXPECT_TRUE(told()->warning);
}

// The desktop keeps its own copy, so the folder keeps only the last few pictures of ours: the one
// just set and the four newest besides it. Anything else in it stays.
TEST_F(WallpaperTest, TheFolderKeepsTheLastFewPicturesOfOursOnly) {
    StandInPortal portal(0);
    ASSERT_TRUE(portal.listen());
    paintColours();
    ASSERT_TRUE(QDir().mkpath(folder() + "/" + Wallpaper::fileName(QSize(9, 9), swatchColors())));
    const QStringList others = {
        "holiday.png",
        "tesvel-notes.png",
        "tesvel-100x100-ff0000.png",
        "tesvel-100x100-ff0000-808080-00ff00-102030-123456-a0b0c0-0000ff-010101-ffffff.bmp",
        "tesvel-100x100-FF0000-808080-00FF00-102030-123456-A0B0C0-0000FF-010101-FFFFFF.png",
        Wallpaper::fileName(QSize(9, 9), swatchColors()),
        Wallpaper::fileName(QSize(8, 8), swatchColors()),
    };
    const QString outside = homePath() + "/outside.png";
    ASSERT_TRUE(writeAll(outside, "not in the folder"));
    ASSERT_TRUE(QFile::link(outside, folder() + "/" + others.back()));
    const auto setTime = [](const QString& path, time_t seconds) {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        return utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times,
                         AT_SYMLINK_NOFOLLOW) == 0;
    };
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(writeAll(folder() + "/" + others[i], "not ours"));
        ASSERT_TRUE(setTime(folder() + "/" + others[i], 1'000));
    }
    // Ours are dated ahead, as copies from a machine whose clock was wrong are: the picture just
    // made is kept all the same.
    const time_t ahead = time(nullptr) + 10 * 365 * 24 * 3600;
    QStringList ours;
    for (int i = 0; i < 8; ++i) {
        ours.append(Wallpaper::fileName(QSize(100 + i, 100), swatchColors()));
        ASSERT_TRUE(writeAll(folder() + "/" + ours.back(), "an older picture"));
        ASSERT_TRUE(setTime(folder() + "/" + ours.back(), ahead + 10 * ((i + 3) % 8)));
    }
    // An older copy of the picture about to be made.
    const QString made = QFileInfo(expectedFile(swatchColors())).fileName();
    ASSERT_TRUE(writeAll(folder() + "/" + made, "an older copy"));
    ASSERT_TRUE(setTime(folder() + "/" + made, 1'500));
    setWallpaper();
    ASSERT_EQ(portal.calls().size(), 1U);

    // By time, ours run from 5 (oldest) round to 4 (newest): 4, 3, 2 and 1 are the newest four.
    QStringList expected = others + QStringList{made, ours[4], ours[3], ours[2], ours[1]};
    expected.sort();
    QStringList kept = filesIn(folder());
    kept.sort();
    EXPECT_EQ(kept.join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_EQ(readAll(outside), "not in the folder");
}

// While the desktop shows its preview, the window goes on working.
TEST_F(WallpaperTest, TheWindowStaysUsableWhileTheDesktopShowsItsPreview) {
    StandInPortal portal(0, Manner::ReplyAndHold);
    ASSERT_TRUE(portal.listen());
    Wallpaper* wallpaper = untilThePreview(portal);
    ASSERT_NE(wallpaper, nullptr);
    QSignalSpy done(wallpaper, &Wallpaper::done);

    const SeedColors before = swatchColors();
    click(form().SpeedButton4);
    EXPECT_NE(swatchColors(), before) << "Random 9 works meanwhile";
    click(form().SpeedButton1);
    EXPECT_NE(form().Image1->Picture().Bitmap(), nullptr) << "Create Tesvel works meanwhile";
    EXPECT_TRUE(done.isEmpty());
    EXPECT_FALSE(told().has_value());

    portal.release();
    ASSERT_TRUE(done.wait(WaitMs));
    ASSERT_TRUE(told().has_value());
    EXPECT_EQ(told()->text, "Wallpaper set.");
}

TEST_F(WallpaperTest, AFileThatCannotBeWrittenIsToldAndTheDesktopIsNotAsked) {
    StandInPortal portal(0);
    ASSERT_TRUE(portal.listen());
    paintColours();
    const QString file = expectedFile(swatchColors());
    ASSERT_TRUE(QDir().mkpath(file));
    setWallpaper();
    EXPECT_TRUE(portal.calls().empty());
    ASSERT_TRUE(told().has_value());
    EXPECT_EQ(told()->text, "Cannot write " + file + ": Is a directory.");
    EXPECT_TRUE(told()->warning);
}

// A screen too big to be quick: the progress shows, and Cancel there leaves nothing behind.
class LargeScreenWallpaperTest : public WallpaperTest {
protected:
    LargeScreenWallpaperTest() : WallpaperTest(Screen{65535, 65535, 1}) {}
};

TEST_F(LargeScreenWallpaperTest, CancelInTheProgressDialogEndsItQuietly) {
    StandInPortal portal(0);
    ASSERT_TRUE(portal.listen());
    paintColours();
    chooseFromTheMenu();
    auto* wallpaper = form().findChild<Wallpaper*>();
    ASSERT_NE(wallpaper, nullptr);
    QSignalSpy done(wallpaper, &Wallpaper::done);
    QProgressDialog* progress = shownProgress(form(), WaitMs);
    ASSERT_NE(progress, nullptr);
    auto* cancel = progress->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(done.wait(WaitMs));
    EXPECT_TRUE(portal.calls().empty());
    EXPECT_FALSE(told().has_value());
    EXPECT_EQ(filesIn(folder()), QStringList{});
}

// A 2560x1440 screen that Qt itself scales by 1.5, a factor that does not divide its width.
class QtScaledWallpaperTest : public WallpaperTest {
protected:
    QtScaledWallpaperTest() : WallpaperTest(Screen{2560, 1440, 1}) {}

    void SetUp() override {
        qputenv("QT_SCALE_FACTOR", "1.5");
        WallpaperTest::SetUp();
    }

    void TearDown() override {
        WallpaperTest::TearDown();
        qunsetenv("QT_SCALE_FACTOR");
    }
};

TEST_F(QtScaledWallpaperTest, TheDesktopGetsAPictureOfTheScreensOwnPixels) {
    StandInPortal portal(0);
    ASSERT_TRUE(portal.listen());
    ASSERT_EQ(form().screen()->geometry().size(), QSize(1707, 960)) << "rounded by Qt";
    setWallpaper();
    ASSERT_EQ(portal.calls().size(), 1U);
    const std::optional<tesvel::Raster> received =
        tesvel::test::decodePng(bytesOf(portal.calls().front().bytes));
    ASSERT_TRUE(received.has_value()) << "not a PNG";
    EXPECT_EQ(std::to_string(received->width()) + "x" + std::to_string(received->height()),
              "2560x1440");
    EXPECT_TRUE(QFile::exists(expectedFile(swatchColors())));
}

}  // namespace
