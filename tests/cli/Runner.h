#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tesvel::test {

struct Finished {
    int exitCode = -1;  // -1 when the program did not exit normally
    std::string out;
    std::string error;
};

// Runs tesvel-render in `folder` with the arguments given byte for byte. Its standard output
// and error are captured unless `inChild`, which runs in the child just before the program
// starts, points them elsewhere.
Finished runRenderer(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                     const std::function<void()>& inChild = {});

}  // namespace tesvel::test
