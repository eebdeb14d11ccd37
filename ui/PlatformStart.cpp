#include "ui/PlatformStart.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace {

// Qt calls the handler from whichever thread logs. These are guarded by `guard`: the one
// PlatformStart alive, and the handler that was in place before it, which messages go on to.
std::mutex guard;
PlatformStart* active = nullptr;
QtMessageHandler passOn = nullptr;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The value of a Qt option such as "-platform NAME", also spelled "--platform NAME".
std::string optionValue(int argc, char** argv, std::string_view option) {
    std::string value;
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument.starts_with("--")) {
            argument.remove_prefix(1);
        }
        if (argument == option) {
            value = argv[i + 1];
        }
    }
    return value;
}

// Where a message of Qt's says that a platform plugin is not installed and the package that
// brings it is known, the line that tells it; empty otherwise. Qt tries each platform in turn (on
// a Wayland session "wayland", then "xcb"), so its last complaint may not be the cause.
std::string missingPluginLine(const QString& message) {
    static const QLatin1String notFound("Could not find the Qt platform plugin \"");
    const qsizetype end = message.indexOf(QLatin1Char('"'), notFound.size());
    if (!message.startsWith(notFound) || end < 0) {
        return {};
    }
    const std::string plugin = message.mid(notFound.size(), end - notFound.size()).toStdString();
    // Debian's qt6-wayland brings every Wayland plugin: wayland, wayland-egl and the others.
    if (!plugin.starts_with("wayland")) {
        return {};
    }
    return "cannot open a window on Wayland: Qt's platform plugin '" + plugin +
           "' is not installed; install the package qt6-wayland";
}

}  // namespace

std::string PlatformStart::failureLine(const std::string& platform, const std::string& display,
                                       const std::string& waylandDisplay) {
    // "xcb:option=value" names the platform before the colon; Debian's default is xcb.
    const std::string name = platform.empty() ? "xcb" : platform.substr(0, platform.find(':'));
    if (name == "xcb") {
        return display.empty() ? "cannot connect to a display: DISPLAY is not set"
                               : "cannot connect to display " + display;
    }
    if (name.starts_with("wayland")) {
        return "cannot connect to Wayland display " +
               (waylandDisplay.empty() ? std::string("wayland-0") : waylandDisplay);
    }
    return "cannot start the Qt platform '" + platform + "'";
}

PlatformStart::PlatformStart(int argc, char** argv) {
    std::string platform = optionValue(argc, argv, "-platform");
    if (platform.empty()) {
        platform = environment("QT_QPA_PLATFORM");
    }
    std::string display = optionValue(argc, argv, "-display");
    if (display.empty()) {
        display = environment("DISPLAY");
    }
    failure_ = failureLine(platform, display, environment("WAYLAND_DISPLAY"));
    const std::lock_guard lock(guard);
    active = this;
    passOn = qInstallMessageHandler(handle);
}

PlatformStart::~PlatformStart() {
    std::vector<std::pair<QtMsgType, QString>> held;
    QtMessageHandler next = nullptr;
    {
        const std::lock_guard lock(guard);
        qInstallMessageHandler(passOn);
        active = nullptr;
        held.swap(heldBack_);
        next = passOn;
    }
    for (const auto& [type, message] : held) {
        next(type, QMessageLogContext(), message);
    }
}

// A message that races with the end of the PlatformStart goes straight on.
void PlatformStart::handle(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
    std::unique_lock lock(guard);
    if (active != nullptr && type == QtFatalMsg) {
        const std::string& line =
            active->missingPlugin_.empty() ? active->failure_ : active->missingPlugin_;
        std::fprintf(stderr, "tesvel: %s\n", line.c_str());
        std::_Exit(1);
    }
    if (active != nullptr && type != QtDebugMsg) {
        try {
            if (active->missingPlugin_.empty()) {
                active->missingPlugin_ = missingPluginLine(message);
            }
            active->heldBack_.emplace_back(type, message);
        } catch (...) {
            // Without memory for it the message is dropped; no exception may reach Qt.
        }
        return;
    }
    const QtMessageHandler next = passOn;
    lock.unlock();
    next(type, context, message);
}
