/*
 * Checks an image request and passes it to the PNG or BMP writer. writeImage runs its checks
 * before either writer is called, so a rejected request throws before the sink has received a
 * byte.
 */
#include "formats/ImageWriter.h"

#include "formats/Bmp.h"
#include "formats/Png.h"
#include "formats/PngText.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace tesvel::formats {

std::optional<std::string> sizeProblem(const ImageFile& file) {
    // Must come first: bmpFileSize converts the sides to an unsigned type, where a negative one
    // would become huge.
    if (file.width < 1 || file.height < 1) {
        return "An image needs at least one pixel each way.";
    }
    if (file.format == Format::Png) {
        if (file.width > PngMaxSide || file.height > PngMaxSide) {
            return "A PNG image is at most " + std::to_string(PngMaxSide) + " pixels each way.";
        }
        return std::nullopt;
    }
    // For 40000x40000, rows of 120000 bytes make about 4.8 billion, above the limit of 4294967295.
    const std::size_t size = bmpFileSize(file.width, file.height);
    if (size > std::numeric_limits<std::uint32_t>::max()) {
        return "A BMP file holds at most 4 GiB, too little for a " + std::to_string(file.width) +
               "x" + std::to_string(file.height) + " image.";
    }
    return std::nullopt;
}

bool writeImage(const ImageFile& file, const BandSource& source, const ByteSink& sink, int threads,
                const RowsWritten& onRows) {
    if (const std::optional<std::string> problem = sizeProblem(file)) {
        throw std::invalid_argument(*problem);
    }
    // Texts are checked for either format, though only the PNG writer receives them.
    for (const TextChunk& text : file.texts) {
        if (!writableText(text.keyword, text.text)) {
            throw std::invalid_argument("A PNG text chunk cannot hold the keyword \"" +
                                        text.keyword + "\" or its text.");
        }
    }
    if (file.format == Format::Png) {
        return writePng(file, source, sink, threads, onRows);
    }
    return writeBmp(file.width, file.height, source, sink, threads, onRows);
}

}  // namespace tesvel::formats
