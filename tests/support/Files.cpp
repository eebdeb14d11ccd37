/*
 * Reads whole files and streams into strings, and ties a temporary folder's life to an object's.
 */
#include "tests/support/Files.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include <unistd.h>

namespace tesvel::test {

std::string contentOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string contentOf(std::FILE* stream) {
    std::rewind(stream);
    std::string text;
    // An int keeps EOF apart from a byte of 0xFF.
    for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) {
        text += static_cast<char>(c);
    }
    return text;
}

TemporaryFolder::TemporaryFolder(const std::string& prefix) {
    std::string name = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp overwrites the six X in place, so the path is taken from name afterwards.
    if (mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    path_ = name;
}

TemporaryFolder::~TemporaryFolder() {
    // With an error code, a failed removal doesn't throw from the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace tesvel::test
