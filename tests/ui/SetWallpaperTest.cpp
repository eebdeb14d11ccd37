// `tesvel --set-wallpaper` run as the timer runs it: a process of its own, with the stand-in
// portal on the private session bus in this one.
#include "tests/ui/FormFixture.h"

#include "generation/Presets.h"
#include "tests/support/PngReader.h"
#include "tests/ui/PrivateBus.h"
#include "tests/ui/StandInPortal.h"
#include "tests/ui/WallpaperPictures.h"
#include "ui/Wallpaper.h"
#include "ui/WallpaperOptions.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <span>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using Manner = StandInPortal::Manner;
using tesvel::SeedColors;

// Limit in milliseconds for one child process to end, for tesvel and tesvel-render alike.
constexpr int WaitMs = 30'000;

// Nine words, the number that makes a picture: the usage cases add a tenth, or give two or one,
// and expect a refusal.
const QStringList Colours{"ff0000", "808080", "00ff00", "102030", "123456",
                          "a0b0c0", "0000ff", "010101", "ffffff"};

struct Ran {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// Each test gets a data directory of its own, handed to the child as XDG_DATA_HOME, so whatever
// files() lists was put there by that test.
class SetWallpaperTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data_.isValid());
        ASSERT_FALSE(privateSessionBus().isEmpty()) << "dbus-daemon did not start";
        application_ = makeApplication();
    }

    void TearDown() override { application_.reset(); }

    QString folder() const { return data_.filePath("tesvel/wallpapers"); }

    // Hidden files are listed too, so a temporary left behind under a dotted name would show up in
    // the comparisons. The order by name lets a test compare whole lists; a folder that does not
    // exist gives an empty one.
    QStringList files() const {
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Runs the program and serves the bus meanwhile.
    Ran run(const QStringList& arguments, const QStringList& settings = {}, bool display = true) {
        QProcessEnvironment environment =
            display ? QProcessEnvironment::systemEnvironment() : environmentWithoutDisplay();
        environment.insert("XDG_DATA_HOME", data_.path());
        // Split at the first '=' alone: "QT_QPA_PLATFORM=offscreen:configfile=/x" gives the value
        // "offscreen:configfile=/x", with its own '=' kept. Settings come last and so replace what
        // the environment already held.
        for (const QString& setting : settings) {
            environment.insert(setting.section('=', 0, 0), setting.section('=', 1));
        }
        QProcess program;
        program.setProcessEnvironment(environment);
        // The spy is set up before the start so that the signal cannot be missed. Its wait() runs
        // an event loop in which the portal answers the child; waitForFinished() would block this
        // thread and leave the child's call unanswered.
        QSignalSpy finished(&program, &QProcess::finished);
        program.start(TESVEL_BINARY, QStringList{"--set-wallpaper"} + arguments);
        // These are EXPECT and not ASSERT because an ASSERT returns nothing and this function has
        // to return a Ran. After a timeout the exit code means nothing, and the destructor of
        // QProcess kills the child.
        EXPECT_TRUE(finished.wait(WaitMs)) << "the program did not end";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        return {program.exitCode(), program.readAllStandardOutput(),
                program.readAllStandardError()};
    }

    QTemporaryDir data_;
    std::unique_ptr<TApplication> application_;
};

// The seeds that Colours stands for, read by the parser of the command line so that the tests need
// no conversion of their own.
SeedColors given() {
    std::vector<QByteArray> words;
    std::vector<char*> argv{const_cast<char*>("tesvel")};
    for (const QString& colour : Colours) {
        words.push_back(colour.toLatin1());
    }
    // argv points into the arrays that words owns, so the pointers are taken once words is filled,
    // and words has to outlive the parse. With the program's name in front, argc is 10 for the
    // nine colours.
    for (QByteArray& word : words) {
        argv.push_back(word.data());
    }
    const auto parsed = parseWallpaperOptions(static_cast<int>(argv.size()), argv.data());
    // std::get throws if the parser returned something other than options, which ends the test
    // that asked.
    return *std::get<WallpaperOptions>(parsed).colours;
}

