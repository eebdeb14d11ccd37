#pragma once

#include "formats/ImageWriter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tesvel::formats {

// Deflates pieces of one zlib stream independently, so that they can be made side by side:
// each piece is a raw deflate stream that ends on a byte boundary with a sync flush, so the next
// follows it, except the last, which ends the stream. Measured on the filtered rows of 4096x4096
// images: Fast is ISA-L's igzip at level 1, ten times zlib's speed at level 3 for a smaller file;
// Small is zlib at level 9, smaller than zlib's level 6 by a sixth.
class PieceDeflater {
public:
    explicit PieceDeflater(Compression compression) : compression_(compression) {}

    // Appends the deflated piece to out.
    void deflate(std::span<const std::uint8_t> piece, bool last, std::vector<std::uint8_t>& out);

    // The two bytes that begin the zlib stream.
    static std::array<std::uint8_t, 2> zlibHeader(Compression compression);

private:
    Compression compression_;
    std::vector<std::uint8_t> levelBuffer_;  // igzip's working memory, kept from piece to piece
};

std::uint32_t adler32(std::span<const std::uint8_t> bytes);
// The Adler-32 of two pieces one after the other, from theirs and the second one's length.
std::uint32_t adler32Combine(std::uint32_t first, std::uint32_t second, std::size_t secondLength);
// The CRC-32 of the bytes, continuing from `crc` (0 to start).
std::uint32_t crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes);

}  // namespace tesvel::formats
