/*
 * Sends the image's rows to a file or a descriptor, and tells beforehand whether that output is
 * the file behind standard error. The writing is handed to the file layer as a producer, which may
 * run through the rows twice: once checked as they are made, then again from exact ones.
 */
#include "cli/Output.h"

#include "cli/Options.h"
#include "fileio/SafeWrite.h"
#include "generation/Quote.h"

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
    // Device and inode numbers together identify a file whatever name leads to it, so an output
    // "log" is caught when standard error was redirected to log.
    return image.st_dev == errors.st_dev && image.st_ino == errors.st_ino &&
           !S_ISCHR(image.st_mode);
}

std::optional<std::string> writeImage(const formats::ImageFile& file, Rows& rows,
                                      const std::string& output, int threads,
                                      const std::function<void()>& onStart,
                                      const formats::RowsWritten& onRows) {
    // Each attempt calls onStart anew, so a caller must expect it twice.
    const auto write = [&](const fileio::PieceWriter& sink) {
        onStart();
        return formats::writeImage(file, rows.source(), sink, threads, onRows);
    };
    const fileio::RewindingProducer produce = [&](const fileio::PieceWriter& sink,
                                                  const fileio::Rewind& rewind) {
        // For a descriptor the rewind is empty, since bytes already sent cannot be taken back.
        if (rows.checksRows() && rewind) {
            try {
                return write(sink);
            } catch (const ImageSource::BlackAppears&) {
            }
            if (!rewind()) {
                return false;
            }
        }
        rows.makeExact();
        return write(sink);
    };
    const std::optional<int> fd = namedDescriptor(output);
    // A FIFO without a reader is refused rather than waited for, which could be for ever.
    const fileio::WriteResult result =
        fd ? fileio::writeTo(*fd,
                             [&](const fileio::PieceWriter& sink) { return produce(sink, {}); })
           : fileio::writeRewinding(output, produce, fileio::FifoWithoutReader::Refuse);
    if (result.ok()) {
        return std::nullopt;
    }
    return result.reason(shellQuoted);
}

}  // namespace tesvel::cli
