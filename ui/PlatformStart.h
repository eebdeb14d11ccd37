#pragma once

#include <QString>
#include <QtGlobal>

#include <string>
#include <utility>
#include <vector>

// Qt aborts when its window-system platform cannot start. While alive, this turns that abort
// into one line on stderr that names what was tried ("cannot connect to display :55"), or the
// missing plugin and the package that brings it, and exit code 1. The platform's own complaints on
// the way are held back; if it starts after all, they are passed on when this ends. Qt may log from
// any thread; one PlatformStart lives at a time.
class PlatformStart {
public:
    PlatformStart(int argc, char** argv);
    ~PlatformStart();
    PlatformStart(const PlatformStart&) = delete;
    PlatformStart& operator=(const PlatformStart&) = delete;

    // The line for a platform that could not start, without the program's name.
    static std::string failureLine(const std::string& platform, const std::string& display,
                                   const std::string& waylandDisplay);

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    std::string failure_;
    std::string missingPlugin_;  // guarded by the handler's lock: the line told in its place
    std::vector<std::pair<QtMsgType, QString>> heldBack_;  // guarded by the handler's lock
};
