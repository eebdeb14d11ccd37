/*
 * Checks how the program starts and ends: its exit value, the file it may leave behind and what it
 * reports when it cannot start. StartupTest runs the event loop inside this process, and
 * StartupFailureTest runs just the start step with a function that throws. PlatformFailureTest
 * launches the built binary instead, so that a failing platform cannot end the test run itself.
 */
#include "tests/ui/FormFixture.h"

#include <QFile>
#include <QProcess>
#include <QTimer>

#include <pwd.h>
#include <unistd.h>

#include <stdexcept>

namespace {

using StartupTest = FormFixture;

TEST_F(StartupTest, CloseEndsTheProgramWithZeroAndWritesNothing) {
    // Makes a picture first, so that the missing file shows that closing does not save, not that
    // there was nothing to save.
    click(form().SpeedButton1);
    // A timer of zero fires once Run() has entered the event loop; a click before that would come
    // with no loop to end.
    QTimer::singleShot(0, [this] { click(form().SpeedButton7); });
    EXPECT_EQ(application_->Run(), 0);
    EXPECT_FALSE(form().isVisible());
    EXPECT_FALSE(QFile::exists(tempBmpPath()));
}

TEST_F(StartupTest, TheWindowsCloseCommandEndsTheProgramWithZero) {
    click(form().SpeedButton1);
    QTimer::singleShot(0, [this] { form().close(); });
    EXPECT_EQ(application_->Run(), 0);
    EXPECT_FALSE(QFile::exists(tempBmpPath()));
}

TEST_F(StartupTest, WithoutHomeTheFixedFileIsInTheUsersHomeFromThePasswordDatabase) {
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    qunsetenv("HOME");
    EXPECT_EQ(tempBmpPath(), QString::fromLocal8Bit(user->pw_dir) + "/Temp.BMP");
}

TEST(StartupFailureTest, AFailureWhileCreatingFormsShowsApplicationErrorAndGivesOne) {
    const auto application = makeApplication();
    // Stays -1 until Start returns, so the check for 1 also shows that it did return.
    int result = -1;
    const std::optional<Box> box = catchBox([&] {
        result = application->Start([] { throw std::runtime_error("Resource TForm1 not found"); });
    });
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->title, "Application Error");
    EXPECT_EQ(box->text, "Resource TForm1 not found");
}

struct PlatformCase {
    QStringList environment;  // NAME=value, over an environment without any display settings
    QStringList arguments;
    QByteArray line;
};

// GoogleTest finds this by its name and argument type; without it a failing case would be listed
// as raw bytes.
void PrintTo(const PlatformCase& c, std::ostream* out) {
    *out << (c.environment + c.arguments).join(' ').toStdString();
}

class PlatformFailureTest : public testing::TestWithParam<PlatformCase> {};

TEST_P(PlatformFailureTest, SaysWhatWasTriedInOneLineAndGivesOne) {
    QProcessEnvironment environment = environmentWithoutDisplay();
    for (const QString& setting : GetParam().environment) {
        // Splits at the first equals sign, so the value may hold more of them: "A=b=c" gives A and
        // "b=c".
        environment.insert(setting.section('=', 0, 0), setting.section('=', 1));
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(TESVEL_BINARY, GetParam().arguments);
    ASSERT_TRUE(program.waitForFinished(30'000));
    // Checked before the exit code, which means something only after a normal exit.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "no abort";
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_EQ(program.readAllStandardError(), "tesvel: " + GetParam().line + "\n");
}

// Where a variable and an option disagree, the option is expected to win: DISPLAY=:55 with
// -display :56 reports :56, and -platform bogus beats the offscreen setting.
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
                                 "cannot start the Qt platform 'bogus'"}));

}  // namespace
