// How the program starts: the options it answers without a display, the messages Qt gives while
// the platform starts, and the tie between its windows and its desktop entry.
#include "tests/ui/FormFixture.h"
#include "ui/PlatformStart.h"
#include "ui/Startup.h"
#include "ui/framework/TSpeedButton.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>

namespace {

struct OptionCase {
    QStringList arguments;
    QString output;  // a file for standard output; empty: captured
    int exitCode;
    std::string out;  // how standard output begins
    std::string error;
};

void PrintTo(const OptionCase& c, std::ostream* out) {
    *out << (c.arguments.join(' ') + " > " + c.output).toStdString();
}

class InformationOptionTest : public testing::TestWithParam<OptionCase> {};

// Without any display to open the window on.
TEST_P(InformationOptionTest, AnswersWithoutADisplay) {
    const QProcessEnvironment environment = environmentWithoutDisplay();
    QProcess program;
    program.setProcessEnvironment(environment);
    if (!GetParam().output.isEmpty()) {
        program.setStandardOutputFile(GetParam().output);
    }
    program.start(TESVEL_BINARY, GetParam().arguments);
    ASSERT_TRUE(program.waitForFinished(30'000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), GetParam().exitCode);
    const std::string out = program.readAllStandardOutput().toStdString();
    EXPECT_EQ(out.substr(0, GetParam().out.size()), GetParam().out);
    EXPECT_EQ(program.readAllStandardError().toStdString(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Options, InformationOptionTest,
    testing::Values(OptionCase{{"--help"}, {}, 0, "Usage: tesvel [--help] [--version]", ""},
                    OptionCase{{"-platform", "xcb", "--help"}, {}, 0, "Usage: tesvel", ""},
                    OptionCase{{"--version"}, {}, 0, "tesvel " TESVEL_VERSION "\n", ""},
                    OptionCase{{"--help"},
                               "/dev/full",
                               1,
                               "",
                               "tesvel: cannot write to standard output: No space left on "
                               "device\n"}));

// The keys of an entry as the help and the manual spell them.
QStringList keysOf(const QAction& action) {
    QStringList keys;
    for (const QKeySequence& key : action.shortcuts()) {
        keys << key.toString(QKeySequence::PortableText);
    }
    return keys;
}

// The manual's section of that name, as written.
QString manualSection(const QString& name) {
    const QString page = QString::fromUtf8(readAll(TESVEL_WINDOW_MANUAL));
    const qsizetype start = page.indexOf("\n.SH " + name + "\n");
    return start < 0 ? QString() : page.mid(start, page.indexOf("\n.SH ", start + 1) - start);
}

// Every command of the window's menu that is not also a button of the strip is named in
// `tesvel --help` on a line of its own with its keys, or its access key where it has no other;
// the manual's KEYS lists each of those keys too.
using HelpTest = FormFixture;

TEST_F(HelpTest, NamesEachCommandOfTheMenuWithItsKeysAsTheManualDoes) {
    QProcess program;
    program.setProcessEnvironment(environmentWithoutDisplay());
    program.start(TESVEL_BINARY, {"--help"});
    ASSERT_TRUE(program.waitForFinished(30'000));
    const QStringList help = QString::fromUtf8(program.readAllStandardOutput()).split('\n');
    const QString keysSection = manualSection("KEYS");
    ASSERT_FALSE(keysSection.isEmpty());

    QStringList buttons;
    for (const TSpeedButton* button : form().findChildren<TSpeedButton*>()) {
        buttons << button->text();
    }
    const auto* menu = form().findChild<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(menu, nullptr);
    QStringList named;
    for (const QAction* action : menu->actions()) {
        QString name = action->text();
        const qsizetype access = name.indexOf(u'&');
        const QChar accessKey = access >= 0 ? name.at(access + 1).toUpper() : QChar();
        name.remove(u'&').remove(u'…');
        if (action->isSeparator() || action->menu() != nullptr || buttons.contains(name)) {
            continue;
        }
        named << name;
        SCOPED_TRACE(name.toStdString());
        const auto line = std::find_if(help.begin(), help.end(), [&](const QString& text) {
            return text.startsWith("  " + name + "  ");
        });
        ASSERT_NE(line, help.end()) << "no line of its own";
        const QStringList keys = keysOf(*action);
        for (const QString& key : keys) {
            EXPECT_TRUE(line->contains(key)) << key.toStdString() << " in: " << line->toStdString();
            EXPECT_TRUE(keysSection.contains(key)) << key.toStdString() << " in the manual";
        }
        if (keys.isEmpty() && !accessKey.isNull()) {
            EXPECT_TRUE(line->contains(QString(accessKey) + " in the menu")) << line->toStdString();
        }
    }
    EXPECT_GE(named.size(), 7) << named.join(", ").toStdString();
    for (const char* menuKey : {"Menu", "Shift+F10"}) {
        EXPECT_TRUE(help.join('\n').contains(menuKey)) << menuKey;
        EXPECT_TRUE(keysSection.contains(menuKey)) << menuKey;
    }
}

// A process's signals as the kernel shows them, bit N - 1 for signal N: "SigCgt" those it
// catches, "SigIgn" those it ignores.
std::uint64_t signalMask(qint64 pid, const QByteArray& field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return 0;
    }
    // Read whole: the kernel gives the file no size, so atEnd() would hold from the start.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':')) {
            return line.mid(field.size() + 1).trimmed().toULongLong(nullptr, 16);
        }
    }
    return 0;
}

std::uint64_t caughtSignals(qint64 pid) { return signalMask(pid, "SigCgt"); }

std::uint64_t bit(int signal) { return std::uint64_t{1} << (signal - 1); }

// Starts the window on the offscreen platform with a home of its own, its signals set up by
// `setUpSignals` in the child before it runs.
void startWindow(QProcess& program, const QTemporaryDir& home,
                 const std::function<void()>& setUpSignals) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", home.path());
    program.setProcessEnvironment(environment);
    program.setChildProcessModifier(setUpSignals);
    program.start(TESVEL_BINARY, QStringList{});
}

// Whatever ends the window while it exports must not leave the export's hidden file behind, so
// the window catches those signals; it still dies of the signal, as whoever sent it expects.
TEST(SignalTest, TheSignalsThatEndTheWindowAreCaughtAndStillEndIt) {
    std::uint64_t wanted = 0;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        wanted |= bit(signal);
    }
    const QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess program;
    // An ignored signal stays ignored; the test's own may be, when run in the background.
    startWindow(program, home, [] {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            ::signal(signal, SIG_DFL);
        }
    });
    ASSERT_TRUE(program.waitForStarted(30'000));
    const bool caught = QTest::qWaitFor(
        [&] { return (caughtSignals(program.processId()) & wanted) == wanted; }, 60'000);
    EXPECT_TRUE(caught) << std::hex << caughtSignals(program.processId());
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30'000));
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
}

// Started with SIGHUP ignored, as nohup starts it, the window leaves it ignored, and it ignores
// SIGXFSZ and SIGPIPE, so that an export past a file-size limit or into a FIFO whose reader has
// gone fails instead of ending the program.
TEST(SignalTest, AnIgnoredSignalStaysIgnoredAndNeitherAFileSizeLimitNorABrokenPipeEndsIt) {
    const QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess program;
    startWindow(program, home, [] {
        ::signal(SIGHUP, SIG_IGN);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
    });
    ASSERT_TRUE(program.waitForStarted(30'000));
    const std::uint64_t handled = bit(SIGINT) | bit(SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return (caughtSignals(program.processId()) & handled) == handled; }, 60'000))
        << "its handlers are in place";
    EXPECT_EQ(caughtSignals(program.processId()) & bit(SIGHUP), 0U);
    const std::uint64_t ignored = signalMask(program.processId(), "SigIgn");
    EXPECT_NE(ignored & bit(SIGHUP), 0U);
    EXPECT_NE(ignored & bit(SIGXFSZ), 0U);
    EXPECT_NE(ignored & bit(SIGPIPE), 0U);
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30'000));
}

// The value of a key in the built desktop entry.
QString desktopEntry(const QString& key) {
    QFile entry(TESVEL_DESKTOP_ENTRY);
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    while (!entry.atEnd()) {
        const QString line = QString::fromUtf8(entry.readLine()).trimmed();
        if (line.startsWith(key + '=')) {
            return line.mid(key.size() + 1);
        }
    }
    return {};
}

// On X11 the window class is the application name; on Wayland the application id is the
// desktop file name. Either way the desktop finds the entry, its icon and its name.
TEST(DesktopEntryTest, TheWindowsAreTiedToTheDesktopEntry) {
    static int argc = 1;
    static char program[] = "renamed-copy";
    static char* argv[] = {program, nullptr};
    const std::unique_ptr<TApplication> application = startApplication(argc, argv);
    EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), TESVEL_APP_ID);
    EXPECT_EQ(QFileInfo(TESVEL_DESKTOP_ENTRY).completeBaseName().toStdString(), TESVEL_APP_ID);
    const std::string windowClass = desktopEntry("StartupWMClass").toStdString();
    EXPECT_EQ(windowClass, QCoreApplication::applicationName().toStdString())
        << "whatever the program file is called";
    EXPECT_EQ(windowClass, QFileInfo(TESVEL_BINARY).fileName().toStdString());
}

// The pass on Wayland (ui_on_wayland) is worth only what runs there.
TEST(TestPlatformTest, TheWindowRunsOnThePlatformTheTestsAskFor) {
    static int argc = 1;
    static char program[] = "tesvel";
    static char* argv[] = {program, nullptr};
    const std::unique_ptr<TApplication> application = startApplication(argc, argv);
    EXPECT_EQ(QGuiApplication::platformName().toStdString(),
              qEnvironmentVariable("TESVEL_TEST_PLATFORM", "offscreen").toStdString());
}

std::atomic<int> passedOn{0};

void count(QtMsgType, const QMessageLogContext&, const QString&) { ++passedOn; }

// Qt may log from any thread while the platform starts.
TEST(PlatformStartTest, HoldsBackMessagesFromEveryThreadAndPassesThemAllOn) {
    constexpr int Threads = 8;
    constexpr int Messages = 2000;
    passedOn = 0;
    const QtMessageHandler outer = qInstallMessageHandler(count);
    {
        static char program[] = "tesvel";
        static char* argv[] = {program, nullptr};
        const PlatformStart start(1, argv);
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t) {
            threads.emplace_back([] {
                for (int i = 0; i < Messages; ++i) {
                    qWarning("held back");
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(passedOn, 0) << "held back while the platform starts";
    }
    EXPECT_EQ(passedOn, Threads * Messages);
    qInstallMessageHandler(outer);
}

}  // namespace
