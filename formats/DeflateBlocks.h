#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tesvel::formats {

// Turns the complete raw deflate stream that begins at `from` in out, such as libdeflate
// writes, into a piece that another can follow, as zlib's sync flush ends one: its last block
// no longer ends the stream, and an empty stored block after it ends the piece on a byte
// boundary. Walks the blocks' codes to find where the last one begins and ends, in time linear
// in the deflated bytes. Throws std::invalid_argument where the stream is not a whole one.
void endWithSyncFlush(std::vector<std::uint8_t>& out, std::size_t from);

}  // namespace tesvel::formats
