/*
 * Walks a PNG's chunks front to back through the caller's reader and returns the text of the first
 * matching tEXt chunk. findPngText checks the signature, then takes each chunk's 8-byte header and
 * leaves the data and CRC to readChunkData; both draw on readExactly. Nothing seeks back, so the
 * reader's position is the state they share, and a chunk must be consumed whole before the next
 * header is read. writableText stands apart: it judges a pair before it is written.
 */
#include "formats/PngText.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <vector>

namespace tesvel::formats {

namespace {

using Status = PngText::Status;

constexpr std::array<std::uint8_t, 8> Signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t MaxKeyword = 79;
// The largest length a chunk may give.
constexpr std::uint32_t MaxChunk = 0x7FFF'FFFF;

bool printableLatin1(unsigned char c) { return (c >= 32 && c <= 126) || c >= 161; }

// Big-endian, as PNG stores its integers: 00 00 00 0D gives 13. Each byte is widened before the
// shift, since a promoted int could not hold a high byte moved up by 24.
std::uint32_t u32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
           at[3];
}

bool letter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Reads exactly out.size() bytes, or says why not.
std::optional<Status> readExactly(const ByteReader& read, std::span<std::uint8_t> out) {
    // The reader may return fewer bytes than asked for, so the span shrinks until it is full. An
    // end before that counts as Damaged.
    while (!out.empty()) {
        const std::optional<std::size_t> got = read(out);
        if (!got) {
            return Status::ReadError;
        }
        if (*got == 0) {
            return Status::Damaged;
        }
        // The min keeps subspan within its bounds even if the reader claims more than it was given
        // room for.
        out = out.subspan(std::min(*got, out.size()));
    }
    return std::nullopt;
}

// A chunk's data, read in pieces of a fixed size through its CRC: the first `keep` bytes kept.
struct ChunkData {
    std::optional<Status> problem;
    std::vector<std::uint8_t> kept;
};

ChunkData readChunkData(const ByteReader& read, std::span<const std::uint8_t, 4> type,
                        std::uint32_t length, std::size_t keep) {
    ChunkData data;
    // A PNG CRC covers the type and the data but not the length, so it starts with the type. An
    // empty chunk is checked on its type alone.
    uLong crc = crc32_z(0, type.data(), type.size());
    std::array<std::uint8_t, 16384> piece{};
    for (std::uint32_t left = length; left > 0;) {
        const std::size_t size = std::min<std::size_t>(left, piece.size());
        if ((data.problem = readExactly(read, std::span(piece).first(size)))) {
            return data;
        }
        crc = crc32_z(crc, piece.data(), size);
        // Bytes past `keep` still pass through the CRC but are not stored. With keep 4176 and a
        // chunk of 20000, the first piece adds 4176 bytes and the second none; with keep 0 nothing
        // is stored.
        const std::size_t wanted = keep - std::min(keep, data.kept.size());
        data.kept.insert(data.kept.end(), piece.begin(),
                         piece.begin() + static_cast<std::ptrdiff_t>(std::min(wanted, size)));
        left -= static_cast<std::uint32_t>(size);
    }
    std::array<std::uint8_t, 4> stored{};
    if ((data.problem = readExactly(read, stored))) {
        return data;
    }
    if (u32(stored.data()) != static_cast<std::uint32_t>(crc)) {
        data.problem = Status::Damaged;
    }
    return data;
}

}  // namespace

bool writableText(std::string_view keyword, std::string_view text) {
    // The empty test must come first: front() and back() need at least one character.
    if (keyword.empty() || keyword.size() > MaxKeyword || keyword.front() == ' ' ||
        keyword.back() == ' ' || keyword.find("  ") != std::string_view::npos) {
        return false;
    }
    return std::all_of(keyword.begin(), keyword.end(),
                       [](char c) { return printableLatin1(static_cast<unsigned char>(c)); }) &&
           text.find('\0') == std::string_view::npos;
}

PngText findPngText(const ByteReader& read, std::string_view keyword) {
    std::array<std::uint8_t, 8> head{};
    if (const std::optional<Status> problem = readExactly(read, head)) {
        // A file shorter than the signature is still a BMP or not a PNG by what it begins with.
        if (*problem == Status::ReadError) {
            return {*problem, {}};
        }
    }
    // After a short read the rest of `head` is still zero, so it cannot match the signature, whose
    // bytes are all nonzero.
    if (!std::equal(Signature.begin(), Signature.end(), head.begin())) {
        return {head[0] == 'B' && head[1] == 'M' ? Status::Bmp : Status::NotPng, {}};
    }
    std::size_t used = 0;
    for (bool first = true;; first = false) {
        if (const std::optional<Status> problem = readExactly(read, head)) {
            return {*problem, {}};
        }
        const std::uint32_t length = u32(head.data());
        const std::span<const std::uint8_t, 4> type = std::span(head).subspan<4, 4>();
        const std::string_view name(reinterpret_cast<const char*>(type.data()), type.size());
        // The comparison with `first` rejects both a file that starts with another chunk and a
        // second IHDR later on.
        if (length > MaxChunk || !std::all_of(type.begin(), type.end(), letter) ||
            (first != (name == "IHDR")) || (first && length != 13) || name == "IEND") {
            return {Status::Damaged, {}};
        }
        if (name == "IDAT") {
            return {Status::Missing, {}};
        }
        // Header, data and CRC: an IHDR of 13 bytes counts 25. The sum is tested before the data
        // is read, so an oversized length costs no reading.
        used += head.size() + length + 4;
        if (used > PngText::MaxHead) {
            return {Status::TooLarge, {}};
        }
        const bool text = name == "tEXt";
        const ChunkData data =
            readChunkData(read, type, length, text ? MaxKeyword + 1 + PngText::MaxText : 0);
        if (data.problem) {
            return {*data.problem, {}};
        }
        if (!text) {
            continue;
        }
        // The keyword and its NUL lie within the first 80 bytes.
        const auto searched = data.kept.begin() + static_cast<std::ptrdiff_t>(
                                                      std::min(data.kept.size(), MaxKeyword + 1));
        const auto nul = std::find(data.kept.begin(), searched, std::uint8_t{0});
        const auto keywordSize = static_cast<std::size_t>(nul - data.kept.begin());
        // No NUL among the searched bytes means a keyword over 79 bytes or a chunk cut off before
        // its text; such a chunk is skipped, not an error.
        if (nul == searched || keywordSize == 0 ||
            std::string_view(reinterpret_cast<const char*>(data.kept.data()), keywordSize) !=
                keyword) {
            continue;
        }
        // Cannot wrap, as the NUL found lies within the chunk. Passing this test also means `kept`
        // holds the whole chunk: at most 79 + 1 + 4096 bytes.
        if (length - keywordSize - 1 > PngText::MaxText) {
            return {Status::TooLarge, {}};
        }
        return {Status::Found, std::string(nul + 1, data.kept.end())};
    }
}

}  // namespace tesvel::formats
