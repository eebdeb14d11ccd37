/*
 * Checks how the program starts, fails to start and ends. The window tests run the application
 * inside the test process and read the result of Run(), while the failure test lets Start() throw
 * and catches the message box. The platform cases start the built binary as a child process, since
 * Qt may abort a process whose platform fails to load, and only its exit status, exit code and
 * standard error can tell that from a clean refusal. A PlatformCase carries the settings, the
 * arguments and the expected line, and some cases run a copy of the binary that cannot find Qt's
 * Wayland plugins.
 */
#include "tests/ui/FormFixture.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <pwd.h>
#include <unistd.h>

#include <stdexcept>

namespace {

using StartupTest = FormFixture;

TEST_F(StartupTest, CloseEndsTheProgramWithZeroAndWritesNothing) {
    click(form().SpeedButton1);
    // Queued before Run() but delivered by its event loop, so the click meets a running program.
    // Clicked directly here, it would come before there is a loop to end.
    QTimer::singleShot(0, [this] { click(form().SpeedButton7); });
    EXPECT_EQ(application_->Run(), 0);
    EXPECT_FALSE(form().isVisible());
    EXPECT_FALSE(QFile::exists(tempBmpPath()));
}

TEST_F(StartupTest, TheWindowsCloseCommandEndsTheProgramWithZero) {
    click(form().SpeedButton1);
    // Goes through the widget's own close event instead of the button's handler; both ways out
    // must give the same exit code.
    QTimer::singleShot(0, [this] { form().close(); });
    EXPECT_EQ(application_->Run(), 0);
    EXPECT_FALSE(QFile::exists(tempBmpPath()));
}

TEST_F(StartupTest, WithoutHomeTheFixedFileIsInTheUsersHomeFromThePasswordDatabase) {
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    // Has to come before tempBmpPath() is asked, so that the expected folder can come from pw_dir
    // alone.
    qunsetenv("HOME");
    EXPECT_EQ(tempBmpPath(), QString::fromLocal8Bit(user->pw_dir) + "/Temp.BMP");
}

TEST(StartupFailureTest, AFailureWhileCreatingFormsShowsApplicationErrorAndGivesOne) {
    const auto application = makeApplication();
    // Neither 0 nor 1, so a Start() that does not return cannot pass for a result.
    int result = -1;
    const std::optional<Box> box = catchBox([&] {
        result = application->Start([] { throw std::runtime_error("Resource TForm1 not found"); });
    });
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->title, "Application Error");
    EXPECT_EQ(box->text, "Resource TForm1 not found");
}

enum class Plugins { All, NoWayland };

struct PlatformCase {
    QStringList environment;  // NAME=value, over an environment without any display settings
    QStringList arguments;
    // Without the "tesvel: " in front and the line end, which the test adds.
    QByteArray line;
    Plugins plugins = Plugins::All;
};

void PrintTo(const PlatformCase& c, std::ostream* out) {
    *out << (c.environment + c.arguments).join(' ').toStdString()
         << (c.plugins == Plugins::NoWayland ? " without the Wayland plugins" : "");
}

