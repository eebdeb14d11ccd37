#include "formats/Deflate.h"

#include "formats/DeflateBlocks.h"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>

namespace tesvel::formats {

namespace {

// ISA-L returns with the upper halves of the vector registers in use, which made zlib's SSE code
// that follows run 1.7 times as long on this thread (measured at 4096x4096) until they are
// cleared.
void cleanUpperVectors() {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx")) {
        asm volatile("vzeroupper" ::: "memory");
    }
#endif
}

// zlib's level for Small.
constexpr int SmallLevel = 9;

// libdeflate's level for Fast: measured on the filtered rows of the checked, no-zero and
// randomwp images at 1920x1080 and 4096x4096, 3 to 10 % smaller than zlib's level 5, which Fast
// was, in about half its time. Its level 12 is not always smaller than zlib's 9, so Small stays.
constexpr int FastLevel = 6;

// Room for more deflated bytes after the `used` ones: these filtered rows rarely deflate to more
// than a sixteenth, and the room grows by half when they do.
std::span<std::uint8_t> moreRoom(std::vector<std::uint8_t>& out, std::size_t used,
                                 std::size_t pieceSize) {
    out.resize(std::max(out.size() + out.size() / 2, used + pieceSize / 16 + 1024));
    return std::span(out).subspan(used);
}

struct FreeCompressor {
    void operator()(libdeflate_compressor* compressor) const {
        libdeflate_free_compressor(compressor);
    }
};

// As deflatePiece, with libdeflate, which deflates whole buffers only: each piece is a whole
// stream, made into one that another can follow.
void deflatePieceFast(std::span<const std::uint8_t> piece, bool last,
                      std::vector<std::uint8_t>& out) {
    // One compressor and one buffer for each thread, made on its first piece.
    thread_local const std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(
        libdeflate_alloc_compressor(FastLevel));
    thread_local std::unique_ptr<std::uint8_t[]> room;
    thread_local std::size_t roomSize = 0;
    if (!compressor) {
        throw std::bad_alloc();
    }
    const std::size_t bound = libdeflate_deflate_compress_bound(compressor.get(), piece.size());
    if (bound > roomSize) {
        room = std::make_unique_for_overwrite<std::uint8_t[]>(bound);
        roomSize = bound;
    }
    const std::size_t size = libdeflate_deflate_compress(compressor.get(), piece.data(),
                                                         piece.size(), room.get(), roomSize);
    if (size == 0) {
        throw std::logic_error("libdeflate found no room within its own bound");
    }
    const std::size_t from = out.size();
    out.insert(out.end(), room.get(), room.get() + size);
    if (!last) {
        endWithSyncFlush(out, from);
    }
}

}  // namespace

void deflatePiece(Compression compression, std::span<const std::uint8_t> piece, bool last,
                  std::vector<std::uint8_t>& out) {
    if (compression == Compression::Fast) {
        deflatePieceFast(piece, last, out);
        return;
    }
    z_stream stream{};
    // Raw deflate: the zlib header and the Adler-32 are written once for the whole stream.
    if (deflateInit2(&stream, SmallLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::bad_alloc();
    }
    struct End {
        z_stream* stream;
        ~End() { deflateEnd(stream); }
    } end{&stream};
    stream.next_in = const_cast<Bytef*>(piece.data());  // zlib only reads it
    stream.avail_in = static_cast<uInt>(piece.size());
    std::size_t used = out.size();
    int status = Z_OK;
    // A flush is complete once a call leaves room in the output; the last piece once the
    // stream has ended.
    do {
        const std::span<std::uint8_t> room = moreRoom(out, used, piece.size());
        stream.next_out = room.data();
        stream.avail_out = static_cast<uInt>(room.size());
        status = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
        if (status == Z_STREAM_ERROR) {
            throw std::logic_error("zlib refused the PNG encoder's stream");
        }
        used = out.size() - stream.avail_out;
    } while (last ? status != Z_STREAM_END : stream.avail_out == 0);
    out.resize(used);
}

std::array<std::uint8_t, 2> zlibHeader(Compression compression) {
    // Deflate with a 32 KiB window, then the level field (2 for zlib's default of 6, 3 for 7 to
    // 9) and check bits that make the pair, read as a big-endian number, a multiple of 31.
    return compression == Compression::Small ? std::array<std::uint8_t, 2>{0x78, 0xDA}
                                             : std::array<std::uint8_t, 2>{0x78, 0x9C};
}

std::uint32_t adler32(std::span<const std::uint8_t> bytes) {
    const std::uint32_t sum = isal_adler32(1, bytes.data(), bytes.size());
    cleanUpperVectors();
    return sum;
}

std::uint32_t adler32Combine(std::uint32_t first, std::uint32_t second, std::size_t secondLength) {
    return static_cast<std::uint32_t>(
        adler32_combine(first, second, static_cast<z_off_t>(secondLength)));
}

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(crc32_z(0, bytes.data(), bytes.size()));
}

}  // namespace tesvel::formats
