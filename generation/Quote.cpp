/*
 * Prepares text for one-line messages: shellQuoted wraps a word so that it can be seen exactly and
 * pasted into a shell, and phrase fits a whole sentence into a longer one.
 */
#include "generation/Quote.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tesvel {

namespace {

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

std::string shellQuoted(std::string_view text) {
    // Inside plain single quotes a backslash is literal, so only the quote itself needs care: it's
    // becomes 'it'\''s'. Empty text gives ''.
    if (std::none_of(text.begin(), text.end(), [](unsigned char c) { return isControl(c); })) {
        std::string result = "'";
        for (const char c : text) {
            result += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        return result + "'";
    }
    std::string result = "$'";
    for (const char c : text) {
        // The shift and mask below need an unsigned value, since char may be signed. Bytes from
        // 0x80 up are not control characters here and pass unchanged, which keeps UTF-8 whole.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\n':
                result += "\\n";
                break;
            case '\t':
                result += "\\t";
                break;
            case '\r':
                result += "\\r";
                break;
            case '\\':
                result += "\\\\";
                break;
            case '\'':
                result += "\\'";
                break;
            default:
                if (isControl(byte)) {
                    constexpr std::array<char, 16> hex{'0', '1', '2', '3', '4', '5', '6', '7',
                                                       '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
                    // Two digits are written even for small values, so a hex digit that follows in
                    // the text is not read as part of the escape: byte 0x01 then "2" gives \x012.
                    result += "\\x";
                    result += hex[byte >> 4];
                    result += hex[byte & 0xF];
                } else {
                    result += c;
                }
        }
    }
    return result + "'";
}

std::string phrase(std::string sentence) {
    if (!sentence.empty() && sentence.back() == '.') {
        sentence.pop_back();
    }
    // A lone "." is empty by now, and the code below needs a first character.
    if (sentence.empty()) {
        return sentence;
    }
    const auto firstWord = sentence.begin() + static_cast<std::ptrdiff_t>(
                                                  std::min(sentence.find(' '), sentence.size()));
    // The first letter is left out of the search: "File" has no later capital and becomes "file",
    // while "BMP" stays.
    const bool capitals = std::any_of(sentence.begin() + 1, firstWord, [](char c) {
        return std::isupper(static_cast<unsigned char>(c)) != 0;
    });
    if (!capitals) {
        sentence[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(sentence[0])));
    }
    return sentence;
}

}  // namespace tesvel
