#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tesvel::test {

struct Finished {
    int exitCode = -1;  // -1 when the program did not exit normally
    int signal = 0;     // the signal that ended it, 0 when it exited
    std::string out;
    std::string error;
};

// A tesvel-render process under way.
struct Running {
    pid_t pid = -1;
    std::FILE* out = nullptr;
    std::FILE* error = nullptr;
};

// Starts tesvel-render in `folder` with the arguments given byte for byte. Its standard output
// and error are captured unless `inChild`, which runs in the child just before the program
// starts, points them elsewhere.
Running startRenderer(const std::filesystem::path& folder,
                      const std::vector<std::string>& arguments,
                      const std::function<void()>& inChild = {});

// Waits for it to end.
Finished finish(const Running& running);

Finished runRenderer(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                     const std::function<void()>& inChild = {});

// What a run shows on a terminal given as its standard error, in raw mode, and how it ended;
// nullopt where no terminal can be opened (no /dev/pts).
struct ShownOnTerminal {
    Finished finished;
    std::string shown;
};
std::optional<ShownOnTerminal> runOnTerminal(const std::filesystem::path& folder,
                                             const std::vector<std::string>& arguments);

}  // namespace tesvel::test