TEST_F(SetWallpaperTest, TheDesktopGetsTheColoursAtTheSizeWithoutAPreviewAndNothingIsPrinted) {
    // Response 0 is the portal's word for success.
    StandInPortal portal(0);
    ASSERT_TRUE(portal.listen());
    const Ran result = run(QStringList{"-s", "96x40"} + Colours);
    EXPECT_EQ(result.code, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    ASSERT_EQ(portal.calls().size(), 1U);
    const StandInPortal::Call& call = portal.calls().front();
    // An option left out would come back as an invalid QVariant, which does not equal false, so
    // this also checks that the option is sent.
    EXPECT_EQ(call.options.value("show-preview"), QVariant(false));
    EXPECT_EQ(call.options.value("set-on"), QVariant("background"));
    EXPECT_EQ(call.parentWindow, "");
    const std::optional<tesvel::Raster> received = tesvel::test::decodePng(bytesOf(call.bytes));
    ASSERT_TRUE(received.has_value()) << "not a PNG";
    // Compared as decoded pixels with a picture rendered in this process, so the check does not
    // depend on how the PNG was compressed.
    EXPECT_EQ(*received, engineRender(96, 40, given()));
    const QString name = Wallpaper::fileName(QSize(96, 40), given());
    EXPECT_EQ(files(), QStringList{name}) << "the window's name, and no temporary left";
    // What the portal read through the descriptor is the same as what stays on disk, so the
    // picture was complete when it was handed over.
    EXPECT_EQ(readAll(QDir(folder()).filePath(name)), call.bytes);
}

TEST_F(SetWallpaperTest, WithoutASizeThePrimaryScreenIsMeasuredInDevicePixels) {
    StandInPortal portal(0);
    ASSERT_TRUE(portal.listen());
    const QString screens = data_.filePath("screens.json");
    // The offscreen platform takes its screens from this file. 640x360 at a ratio of 1.5 is
    // 960x540 device pixels, the size expected in the file's name below.
    ASSERT_TRUE(writeAll(screens, R"({"screens": [{"name": "wide", "width": 640, "height": 360,
                                      "dpr": 1.5}]})"));
    const Ran result = run({"--preset", "random9", "--seed", "7"},
                           {"QT_QPA_PLATFORM=offscreen:configfile=" + screens});
    EXPECT_EQ(result.code, 0) << result.err.toStdString();
    // The same seed and preset are run here, so the name also proves that --seed 7 led to these
    // colours.
    tesvel::RandomEngine engine(7);
    const SeedColors seeds = tesvel::Random9(engine);
    EXPECT_EQ(files(), QStringList{Wallpaper::fileName(QSize(960, 540), seeds)});
}

TEST_F(SetWallpaperTest, WithoutColoursOrAPresetANewRandomWpPictureIsMadeEachTime) {
    StandInPortal portal(0);
    ASSERT_TRUE(portal.listen());
    // Both runs ask for the same size, so the names differ by their colours alone: a repeated
    // picture would take the same name and leave one file, not two.
    EXPECT_EQ(run({"-s", "16x8"}).code, 0);
    EXPECT_EQ(run({"-s", "16x8"}).code, 0);
    ASSERT_EQ(files().size(), 2) << files().join(' ').toStdString();
    // The colours are read back from the name: chopped(4) drops ".png", and mid(2) skips the two
    // leading parts. Of the nine that remain, c[4] is compared with nothing.
    for (const QString& file : files()) {
        // Random WP repeats its corners, and its upper and lower midpoints.
        const QStringList c = file.chopped(4).split('-').mid(2);
        // Asserted before the indexing below, which would run past the end of a shorter list.
        ASSERT_EQ(c.size(), 9);
        EXPECT_TRUE(c[0] == c[2] && c[0] == c[6] && c[0] == c[8] && c[1] == c[7] && c[3] == c[5])
            << file.toStdString();
    }
}

