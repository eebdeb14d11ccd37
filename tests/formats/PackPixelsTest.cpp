#include "formats/PackPixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tesvel::formats {
namespace {

// Every length up to several vector steps and the pixels left after them, in both orders: each
// pixel's three bytes where they belong, and nothing written after the last.
TEST(PackPixelsTest, EveryLengthPacksThreeBytesAPixelInItsOrderAndWritesNothingPast) {
    constexpr std::uint8_t Untouched = 0xEE;
    for (const ByteOrder order : {ByteOrder::AsInWord, ByteOrder::Reversed}) {
        for (std::size_t pixels = 0; pixels <= 40; ++pixels) {
            std::vector<std::uint8_t> words(4 * pixels);
            for (std::size_t i = 0; i < words.size(); ++i) {
                words[i] = static_cast<std::uint8_t>(i * 7 + 1);
            }
            std::vector<std::uint8_t> expected;
            for (std::size_t x = 0; x < pixels; ++x) {
                const std::uint8_t* word = &words[4 * x];
                for (const int at :
                     order == ByteOrder::AsInWord ? std::vector{0, 1, 2} : std::vector{2, 1, 0}) {
                    expected.push_back(word[at]);
                }
            }
            expected.resize(expected.size() + 32, Untouched);
            std::vector<std::uint8_t> out(3 * pixels + 32, Untouched);
            packPixels(words.data(), out.data(), pixels, order);
            EXPECT_EQ(out, expected)
                << pixels << " pixels, order "
                << (order == ByteOrder::AsInWord ? "as in the word" : "reversed");
        }
    }
}

}  // namespace
}  // namespace tesvel::formats
