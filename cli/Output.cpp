#include "cli/Output.h"

#include "cli/Options.h"
#include "fileio/SafeWrite.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace tesvel::cli {

namespace {

// The system's words for a FIFO that nobody has open for reading, "No such device or address",
// tell a person nothing; only such a FIFO refuses a writer with ENXIO.
std::string reasonFor(const fileio::WriteResult& result, const std::string& output) {
    struct stat status {};
    if (result.error == ENXIO && ::stat(output.c_str(), &status) == 0 && S_ISFIFO(status.st_mode)) {
        return "nothing reads this FIFO: start its reader first";
    }
    return result.reason();
}

}  // namespace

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
    // A FIFO without a reader is refused rather than waited for, which could be for ever.
    const fileio::WriteResult result =
        fd ? fileio::writeTo(*fd, produce)
           : fileio::writeFile(output, produce, fileio::FifoWithoutReader::Refuse);
    if (result.ok()) {
        return std::nullopt;
    }
    return reasonFor(result, output);
}

}  // namespace tesvel::cli
