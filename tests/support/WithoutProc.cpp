/*
 * Runs work in a forked child whose /proc is covered by an empty tmpfs, and brings the result back
 * through a pipe.
 */
#include "tests/support/WithoutProc.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tesvel::test {

bool hideProc() {
    // The mounts are made private first, or the tmpfs could spread to the parent's namespace and
    // hide /proc there too.
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("none", "/proc", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=4k") == 0 &&
           ::access("/proc/self", F_OK) != 0;
}

std::optional<std::string> withoutProc(const std::function<std::string()>& work) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        if (!hideProc()) {
            ::_exit(2);
        }
        const std::string said = work();
        // A pipe may take only part of a long string, so the rest is sent in further writes.
        for (std::size_t sent = 0; sent < said.size();) {
            const ssize_t written = ::write(ends[1], said.data() + sent, said.size() - sent);
            if (written <= 0) {
                ::_exit(3);
            }
            sent += static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string said;
    char buffer[4096];
    // Reads to the end before waiting: a child blocked on a full pipe would never exit.
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
        said.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(ends[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return said;
}

}  // namespace tesvel::test
