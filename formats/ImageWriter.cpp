#include "formats/ImageWriter.h"

#include "formats/Bmp.h"
#include "formats/Png.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace tesvel::formats {

std::optional<std::string> sizeProblem(const ImageSpec& spec) {
    if (spec.width < 1 || spec.height < 1) {
        return "An image needs at least one pixel each way.";
    }
    if (spec.format == Format::Png) {
        if (spec.width > PngMaxSide || spec.height > PngMaxSide) {
            return "A PNG image is at most " + std::to_string(PngMaxSide) + " pixels each way.";
        }
        return std::nullopt;
    }
    const std::size_t size = bmpFileSize(spec.width, spec.height);
    if (size > std::numeric_limits<std::uint32_t>::max()) {
        return "A BMP file holds at most 4 GiB, too little for a " + std::to_string(spec.width) +
               "x" + std::to_string(spec.height) + " image.";
    }
    return std::nullopt;
}

bool writeImage(const ImageSpec& spec, const BandSource& source, const ByteSink& sink, int threads,
                const RowsWritten& onRows) {
    if (const std::optional<std::string> problem = sizeProblem(spec)) {
        throw std::invalid_argument(*problem);
    }
    if (spec.format == Format::Png) {
        return writePng(spec, source, sink, threads, onRows);
    }
    return writeBmp(spec.width, spec.height, source, sink, threads, onRows);
}

}  // namespace tesvel::formats