// The folder starts with exactly KeptPictures wallpapers, so the new one makes one too many and
// the oldest has to go.
TEST_F(SetWallpaperTest, OnlyTheNewestFewAreKeptAndOtherFilesStay) {
    StandInPortal portal(0);
    ASSERT_TRUE(portal.listen());
    ASSERT_TRUE(QDir().mkpath(folder()));
    QStringList older;
    for (int i = 0; i < Wallpaper::KeptPictures; ++i) {
        older.append(Wallpaper::fileName(QSize(10 + i, 10), given()));
        const QString path = QDir(folder()).filePath(older.back());
        ASSERT_TRUE(writeAll(path, "an older wallpaper"));
        // Access time, then modification time. Files written in a quick loop could share a
        // timestamp, so each is set one second after the one before; all lie in January 1970,
        // older than anything the run writes.
        const timespec times[2] = {{1'000'000 + static_cast<time_t>(i), 0},
                                   {1'000'000 + static_cast<time_t>(i), 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }
    // This file is newer than the dated ones but does not have a wallpaper's name. If it were
    // counted among the kept pictures, a second old one would be missing below.
    ASSERT_TRUE(writeAll(QDir(folder()).filePath("holiday.png"), "mine"));
    const Ran result = run(QStringList{"-s", "16x8"} + Colours);
    ASSERT_EQ(result.code, 0) << result.err.toStdString();
    // Only older[0] is gone. The list is then sorted as files() sorts its own.
    QStringList expected = older.mid(1);
    expected << "holiday.png" << Wallpaper::fileName(QSize(16, 8), given());
    expected.sort();
    EXPECT_EQ(files(), expected);
}

// A picture that cannot be written is told in a line of the command line's style, not the
// window's sentence, and nothing is handed on.
TEST_F(SetWallpaperTest, APictureThatCannotBeWrittenIsOneLineAndGivesOne) {
    StandInPortal portal(0);
    ASSERT_TRUE(portal.listen());
    const QString file = QDir(folder()).filePath(Wallpaper::fileName(QSize(16, 8), given()));
    // A directory under the picture's own name makes the write fail with "Is a directory". Unlike
    // a folder without write permission, this also works when the tests run as root.
    ASSERT_TRUE(QDir().mkpath(file));
    const Ran result = run(QStringList{"-s", "16x8"} + Colours);
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(QString::fromLocal8Bit(result.err).toStdString(),
              ("tesvel: cannot write " + file + ": Is a directory\n").toStdString());
    EXPECT_TRUE(portal.calls().empty());
}

struct AnswerCase {
    const char* name;
    bool portal;
    Manner manner;
    uint response;
    QString line;  // after "tesvel: " and the file's name, quoted
};

// GoogleTest finds this by the argument's type and prints the name; otherwise it would print the
// struct's raw bytes.
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class SetWallpaperAnswerTest : public SetWallpaperTest,
                               public testing::WithParamInterface<AnswerCase> {};

TEST_P(SetWallpaperAnswerTest, AnAnswerOtherThanSetIsOneLineThatNamesTheFileAndGivesOne) {
    const AnswerCase& c = GetParam();
    // Built in place when the case needs it, as a QObject can be neither copied nor moved. It is
    // declared out here so that it still listens while run() waits.
    std::optional<StandInPortal> portal;
    if (c.portal) {
        portal.emplace(c.response, c.manner);
        ASSERT_TRUE(portal->listen());
    }
    const Ran result = run(QStringList{"-s", "16x8"} + Colours);
    const QString file = QDir(folder()).filePath(Wallpaper::fileName(QSize(16, 8), given()));
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(QString::fromLocal8Bit(result.err).toStdString(),
              ("tesvel: '" + file + "' " + c.line + "\n").toStdString());
    EXPECT_TRUE(QFile::exists(file)) << "the file is kept whatever the desktop answers";
}

// Responses 1 and 2 are the portal's codes for a cancelled request and for one ended otherwise. In
// "Refused" the line lacks the full stop that ends RefusalReason. The lambda names each test after
// its case, so the names have to be plain letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, SetWallpaperAnswerTest,
    testing::Values(
        AnswerCase{"Cancelled", true, Manner::ReplyThenRespond, 1,
                   "is not the wallpaper: the desktop cancelled the request"},
        AnswerCase{"Failed", true, Manner::ReplyThenRespond, 2,
                   "is not the wallpaper: the desktop refused or failed: the desktop ended the "
                   "request without setting it"},
        AnswerCase{"Refused", true, Manner::RefuseTheCall, 0,
                   "is not the wallpaper: the desktop refused or failed: Wallpapers are locked on "
                   "this desktop"},
        AnswerCase{"NoPortal", false, Manner::ReplyThenRespond, 0,
                   "is not the wallpaper: no wallpaper portal answers (the desktop's portal is not "
                   "running)"}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

// The same words are refused with the same line by tesvel-render, whose reader it shares.
struct UsageCase {
    QStringList arguments;
    QString line;  // after "tesvel: "; empty where tesvel-render gives the same line
};

void PrintTo(const UsageCase& c, std::ostream* out) { *out << c.arguments.join(' ').toStdString(); }

class SetWallpaperUsageTest : public SetWallpaperTest,
                              public testing::WithParamInterface<UsageCase> {};

// Where the case gives no line, tesvel-render is run with the same words, its own name and help
// hint are cut from what it prints, and the rest must appear between tesvel's. Exit code 2 tells
// wrong usage from the 1 of a failed attempt.
TEST_P(SetWallpaperUsageTest, IsOneLineAndGivesTwoAndWritesNothing) {
    const Ran result = run(GetParam().arguments);
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.out, "");
    QString line = GetParam().line;
    if (line.isEmpty()) {
        QProcess render;
        render.start(TESVEL_RENDER_BINARY, GetParam().arguments);
        // Blocking will do here, as no portal in this process has to answer meanwhile.
        ASSERT_TRUE(render.waitForFinished(WaitMs));
        EXPECT_EQ(render.exitCode(), 2);
        line = QString::fromLocal8Bit(render.readAllStandardError())
                   .remove("tesvel-render: ")
                   .remove(" (see 'tesvel-render --help')\n");
    }
    EXPECT_EQ(QString::fromLocal8Bit(result.err), "tesvel: " + line + " (see 'tesvel --help')\n");
    // The folder is not even created, so the words are refused before anything is prepared on
    // disk.
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

// An empty second member asks for the comparison with tesvel-render. The last two cases spell out
// their lines. Colours with one more word makes ten, one above what a picture takes.
INSTANTIATE_TEST_SUITE_P(
    Words, SetWallpaperUsageTest,
    testing::Values(UsageCase{{"-s", "wide"}, {}}, UsageCase{{"-s", "99999x2"}, {}},
                    UsageCase{{"-s", "0x2"}, {}}, UsageCase{{"--preset", "random5"}, {}},
                    UsageCase{{"--preset", "random4", "--seed", "-1"}, {}},
                    UsageCase{{"--seed", "4"}, {}}, UsageCase{{"ff0000", "00ff00"}, {}},
                    UsageCase{{"--preset", "random9", "ff0000"}, {}}, UsageCase{{"#ff00zz"}, {}},
                    UsageCase{Colours + QStringList{"ffffff"}, {}},
                    UsageCase{{"--tile"}, "unknown option '--tile'"},
                    UsageCase{{"-s"}, "option '-s' needs a value"}));

TEST_F(SetWallpaperTest, WithoutADisplayOrASizeTheErrorSaysToGiveTheSize) {
    // The preset settles the colours, so the size is the one thing that is missing.
    const Ran result = run({"--preset", "randomwp"}, {}, false);
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.err,
              "tesvel: no display to measure the screen on: give the size with -s "
              "WxH (see 'tesvel --help')\n");
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

TEST_F(SetWallpaperTest, HelpDescribesItAndComesFirst) {
    // Run without a display or a size, which in the test above ends with code 2: a 0 here shows
    // that help is handled before the screen is measured.
    const Ran result = run({"--help"}, {}, false);
    EXPECT_EQ(result.code, 0);
    EXPECT_TRUE(result.out.contains(
        "tesvel --set-wallpaper [--preset NAME] [--seed N] [-s WxH] [COLOUR...]"));
    EXPECT_TRUE(result.out.contains("  --set-wallpaper  make a new wallpaper"));
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

}  // namespace
