#include "formats/Png.h"

#include "formats/BandPipeline.h"
#include "formats/Deflate.h"
#include "formats/PngFilter.h"
#include "generation/ThreadBand.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tesvel::formats {

namespace {

constexpr std::array<std::uint8_t, 8> Signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

void putU32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}

// Starts a chunk at the end of out: its length, to be filled in by endChunk, and its type.
std::size_t beginChunk(std::vector<std::uint8_t>& out, const char (&type)[5]) {
    const std::size_t start = out.size();
    out.resize(start + 4);
    out.insert(out.end(), type, type + 4);
    return start;
}

// Fills in the length of the chunk begun at `start` and appends its CRC of type and data.
void endChunk(std::vector<std::uint8_t>& out, std::size_t start) {
    putU32(out.data() + start, static_cast<std::uint32_t>(out.size() - start - 8));
    const std::uint32_t crc = crc32(std::span(out).subspan(start + 4));
    out.resize(out.size() + 4);
    putU32(out.data() + out.size() - 4, crc);
}

void appendChunk(std::vector<std::uint8_t>& out, const char (&type)[5],
                 std::span<const std::uint8_t> data) {
    const std::size_t start = beginChunk(out, type);
    out.insert(out.end(), data.begin(), data.end());
    endChunk(out, start);
}

// Signature, IHDR, the text chunks (keyword, NUL, text), and an IDAT of the zlib header alone, so
// that every band's IDAT is its own.
std::vector<std::uint8_t> pngHeader(const ImageFile& file) {
    std::vector<std::uint8_t> out(Signature.begin(), Signature.end());
    std::array<std::uint8_t, 13> header{};
    putU32(header.data(), static_cast<std::uint32_t>(file.width));
    putU32(header.data() + 4, static_cast<std::uint32_t>(file.height));
    header[8] = 8;  // bits per channel
    header[9] = 2;  // colour type: RGB
    // compression, filter method and interlacing: 0, the only kinds, and none
    appendChunk(out, "IHDR", header);
    for (const TextChunk& text : file.texts) {
        const std::size_t start = beginChunk(out, "tEXt");
        out.insert(out.end(), text.keyword.begin(), text.keyword.end());
        out.push_back(0);
        out.insert(out.end(), text.text.begin(), text.text.end());
        endChunk(out, start);
    }
    appendChunk(out, "IDAT", zlibHeader(file.compression));
    return out;
}

// An IDAT of the zlib stream's Adler-32, then IEND.
std::vector<std::uint8_t> pngTrailer(std::uint32_t adler) {
    std::array<std::uint8_t, 4> check{};
    putU32(check.data(), adler);
    std::vector<std::uint8_t> out;
    appendChunk(out, "IDAT", check);
    appendChunk(out, "IEND", {});
    return out;
}

struct Buffers {
    std::vector<std::uint8_t> lanes;
    std::vector<std::uint8_t> chunk;
    std::size_t filtered = 0;  // bytes of filtered rows
    std::uint32_t adler = 1;   // of them
};

}  // namespace

bool writePng(const ImageFile& file, const BandSource& source, const ByteSink& sink, int threads,
              const RowsWritten& onRows) {
    if (!sink(pngHeader(file))) {
        return false;
    }
    const int width = file.width;
    const BandLayout layout(width, file.height, false);
    std::vector<Buffers> slots(lightBandSlots(threads, layout));
    // Each thread's band (threadBand) after a row, the one above it but for the top band, filtered
    // in place: the pixels are done with once deflated, so only the deflated bytes wait for the
    // sink.
    const auto bandRows =
        static_cast<std::size_t>(std::min(layout.rowsPerBand(width), file.height));
    const std::size_t bandPixels = (bandRows + 1) * static_cast<std::size_t>(width);
    // Owned by the hand-off, which runs on one thread at a time.
    std::uint32_t adler = 1;
    int rowsWritten = 0;
    const bool written = runBands(
        {layout.count(), slots.size(),
         [&](int index, std::size_t slot) -> std::span<const std::uint8_t> {
             const BandRows rows = layout.band(index);
             Buffers& buffers = slots[slot];
             // Each band's filter looks at the row above it, so a band after the first makes
             // that row again: measured at 4096 wide, filtering a band's first row with Sub
             // instead would cost about 3 % of the file.
             const int above = rows.first > 0 ? 1 : 0;
             const auto columns = static_cast<std::size_t>(width);
             const std::span<ColorValue> band =
                 threadBand(bandPixels).first(static_cast<std::size_t>(rows.count + 1) * columns);
             source(rows.first - above, rows.count + above, band.subspan(above == 1 ? 0 : columns));
             const std::span<const std::uint8_t> bytes =
                 paethFilterBand(band, width, above == 1, buffers.lanes);
             buffers.filtered = bytes.size();
             buffers.adler = adler32(bytes);
             buffers.chunk.clear();
             const std::size_t start = beginChunk(buffers.chunk, "IDAT");
             deflatePiece(file.compression, bytes, index == layout.count() - 1, buffers.chunk);
             endChunk(buffers.chunk, start);
             return buffers.chunk;
         },
         [&](int index, std::size_t slot) {
             adler = adler32Combine(adler, slots[slot].adler, slots[slot].filtered);
             rowsWritten += layout.band(index).count;
             if (onRows) {
                 onRows(rowsWritten);
             }
         }},
        sink, threads);
    return written && sink(pngTrailer(adler));
}

}  // namespace tesvel::formats
