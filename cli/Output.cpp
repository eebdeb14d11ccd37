#include "cli/Output.h"

#include "cli/Options.h"
#include "fileio/SafeWrite.h"

namespace tesvel::cli {

std::optional<std::string> writeImage(const formats::ImageFile& file, Rows& rows,
                                      const std::string& output, int threads,
                                      const std::function<void()>& onStart,
                                      const formats::RowsWritten& onRows) {
    const auto write = [&](const fileio::PieceWriter& sink) {
        onStart();
        return formats::writeImage(file, rows.source(), sink, threads, onRows);
    };
    const fileio::RewindingProducer produce = [&](const fileio::PieceWriter& sink,
                                                  const fileio::Rewind& rewind) {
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
    const fileio::WriteResult result =
        fd ? fileio::writeTo(*fd,
                             [&](const fileio::PieceWriter& sink) { return produce(sink, {}); })
           : fileio::writeRewinding(output, produce, fileio::FifoWithoutReader::Wait);
    if (result.ok()) {
        return std::nullopt;
    }
    return result.reason();
}

}  // namespace tesvel::cli
