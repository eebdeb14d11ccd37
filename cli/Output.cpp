#include "cli/Output.h"

#include "formats/RasterSource.h"

#include <unistd.h>

namespace tesvel::cli {

std::optional<std::string> writeImage(const Raster& raster, const std::string& output,
                                      Format format, int threads,
                                      const formats::RowsWritten& onRow) {
    const formats::ImageSpec spec{
        raster.width(), raster.height(),
        format == Format::Png ? formats::Format::Png : formats::Format::Bmp};
    const fileio::Producer produce = [&](const fileio::PieceWriter& write) {
        return formats::writeImage(spec, formats::rowsOf(raster), write, threads, onRow);
    };
    const fileio::WriteResult result =
        output == "-" ? fileio::writeTo(STDOUT_FILENO, produce)
                      : fileio::writeFile(output, produce, fileio::FifoWithoutReader::Wait);
    if (result.ok()) {
        return std::nullopt;
    }
    return result.reason();
}

}  // namespace tesvel::cli
