#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tesvel::formats {

// Whether a tEXt chunk may be written with this keyword and text, as libpng's writer has it: a
// keyword of 1 to 79 printable Latin-1 bytes (32 to 126, 161 to 255) without a space at either
// end or two in a row, and a text without a NUL.
bool writableText(std::string_view keyword, std::string_view text);

// Reads up to out.size() bytes into out: how many, 0 at the end, nullopt for an error.
using ByteReader = std::function<std::optional<std::size_t>(std::span<std::uint8_t> out)>;

// What a search of a PNG's chunks for one text found.
struct PngText {
    enum class Status {
        Found,     // text holds the first tEXt chunk's text with the keyword
        Missing,   // a PNG, and no such chunk before its image data
        Bmp,       // not a PNG but a BMP, by its first two bytes
        NotPng,    // neither
        Damaged,   // cut short, a chunk's CRC or length wrong, IHDR not first, IEND before IDAT
        TooLarge,  // more than MaxHead bytes before the image data, or a text of over MaxText
        ReadError  // the reader failed
    };

    // What is read before the image data at most: more than any text, profile or note of a real
    // file, and still small enough to read at once on the window's thread.
    static constexpr std::size_t MaxHead = 8 << 20;
    // The longest text kept; recipes are about 130 bytes.
    static constexpr std::size_t MaxText = 4096;

    Status status = Status::Missing;
    std::string text;

    friend bool operator==(const PngText&, const PngText&) = default;
};

// Looks through a PNG's chunks before its first IDAT for a tEXt chunk with the keyword, taking
// the bytes from `read` in order. Checks each chunk's CRC, stops at the first IDAT, reads no
// more than MaxHead bytes of chunks and keeps no more than a tEXt chunk's first MaxText + 80
// bytes, whatever the lengths say; never looks at the image data. A tEXt chunk whose keyword is
// not 1 to 79 bytes and a NUL, as libpng reads them, is passed over.
PngText findPngText(const ByteReader& read, std::string_view keyword);

}  // namespace tesvel::formats
