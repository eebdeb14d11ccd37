/*
 * Serves bands from an existing raster by copying its rows.
 */
#include "formats/RasterSource.h"

#include <algorithm>

namespace tesvel::formats {

BandSource rowsOf(const Raster& raster) {
    return [&raster](int first, int count, std::span<ColorValue> out) {
        // One span covers all count rows, which relies on the raster holding them back to back.
        const std::span<const ColorValue> rows{
            raster.row(first).data(),
            static_cast<std::size_t>(count) * static_cast<std::size_t>(raster.width())};
        std::copy(rows.begin(), rows.end(), out.begin());
    };
}

}  // namespace tesvel::formats
