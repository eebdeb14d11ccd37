#pragma once

#include "formats/ImageWriter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tesvel::formats {

// Appends a piece of one zlib stream, deflated on its own so that pieces can be made side by
// side: a raw deflate stream that ends on a byte boundary with a sync flush, so that the next
// piece follows it, or, for the last piece, ends the stream.
//
// Fast is libdeflate's level 6, smaller than zlib's level 5 (which was at most 0.77 times the
// size of libpng's files with the Up filter at level 3) in about half its time. Small is zlib's
// level 9, 0.79 to 0.90 times the size of libpng's files with its defaults.
void deflatePiece(Compression compression, std::span<const std::uint8_t> piece, bool last,
                  std::vector<std::uint8_t>& out);

// The two bytes that begin the zlib stream, naming its level as zlib does.
std::array<std::uint8_t, 2> zlibHeader(Compression compression);

// The Adler-32 of the bytes, in the vector instructions of this processor, chosen at run time by
// ISA-L: zlib's is a byte at a time, 5 % of a PNG's time on one thread at 4096x4096.
std::uint32_t adler32(std::span<const std::uint8_t> bytes);
// The Adler-32 of two pieces one after the other, from theirs and the second one's length.
std::uint32_t adler32Combine(std::uint32_t first, std::uint32_t second, std::size_t secondLength);
// The CRC-32 of the bytes.
std::uint32_t crc32(std::span<const std::uint8_t> bytes);

}  // namespace tesvel::formats
