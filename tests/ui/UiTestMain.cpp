// Real widgets on the offscreen platform, or on the one TESVEL_TEST_PLATFORM names (wayland, for
// a compositor at WAYLAND_DISPLAY). Every Qt warning fails the run: a handler binding in a form
// definition that does not resolve warns when the form is made. Each test gets a runtime folder
// and a settings folder, and a home folder of its own (the fixture), so nothing touches the real
// ones.
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Qt's own QT_FATAL_WARNINGS cannot spare a single message, and the offscreen platform itself
// warns of what it cannot do: fix a live window's size, which every message box does, or raise
// a window and grab the keyboard, which every menu does. Those lines say nothing about this
// program; every other warning aborts, as QT_FATAL_WARNINGS=1 would.
void failOnWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg ||
        message.startsWith(QLatin1String("This plugin does not support "))) {
        return;
    }
    std::fprintf(stderr, "fatal Qt message: %s\n", qPrintable(message));
    std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QTemporaryDir runtime;
    QTemporaryDir config;
    if (!runtime.isValid() || !config.isValid()) {
        return 1;
    }
    // A compositor's socket is named in the runtime folder that is about to be replaced.
    const char* display = std::getenv("WAYLAND_DISPLAY");
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    if (display != nullptr && display[0] != '/' && oldRuntime != nullptr) {
        setenv("WAYLAND_DISPLAY", (std::string(oldRuntime) + '/' + display).c_str(), 1);
    }
    setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    const char* platform = std::getenv("TESVEL_TEST_PLATFORM");
    setenv("QT_QPA_PLATFORM", platform != nullptr ? platform : "offscreen", 1);
    qInstallMessageHandler(failOnWarnings);
    return RUN_ALL_TESTS();
}
