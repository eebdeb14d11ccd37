#include "formats/PackPixels.h"

#include "formats/Avx2.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tesvel::formats {

namespace {

void packScalar(const std::uint8_t* __restrict words, std::uint8_t* __restrict out,
                std::size_t pixels, ByteOrder order) {
    const bool reversed = order == ByteOrder::Reversed;
    for (std::size_t x = 0; x < pixels; ++x) {
        const std::uint8_t* word = words + 4 * x;
        out[3 * x] = word[reversed ? 2 : 0];
        out[3 * x + 1] = word[1];
        out[3 * x + 2] = word[reversed ? 0 : 2];
    }
}

#if defined(__x86_64__)
// Eight pixels a step: each half of the register packs its four into twelve bytes, and the
// halves are then moved together. Each store of 32 bytes leaves 8 for the next step to
// overwrite, so the steps stop 3 pixels short of the end and the rest are packed one by one.
__attribute__((target("avx2"))) void packAvx2(const std::uint8_t* __restrict words,
                                              std::uint8_t* __restrict out, std::size_t pixels,
                                              ByteOrder order) {
    const __m256i inWord = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                            0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i reversed =
        _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6, 5, 4,
                         10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i shuffle = order == ByteOrder::Reversed ? reversed : inWord;
    const __m256i together = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    std::size_t x = 0;
    for (; x + 11 <= pixels; x += 8) {
        const __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + 4 * x));
        const __m256i packed =
            _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(eight, shuffle), together);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 3 * x), packed);
    }
    packScalar(words + 4 * x, out + 3 * x, pixels - x, order);
}
#endif

}  // namespace

void packPixels(const std::uint8_t* words, std::uint8_t* out, std::size_t pixels, ByteOrder order) {
#if defined(__x86_64__)
    if (hasAvx2()) {
        packAvx2(words, out, pixels, order);
        return;
    }
#endif
    packScalar(words, out, pixels, order);
}

}  // namespace tesvel::formats
