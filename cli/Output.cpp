#include "cli/Output.h"

#include "cli/Options.h"
#include "fileio/SafeWrite.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tesvel::cli {

bool sharesStandardError(const std::string& output) {
    const std::optional<int> fd = namedDescriptor(output);
    struct stat errors {};
    struct stat image {};
    if (fstat(STDERR_FILENO, &errors) != 0 ||
        (fd ? fstat(*fd, &image) : stat(output.c_str(), &image)) != 0) {
        return false;  // nothing there, so nothing shared
    }
    return image.st_dev == errors.st_dev && image.st_ino == errors.st_ino &&
           !S_ISCHR(image.st_mode);
}

std::optional<std::string> writeImage(const formats::ImageFile& file,
                                      const formats::BandSource& source, const std::string& output,
                                      int threads, const formats::RowsWritten& onRows) {
    const fileio::Producer produce = [&](const fileio::PieceWriter& write) {
        return formats::writeImage(file, source, write, threads, onRows);
    };
    const std::optional<int> fd = namedDescriptor(output);
    const fileio::WriteResult result =
        fd ? fileio::writeTo(*fd, produce)
           : fileio::writeFile(output, produce, fileio::FifoWithoutReader::Wait);
    if (result.ok()) {
        return std::nullopt;
    }
    return result.reason();
}

}  // namespace tesvel::cli
