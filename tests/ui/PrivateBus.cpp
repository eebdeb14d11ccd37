/*
 * Runs a dbus-daemon as a child process and makes it the session bus of the test program. The
 * Daemon constructor writes a configuration, forks, and reads the address the child prints into a
 * pipe; privateSessionBus() then puts it into the environment. An address that stays empty means
 * failure, and the environment is left alone.
 */
#include "tests/ui/PrivateBus.h"

#include "tests/support/Files.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int StartTimeoutMs = 10'000;

class Daemon {
public:
    Daemon() : folder_("tesvel-bus") {
        const std::string config = (folder_.path() / "bus.conf").string();
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the daemon reads it.
        std::ofstream(config) << "<busconfig>\n"
                                 "  <type>session</type>\n"
                                 "  <listen>unix:path="
                              << (folder_.path() / "socket").string()
                              << "</listen>\n"
                                 "  <auth>EXTERNAL</auth>\n"
                                 "  <policy context=\"default\">\n"
                                 "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                 "    <allow eavesdrop=\"true\"/>\n"
                                 "    <allow own=\"*\"/>\n"
                                 "  </policy>\n"
                                 "</busconfig>\n";
        std::array<int, 2> pipe{};
        if (pipe2(pipe.data(), O_CLOEXEC) != 0) {
            return;
        }
        // Everything the child needs is made before the fork: it may only make system calls.
        const std::string configOption = "--config-file=" + config;
        const std::string printOption = "--print-address=" + std::to_string(pipe[1]);
        const char* arguments[] = {"dbus-daemon", configOption.c_str(), "--nofork",
                                   printOption.c_str(), nullptr};
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            // Only the write end has to survive execvp, which would otherwise close it because of
            // O_CLOEXEC.
            fcntl(pipe[1], F_SETFD, 0);
            // Its notes, such as that it may not raise its descriptor limit, are no test's.
            const int nowhere = open("/dev/null", O_RDWR);
            dup2(nowhere, STDIN_FILENO);
            dup2(nowhere, STDOUT_FILENO);
            dup2(nowhere, STDERR_FILENO);
            execvp(arguments[0], const_cast<char* const*>(arguments));
            // Not exit(), which would run the parent's exit handlers in the child.
            _exit(127);
        }
        // With this copy open, a child that ended early would not show as end of file, and
        // readLine() would wait out its timeout.
        close(pipe[1]);
        if (pid_ > 0) {
            address_ = readLine(pipe[0]);
        }
        close(pipe[0]);
    }

    ~Daemon() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            // Waits until the daemon is gone, before folder_ with its socket is destroyed.
            waitpid(pid_, nullptr, 0);
        }
    }

    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

    const std::string& address() const { return address_; }

private:
    // The address the daemon prints once it listens; empty if it ends or takes too long.
    static std::string readLine(int from) {
        std::string line;
        pollfd waiting{from, POLLIN, 0};
        char c = 0;
        // The timeout holds for each character, not for the line as a whole.
        while (poll(&waiting, 1, StartTimeoutMs) == 1 && read(from, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        return c == '\n' ? line : std::string();
    }

    tesvel::test::TemporaryFolder folder_;
    pid_t pid_ = -1;
    std::string address_;
};

}  // namespace

QString privateSessionBus() {
    // Made on the first call and destroyed as the program exits, which stops the daemon.
    static const Daemon daemon;
    if (!daemon.address().empty()) {
        setenv("DBUS_SESSION_BUS_ADDRESS", daemon.address().c_str(), 1);
    }
    return QString::fromStdString(daemon.address());
}
