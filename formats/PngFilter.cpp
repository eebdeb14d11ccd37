#include "formats/PngFilter.h"

#include "formats/Avx2.h"
#include "formats/PackPixels.h"
#include "generation/VectorClones.h"

#include <bit>
#include <stdexcept>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tesvel::formats {

namespace {

// The pixels' bytes are filtered in place of their 32-bit words, so the red, green and blue of
// a pixel must be its first three bytes in memory.
static_assert(std::endian::native == std::endian::little && ChannelShift[0] == 0 &&
              ChannelShift[1] == 8 && ChannelShift[2] == 16);

constexpr std::uint8_t Paeth = 4;

#if defined(__x86_64__)
#define TESVEL_AVX2 __attribute__((target("avx2")))

TESVEL_AVX2 __m256i load(const std::uint8_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// Where x <= y, all ones.
TESVEL_AVX2 __m256i atMost(__m256i x, __m256i y) {
    return _mm256_cmpeq_epi8(_mm256_min_epu8(x, y), x);
}

TESVEL_AVX2 __m256i distance(__m256i x, __m256i y) {
    return _mm256_sub_epi8(_mm256_max_epu8(x, y), _mm256_min_epu8(x, y));
}

// The Paeth filter of paethLanes from byte 4 on, 32 bytes a step in bytes alone, without the
// 16-bit lanes that the compiler's vectors need (measured at 4096x4096 on one thread, those took
// a tenth of a PNG's time): pa = |b - c| and pb = |a - c| fit in a byte, and so does
// pc = |(b - c) + (a - c)| where the two differences have opposite signs, |pa - pb|; where they
// have the same, pc = pa + pb is no smaller than either, which a sum held at 255 keeps. Returns
// where the steps stopped, short of the last 32 bytes.
TESVEL_AVX2 std::size_t paethAvx2(const std::uint8_t* __restrict row,
                                  const std::uint8_t* __restrict above,
                                  std::uint8_t* __restrict out, std::size_t count) {
    std::size_t i = 4;
    for (; i + 32 <= count; i += 32) {
        const __m256i a = load(row + i - 4);
        const __m256i b = load(above + i);
        const __m256i c = load(above + i - 4);
        const __m256i pa = distance(b, c);
        const __m256i pb = distance(a, c);
        const __m256i sameSign = _mm256_cmpeq_epi8(atMost(c, b), atMost(c, a));
        const __m256i pc = _mm256_blendv_epi8(distance(pa, pb), _mm256_adds_epu8(pa, pb), sameSign);
        const __m256i useA = _mm256_and_si256(atMost(pa, pb), atMost(pa, pc));
        const __m256i predictor =
            _mm256_blendv_epi8(_mm256_blendv_epi8(c, b, atMost(pb, pc)), a, useA);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_sub_epi8(load(row + i), predictor));
    }
    return i;
}

#undef TESVEL_AVX2
#endif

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
    std::size_t from = 4;
#if defined(__x86_64__)
    if (hasAvx2()) {
        from = paethAvx2(row, above, out, count);
    }
#endif
    for (std::size_t i = from; i < count; ++i) {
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