// A copy of the window in `folder` that finds Qt's platform plugins, all but the Wayland ones,
// where its qt.conf says: Qt as it is installed without qt6-wayland.
QString copyWithoutWaylandPlugins(const QString& folder) {
    const QString platforms = folder + "/plugins/platforms";
    const QString copy = folder + "/tesvel";
    // QFile::copy does not overwrite, so the folder must not hold an earlier copy. The permissions
    // matter because the copy is run as a program.
    if (!QDir().mkpath(platforms) || !QFile::copy(TESVEL_BINARY, copy) ||
        !QFile::setPermissions(copy, QFile::permissions(TESVEL_BINARY)) ||
        !writeAll(folder + "/qt.conf",
                  "[Paths]\nPlugins=" + (folder + "/plugins").toUtf8() + "\n")) {
        // An empty path is how a failure is reported; the test asserts on it before starting
        // anything.
        return {};
    }
    const QDir installed(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
    int wayland = 0;
    for (const QString& plugin : installed.entryList(QDir::Files)) {
        if (plugin.contains("wayland")) {
            ++wayland;
        } else if (!QFile::link(installed.filePath(plugin), platforms + '/' + plugin)) {
            return {};
        }
    }
    // Without them, the cases that need them would be tested against nothing.
    return wayland > 0 ? copy : QString();
}

class PlatformFailureTest : public testing::TestWithParam<PlatformCase> {};

TEST_P(PlatformFailureTest, SaysWhatWasTriedInOneLineAndGivesOne) {
    QProcessEnvironment environment = environmentWithoutDisplay();
    for (const QString& setting : GetParam().environment) {
        // Splits at the first '=' and keeps later ones in the value: "DISPLAY=:55" sets DISPLAY to
        // ":55".
        environment.insert(setting.section('=', 0, 0), setting.section('=', 1));
    }
    // Declared before the process, so it is removed after the process object is gone.
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString binary = TESVEL_BINARY;
    if (GetParam().plugins == Plugins::NoWayland) {
        binary = copyWithoutWaylandPlugins(folder.path());
        ASSERT_FALSE(binary.isEmpty()) << "Qt's Wayland plugins are installed (qt6-wayland)";
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(binary, GetParam().arguments);
    // Also false when the program could not be started at all.
    ASSERT_TRUE(program.waitForFinished(30'000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "no abort";
    EXPECT_EQ(program.exitCode(), 1);
    // Compares the whole output, so an additional Qt warning fails the case as much as a wrong
    // line.
    EXPECT_EQ(program.readAllStandardError(), "tesvel: " + GetParam().line + "\n");
}

const QByteArray NoWaylandPlugin = "cannot open a window on Wayland: Qt's platform plugin ";
const QByteArray Install = " is not installed; install the package qt6-wayland";

// Where a variable and an argument disagree, the argument wins: DISPLAY=:55 with "-display :56"
// must name :56, and "-platform bogus" beats offscreen. The bogus platform gives the same line
// with and without the Wayland plugins, so the advice to install a package is kept for Wayland
// names.
INSTANTIATE_TEST_SUITE_P(
    Platforms, PlatformFailureTest,
    testing::Values(PlatformCase{{}, {}, "cannot connect to a display: DISPLAY is not set"},
                    PlatformCase{{"DISPLAY=:55"}, {}, "cannot connect to display :55"},
                    PlatformCase{{"QT_QPA_PLATFORM=xcb", "DISPLAY=:55"},
                                 {"-display", ":56"},
                                 "cannot connect to display :56"},
                    PlatformCase{{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=nowhere"},
                                 {},
                                 "cannot connect to Wayland display nowhere"},
                    PlatformCase{{"QT_QPA_PLATFORM=offscreen"},
                                 {"-platform", "bogus"},
                                 "cannot start the Qt platform 'bogus'"},
                    PlatformCase{{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=nowhere"},
                                 {},
                                 NoWaylandPlugin + "'wayland'" + Install,
                                 Plugins::NoWayland},
                    // Qt tries Wayland first on a Wayland session, then X11.
                    PlatformCase{{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0"},
                                 {},
                                 NoWaylandPlugin + "'wayland'" + Install,
                                 Plugins::NoWayland},
                    PlatformCase{{"XDG_SESSION_TYPE=wayland", "DISPLAY=:55"},
                                 {},
                                 NoWaylandPlugin + "'wayland'" + Install,
                                 Plugins::NoWayland},
                    PlatformCase{{},
                                 {"-platform", "wayland-egl"},
                                 NoWaylandPlugin + "'wayland-egl'" + Install,
                                 Plugins::NoWayland},
                    PlatformCase{{"QT_QPA_PLATFORM=offscreen"},
                                 {"-platform", "bogus"},
                                 "cannot start the Qt platform 'bogus'",
                                 Plugins::NoWayland}));

}  // namespace
