#include "formats/PngFilter.h"

#include "formats/PackPixels.h"
#include "generation/VectorClones.h"

#include <bit>
#include <stdexcept>

namespace tesvel::formats {

namespace {

// The pixels' bytes are filtered in place of their 32-bit words, so the red, green and blue of
// a pixel must be its first three bytes in memory.
static_assert(std::endian::native == std::endian::little && ChannelShift[0] == 0 &&
              ChannelShift[1] == 8 && ChannelShift[2] == 16);

constexpr std::uint8_t Paeth = 4;

// Each byte of the row less its Paeth predictor from the bytes one pixel left (a), above (b) and
// above-left (c), over count bytes of four per pixel. Without a row above, b and c are zero and
// the predictor is a, as the Paeth filter makes it for the top row.
TESVEL_VECTOR_CLONES void paethLanes(const std::uint8_t* __restrict row,
                                     const std::uint8_t* __restrict above,
                                     std::uint8_t* __restrict out, std::size_t count) {
    if (above == nullptr) {
        for (std::size_t i = 0; i < 4; ++i) {
            out[i] = row[i];
        }
        for (std::size_t i = 4; i < count; ++i) {
            out[i] = static_cast<std::uint8_t>(row[i] - row[i - 4]);
        }
        return;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>(row[i] - above[i]);  // a = c = 0: the predictor is b
    }
    for (std::size_t i = 4; i < count; ++i) {
        const std::int16_t a = row[i - 4];
        const std::int16_t b = above[i];
        const std::int16_t c = above[i - 4];
        const std::int16_t pa = static_cast<std::int16_t>(b > c ? b - c : c - b);
        const std::int16_t pb = static_cast<std::int16_t>(a > c ? a - c : c - a);
        const std::int16_t sum = static_cast<std::int16_t>(a + b - 2 * c);
        const std::int16_t pc = static_cast<std::int16_t>(sum < 0 ? -sum : sum);
        const std::int16_t predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        out[i] = static_cast<std::uint8_t>(row[i] - predictor);
    }
}

// The first three of every four bytes, after the filter type.
void packLanes(const std::uint8_t* lanes, std::uint8_t* out, std::size_t pixels) {
    *out = Paeth;
    packPixels(lanes, out + 1, pixels, ByteOrder::AsInWord);
}

}  // namespace

std::span<const std::uint8_t> paethFilterBand(std::span<ColorValue> pixels, int width,
                                              bool rowAbove, std::vector<std::uint8_t>& work) {
    const auto columns = static_cast<std::size_t>(width);
    if (pixels.size() < columns) {
        throw std::invalid_argument("no row before the band");
    }
    const std::size_t rows = pixels.size() / columns - 1;
    const std::size_t rowBytes = pngFilteredRowBytes(width);
    work.resize(4 * columns);
    auto* bytes = reinterpret_cast<std::uint8_t*>(pixels.data());
    for (std::size_t row = 0; row < rows; ++row) {
        // Row `row` of the band is pixel row row + 1; its filtered bytes go before it.
        const std::uint8_t* current = bytes + 4 * columns * (row + 1);
        const std::uint8_t* above = rowAbove || row > 0 ? current - 4 * columns : nullptr;
        paethLanes(current, above, work.data(), 4 * columns);
        packLanes(work.data(), bytes + row * rowBytes, columns);
    }
    return {bytes, rows * rowBytes};
}

}  // namespace tesvel::formats
