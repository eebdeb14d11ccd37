/*
 * Runs the renderer in a child process and collects its exit status and output. startRenderer()
 * forks and starts it with both streams going to temporary files, and finish() waits for it, reads
 * the files and closes them, so it must be called once for each start. Files, unlike pipes, cannot
 * fill up and block the child while nobody reads. runOnTerminal() replaces standard error with a
 * pseudo-terminal and drains it before finishing.
 */
#include "tests/cli/Runner.h"

#include "tests/support/Files.h"

#include <array>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace tesvel::test {

Running startRenderer(const std::filesystem::path& folder,
                      const std::vector<std::string>& arguments,
                      const std::function<void()>& inChild) {
    Running running{-1, std::tmpfile(), std::tmpfile()};
    std::vector<std::string> owned{TESVEL_RENDER_BINARY};
    owned.insert(owned.end(), arguments.begin(), arguments.end());
    // Points into the strings of owned, which must not change from here on.
    std::vector<char*> argv;
    for (std::string& argument : owned) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // Run through a descriptor opened here, so that a test that runs the program as another user
    // needs no way through the folders above the build, which a clone in a private temporary
    // folder does not give.
    const int program = open(argv[0], O_PATH | O_CLOEXEC);

    running.pid = fork();
    if (running.pid == 0) {
        if (chdir(folder.c_str()) != 0) {
            _exit(127);
        }
        dup2(fileno(running.out), STDOUT_FILENO);
        dup2(fileno(running.error), STDERR_FILENO);
        // After the two dup2() calls, so that the hook can override them.
        if (inChild) {
            inChild();
        }
        fexecve(program, argv.data(), environ);
        // Not exit(), which would flush stdio buffers copied from the parent a second time.
        _exit(127);
    }
    close(program);
    return running;
}

Finished finish(const Running& running) {
    int status = 0;
    waitpid(running.pid, &status, 0);
    Finished finished{WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                      WIFSIGNALED(status) ? WTERMSIG(status) : 0, contentOf(running.out),
                      contentOf(running.error)};
    std::fclose(running.out);
    std::fclose(running.error);
    return finished;
}

Finished runRenderer(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                     const std::function<void()>& inChild) {
    return finish(startRenderer(folder, arguments, inChild));
}

std::optional<ShownOnTerminal> runOnTerminal(const std::filesystem::path& folder,
                                             const std::vector<std::string>& arguments) {
    int terminal = -1;
    int user = -1;
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&terminal, &user, nullptr, &raw, nullptr) != 0) {
        return std::nullopt;
    }
    const Running running = startRenderer(folder, arguments, [user] { dup2(user, STDERR_FILENO); });
    // The parent's copy must go, or the read below would not end once the child has.
    close(user);
    std::string shown;
    std::array<char, 4096> buffer{};
    // On Linux the read fails when the last user of the other end is gone, which ends the loop.
    for (ssize_t got; (got = read(terminal, buffer.data(), buffer.size())) > 0;) {
        shown.append(buffer.data(), static_cast<std::size_t>(got));
    }
    close(terminal);
    return ShownOnTerminal{finish(running), shown};
}

}  // namespace tesvel::test
