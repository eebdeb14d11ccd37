/*
 * Checks how names are quoted for a shell and how a sentence is turned into the tail of a message.
 */
#include "generation/Quote.h"

#include <gtest/gtest.h>

namespace tesvel {
namespace {

// A single quote closes the quoting, adds an escaped quote and reopens it. A control character
// switches the whole name to $'...', where backslashes and quotes need escapes too; the byte 0xff
// alone does not.
TEST(QuoteTest, PlainNamesInSingleQuotesControlCharactersEscaped) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"out.bmp", "'out.bmp'"},
        {"it's.bmp", "'it'\\''s.bmp'"},
        {"\xff.png", "'\xff.png'"},
        {"a\nb.bmp", "$'a\\nb.bmp'"},
        {"tab\there\x01\x7f", "$'tab\\there\\x01\\x7f'"},
        {"back\\slash\nit's", "$'back\\\\slash\\nit\\'s'"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(shellQuoted(text), expected);
    }
}

// A leading capital followed by another, as in "BMP", is kept.
TEST(QuoteTest, SentencesBecomeTheRestOfALineWithoutTheirFullStop) {
    const std::pair<std::string, std::string_view> cases[] = {
        {"Black appears in this image.", "black appears in this image"},
        {"BMP is at most 2 GiB", "BMP is at most 2 GiB"},
        {"PNGs hold at most that.", "PNGs hold at most that"},
        {"A", "a"},
        {"X.", "x"},
        {".", ""},
        {"", ""},
    };
    for (const auto& [sentence, expected] : cases) {
        EXPECT_EQ(phrase(sentence), expected) << sentence;
    }
}

}  // namespace
}  // namespace tesvel
