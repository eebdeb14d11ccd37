#include "ui/Main.h"
#include "ui/RGB_Colo.h"
#include "ui/framework/TApplication.h"

#include <cstdio>

namespace {

// Qt aborts when it cannot reach a display; say so plainly instead.
bool displayReachable() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (platform.startsWith("xcb")) {
        return x11;
    }
    if (platform.startsWith("wayland")) {
        return wayland;
    }
    return !platform.isEmpty() || x11 || wayland;
#else
    return true;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    if (!displayReachable()) {
        std::fprintf(
            stderr, "tesvel: no display to connect to (DISPLAY and WAYLAND_DISPLAY are not set)\n");
        return 1;
    }
    TApplication application(argc, argv);
    Randomize();
    return application.Start([&] {
        application.CreateForm(Form1);
        application.CreateForm(Form2);
    });
}
