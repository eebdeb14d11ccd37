#include "cli/Output.h"

#include "formats/Bmp.h"

#include <algorithm>

namespace tesvel::cli {

std::optional<std::string> writeImage(const Raster& raster, const std::string& output,
                                      Format format, int threads, const formats::RowHook& onRow) {
    const fileio::Producer produce = [&](const fileio::PieceWriter& write) {
        if (format == Format::Png) {
            return formats::writePng(raster, write, onRow);
        }
        // The BMP goes out as its headers, then blocks of whole rows.
        const std::size_t rowBytes = formats::bmpRowBytes(raster.width());
        std::size_t written = 0;
        return formats::writeBmp(
            raster,
            [&](std::span<const std::uint8_t> piece) {
                if (!write(piece)) {
                    return false;
                }
                written += piece.size();
                onRow(static_cast<int>((written - std::min(written, formats::BmpHeaderSize)) /
                                       rowBytes));
                return true;
            },
            threads);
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
