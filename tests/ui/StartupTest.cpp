#include "tests/ui/FormFixture.h"

#include <QFile>
#include <QProcess>
#include <QTimer>

#include <stdexcept>

namespace {

using StartupTest = FormFixture;

TEST_F(StartupTest, CloseEndsTheProgramWithZeroAndWritesNothing) {
    click(form().SpeedButton1);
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

TEST(StartupFailureTest, AFailureWhileCreatingFormsShowsApplicationErrorAndGivesOne) {
    const auto application = makeApplication();
    int result = -1;
    const std::optional<Box> box = catchBox([&] {
        result = application->Start([] { throw std::runtime_error("Resource TForm1 not found"); });
    });
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->title, "Application Error");
    EXPECT_EQ(box->text, "Resource TForm1 not found");
}

TEST(StartupFailureTest, WithoutADisplayTheProgramSaysSoAndGivesOne) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(name);
    }
    program.setProcessEnvironment(environment);
    program.start(TESVEL_BINARY, {});
    ASSERT_TRUE(program.waitForFinished(30'000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    const QByteArray error = program.readAllStandardError();
    EXPECT_EQ(error.count('\n'), 1) << error.toStdString();
    EXPECT_TRUE(error.contains("no display")) << error.toStdString();
}

}  // namespace
