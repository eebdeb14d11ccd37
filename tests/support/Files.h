#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace tesvel::test {

// The whole content of a file, or of an open stream from its start.
std::string contentOf(const std::filesystem::path& file);
std::string contentOf(std::FILE* stream);

// A fresh folder under the system's temporary folder, removed with all it holds at the end.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& prefix);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace tesvel::test
