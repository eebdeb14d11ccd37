#include "cli/Output.h"

#include "generation/Bmp.h"

#include <unistd.h>

namespace tesvel::cli {

std::optional<std::string> writeImage(const Raster& raster, const std::string& output,
                                      Format format, const RowHook& onRow) {
    const fileio::Producer produce = [&](const fileio::PieceWriter& write) {
        if (format == Format::Png) {
            return writePng(raster, write, onRow);
        }
        // The BMP goes out as its headers, then one piece a row.
        int pieces = 0;
        return writeBmp(raster, [&](std::span<const std::uint8_t> piece) {
            const bool written = write(piece);
            if (pieces++ > 0) {
                onRow(pieces - 1);
            }
            return written;
        });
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
