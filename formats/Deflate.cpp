#include "formats/Deflate.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <new>
#include <stdexcept>

namespace tesvel::formats {

namespace {

constexpr int IgzipLevel = 1;
constexpr int ZlibLevel = 9;

// Room for the deflated piece after what out holds: deflate rarely takes a sixteenth of these
// filtered rows, and grows by half when it does.
std::span<std::uint8_t> moreRoom(std::vector<std::uint8_t>& out, std::size_t used,
                                 std::size_t pieceSize) {
    out.resize(std::max(out.size() + out.size() / 2, used + pieceSize / 16 + 1024));
    return std::span(out).subspan(used);
}

void deflateIgzip(std::span<const std::uint8_t> piece, bool last, std::vector<std::uint8_t>& out,
                  std::vector<std::uint8_t>& levelBuffer) {
    levelBuffer.resize(ISAL_DEF_LVL1_DEFAULT);
    isal_zstream stream;
    isal_deflate_init(&stream);
    stream.level = IgzipLevel;
    stream.level_buf = levelBuffer.data();
    stream.level_buf_size = static_cast<std::uint32_t>(levelBuffer.size());
    stream.next_in = const_cast<std::uint8_t*>(piece.data());  // igzip only reads it
    stream.avail_in = static_cast<std::uint32_t>(piece.size());
    stream.end_of_stream = last ? 1 : 0;
    stream.flush = last ? NO_FLUSH : SYNC_FLUSH;
    std::size_t used = out.size();
    // Done when a call leaves output room: all input is in and flushed, or the stream ended.
    do {
        const std::span<std::uint8_t> room = moreRoom(out, used, piece.size());
        stream.next_out = room.data();
        stream.avail_out = static_cast<std::uint32_t>(room.size());
        if (isal_deflate(&stream) != COMP_OK) {
            throw std::runtime_error("the PNG encoder's deflate failed");
        }
        used = out.size() - stream.avail_out;
    } while (stream.avail_out == 0);
    out.resize(used);
}

void deflateZlib(std::span<const std::uint8_t> piece, bool last, std::vector<std::uint8_t>& out) {
    z_stream stream{};
    // Raw deflate: the zlib header and the Adler-32 are written once for the whole stream.
    if (deflateInit2(&stream, ZlibLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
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
    do {
        const std::span<std::uint8_t> room = moreRoom(out, used, piece.size());
        stream.next_out = room.data();
        stream.avail_out = static_cast<uInt>(room.size());
        status = ::deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
        if (status == Z_STREAM_ERROR) {
            throw std::runtime_error("the PNG encoder's deflate failed");
        }
        used = out.size() - stream.avail_out;
    } while (stream.avail_out == 0 || (last && status != Z_STREAM_END));
    out.resize(used);
}

}  // namespace

void PieceDeflater::deflate(std::span<const std::uint8_t> piece, bool last,
                            std::vector<std::uint8_t>& out) {
    if (compression_ == Compression::Fast) {
        deflateIgzip(piece, last, out, levelBuffer_);
    } else {
        deflateZlib(piece, last, out);
    }
}

std::array<std::uint8_t, 2> PieceDeflater::zlibHeader(Compression compression) {
    // A 32 KiB window, deflate; the level field says fastest or smallest, and the header as a
    // big-endian number is a multiple of 31.
    return compression == Compression::Fast ? std::array<std::uint8_t, 2>{0x78, 0x01}
                                            : std::array<std::uint8_t, 2>{0x78, 0xDA};
}

std::uint32_t adler32(std::span<const std::uint8_t> bytes) {
    return isal_adler32(1, bytes.data(), bytes.size());
}

std::uint32_t adler32Combine(std::uint32_t first, std::uint32_t second, std::size_t secondLength) {
    return static_cast<std::uint32_t>(
        adler32_combine(first, second, static_cast<z_off_t>(secondLength)));
}

std::uint32_t crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    return crc32_gzip_refl(crc, bytes.data(), bytes.size());
}

}  // namespace tesvel::formats
