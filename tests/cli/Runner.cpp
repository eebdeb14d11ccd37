#include "tests/cli/Runner.h"

#include "tests/support/Files.h"

#include <cstdio>

#include <sys/wait.h>
#include <unistd.h>

namespace tesvel::test {

Finished runRenderer(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                     const std::function<void()>& inChild) {
    std::FILE* out = std::tmpfile();
    std::FILE* error = std::tmpfile();
    std::vector<std::string> owned{TESVEL_RENDER_BINARY};
    owned.insert(owned.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : owned) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) {
            _exit(127);
        }
        dup2(fileno(out), STDOUT_FILENO);
        dup2(fileno(error), STDERR_FILENO);
        if (inChild) {
            inChild();
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    Finished finished{WIFEXITED(status) ? WEXITSTATUS(status) : -1, contentOf(out),
                      contentOf(error)};
    std::fclose(out);
    std::fclose(error);
    return finished;
}

}  // namespace tesvel::test
