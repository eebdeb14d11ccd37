/*
 * Joins the image encoder to two ways of delivering its bytes, a descriptor or a named file, and
 * reduces the outcome to an optional reason.
 */
#include "cli/Output.h"

#include "cli/Options.h"
#include "fileio/SafeWrite.h"

namespace tesvel::cli {

std::optional<std::string> writeImage(const formats::ImageFile& file,
                                      const formats::BandSource& source, const std::string& output,
                                      int threads, const formats::RowsWritten& onRows) {
    // The encoder runs only when the chosen writer calls this, with the writer supplying the sink
    // for each piece.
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
