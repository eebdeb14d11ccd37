#include "formats/BandPipeline.h"
#include "formats/Deflate.h"
#include "formats/ImageWriter.h"
#include "tests/formats/Pattern.h"
#include "tests/support/PngReader.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tesvel::formats {
namespace {

using test::patterned;
using test::writeAll;

std::string name(Compression compression) {
    return compression == Compression::Fast ? "fast" : "small";
}

// Large enough for several bands of rows; the last one shorter.
constexpr int WideWidth = 1001;
// Two full bands and seven rows over; the piece count below relies on these making exactly three
// bands.
const int SeveralBands = 2 * BandLayout::rowsPerBand(WideWidth) + 7;

// The bytes of one raw deflate stream made of the pieces, inflated by zlib.
std::vector<std::uint8_t> inflated(std::span<const std::uint8_t> stream) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    std::vector<std::uint8_t> out(64 << 20);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&z, Z_FINISH);
    EXPECT_EQ(status, Z_STREAM_END) << "the stream ends where its last piece does";
    EXPECT_EQ(z.avail_in, 0U) << "nothing after the end";
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(z.total_out), out.end());
    inflateEnd(&z);
    return out;
}

TEST(DeflateTest, PiecesMadeApartJoinIntoOneStreamAtEveryLevel) {
    std::mt19937 engine(19);
    // Stored blocks for noise, fixed codes for a byte or two, dynamic ones for the rest, and
    // pieces long enough for several blocks each.
    const auto noise = [&](std::size_t n) {
        std::vector<std::uint8_t> bytes(n);
        for (std::uint8_t& b : bytes) {
            b = static_cast<std::uint8_t>(engine());
        }
        return bytes;
    };
    const auto runs = [&](std::size_t n) {
        std::vector<std::uint8_t> bytes(n);
        for (std::size_t i = 0; i < n; ++i) {
            bytes[i] = static_cast<std::uint8_t>((i / 700) % 5 + (engine() % 16 == 0 ? 1 : 0));
        }
        return bytes;
    };
    // Literals from the fixed code's 9-bit part, which libdeflate gives a fixed block.
    std::vector<std::uint8_t> high;
    for (int i = 0; i < 200; ++i) {
        high.push_back(static_cast<std::uint8_t>(150 + i % 7 * 10));
    }
    const std::vector<std::vector<std::uint8_t>> pieces{
        high,          {7},      noise(1),       runs(2),      noise(100'000), runs(1'200'000),
        noise(3),      runs(17), noise(300'000), runs(65'536), {0, 0, 0, 0},   runs(300'000),
        noise(70'000), runs(5)};
    for (const Compression compression : {Compression::Fast, Compression::Small}) {
        std::vector<std::uint8_t> stream;
        std::vector<std::uint8_t> whole;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            deflatePiece(compression, pieces[i], i + 1 == pieces.size(), stream);
            whole.insert(whole.end(), pieces[i].begin(), pieces[i].end());
        }
        EXPECT_EQ(inflated(stream), whole) << static_cast<int>(compression);
    }
}

// zlib's Adler-32, a byte at a time: what the vector one is held to.
std::uint32_t scalarAdler32(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(adler32_z(1, bytes.data(), bytes.size()));
}

TEST(Adler32Test, TheVectorSumsAgreeWithTheScalarOnesAtEveryLengthAndAtTheirLimits) {
    std::mt19937 engine(21);
    std::uniform_int_distribution<int> byte(0, 255);
    // 5552 bytes is the most the scalar sums take before they are reduced; all 255s grow them
    // fastest, and lengths around the vector widths and that limit end in every way.
    std::vector<std::uint8_t> random(3 << 20);
    for (std::uint8_t& b : random) {
        b = static_cast<std::uint8_t>(byte(engine));
    }
    std::vector<std::uint8_t> full(3 << 20, 255);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 300; ++n) {
        lengths.push_back(n);
    }
    for (const std::size_t n :
         {5551, 5552, 5553, 11104, 65535, 65536, 65537, 1 << 20, (3 << 20) - 1, 3 << 20}) {
        lengths.push_back(n);
    }
    for (const std::vector<std::uint8_t>* bytes : {&random, &full}) {
        for (const std::size_t offset : {0, 1, 7}) {
            for (const std::size_t length : lengths) {
                const std::span piece =
                    std::span(*bytes).subspan(offset, std::min(length, bytes->size() - offset));
                ASSERT_EQ(adler32(piece), scalarAdler32(piece))
                    << piece.size() << " bytes from " << offset
                    << (bytes == &full ? ", all 255" : "");
            }
        }
    }
}

TEST(Adler32Test, BandsCombineToTheWholeStreamsSum) {
    std::vector<std::uint8_t> bytes(1 << 20);
    std::mt19937 engine(4);
    for (std::uint8_t& b : bytes) {
        b = static_cast<std::uint8_t>(engine() % 7);
    }
    std::uint32_t combined = 1;
    for (std::size_t at = 0, band = 1; at < bytes.size(); at += band, band = band * 3 + 11) {
        const std::span piece = std::span(bytes).subspan(at, std::min(band, bytes.size() - at));
        combined = adler32Combine(combined, adler32(piece), piece.size());
    }
    EXPECT_EQ(combined, scalarAdler32(bytes));
}

TEST(PngTest, DecodesToExactlyTheSourcePixels) {
    struct Size {
        int width;
        int height;
    };
    // A column's filtered rows end exactly where the pixels they come from begin.
    for (const Size size :
         {Size{1, 1}, Size{1, 2}, Size{1, 5}, Size{3, 1}, Size{5, 3}, Size{255, 17},
          Size{WideWidth, SeveralBands}, Size{64, 2 * BandLayout::rowsPerBand(64) + 1}}) {
        const Raster raster = patterned(size.width, size.height);
        for (const Compression compression : {Compression::Fast, Compression::Small}) {
            const std::string what = std::to_string(size.width) + "x" +
                                     std::to_string(size.height) + " " + name(compression);
            const test::Written file =
                writeAll({size.width, size.height, Format::Png, compression}, raster, 3);
            ASSERT_TRUE(file.finished) << what;
            const std::optional<Raster> decoded = test::decodePng(file.bytes);
            ASSERT_TRUE(decoded.has_value()) << what;
            EXPECT_EQ(*decoded, raster) << what;
            const auto rows = test::pngFilteredRows(file.bytes);
            ASSERT_TRUE(rows.has_value()) << what << ": chunks, CRCs, zlib stream or Adler-32";
        }
    }
}

// Noise, where the smooth pattern above leaves most of the Paeth filter's cases untried: each
// neighbour nearer, equal, and differences of either sign, small and large, also at the ends of
// a row's vector steps.
TEST(PngTest, NoisyPixelsDecodeToExactlyTheSourcePixels) {
    std::mt19937 random(26);
    const std::array<int, 6> extremes{0, 1, 2, 127, 254, 255};
    for (const int width : {1, 2, 8, 9, 11, 12, 13, 100, 1001}) {
        for (const bool fromExtremes : {false, true}) {
            Raster raster(width, 40);
            for (int y = 0; y < raster.height(); ++y) {
                for (int x = 0; x < width; ++x) {
                    const auto channel = [&] {
                        return fromExtremes ? extremes.at(random() % extremes.size())
                                            : static_cast<int>(random() % 256);
                    };
                    raster.setPixel(x, y, rgb(channel(), channel(), channel()));
                }
            }
            const std::string what =
                std::to_string(width) + (fromExtremes ? " extremes" : " noise");
            const test::Written file =
                writeAll({width, raster.height(), Format::Png, Compression::Fast}, raster, 2);
            ASSERT_TRUE(file.finished) << what;
            const std::optional<Raster> decoded = test::decodePng(file.bytes);
            ASSERT_TRUE(decoded.has_value()) << what;
            EXPECT_EQ(*decoded, raster) << what;
        }
    }
}

TEST(PngTest, EveryThreadCountGivesTheSameBytesInOneChunkABand) {
    const Raster raster = patterned(WideWidth, SeveralBands);
    for (const Compression compression : {Compression::Fast, Compression::Small}) {
        const ImageFile file{WideWidth, SeveralBands, Format::Png, compression};
        const test::Written one = writeAll(file, raster, 1);
        // The headers, three bands, and the Adler-32 with IEND.
        EXPECT_EQ(one.pieces, 5) << name(compression);
        for (const int threads : {2, 7}) {
            EXPECT_EQ(writeAll(file, raster, threads).bytes, one.bytes)
                << name(compression) << " on " << threads << " threads";
        }
    }
}

// The two bytes after the first IDAT's type: the zlib stream's header.
std::array<std::uint8_t, 2> zlibHeaderOf(const std::vector<std::uint8_t>& png) {
    const std::string_view text(reinterpret_cast<const char*>(png.data()), png.size());
    const std::size_t at = text.find("IDAT") + 4;
    return {png.at(at), png.at(at + 1)};
}

// Readers and tools tell the level from the header's level field: zlib's 2 for level 6, 3 for
// 7 to 9.
TEST(PngTest, TheZlibHeaderNamesEachCompressionsLevel) {
    struct Case {
        Compression compression;
        int levelField;
    };
    const Raster raster = patterned(5, 3);
    for (const Case c : {Case{Compression::Fast, 2}, Case{Compression::Small, 3}}) {
        const auto [method, flags] =
            zlibHeaderOf(writeAll({5, 3, Format::Png, c.compression}, raster, 1).bytes);
        EXPECT_EQ(method, 0x78) << name(c.compression) << ": deflate with a 32 KiB window";
        EXPECT_EQ((method << 8 | flags) % 31, 0) << name(c.compression) << ": check bits";
        EXPECT_EQ(flags & 0x20, 0) << name(c.compression) << ": no preset dictionary";
        EXPECT_EQ(flags >> 6, c.levelField) << name(c.compression);
    }
}

TEST(PngTest, SmallIsSmallerThanFast) {
    const Raster raster = patterned(WideWidth, SeveralBands);
    const std::size_t fast =
        writeAll({WideWidth, SeveralBands, Format::Png, Compression::Fast}, raster, 3).bytes.size();
    const std::size_t small =
        writeAll({WideWidth, SeveralBands, Format::Png, Compression::Small}, raster, 3)
            .bytes.size();
    EXPECT_LT(small, fast);
}

// The size of the raw deflate stream zlib makes of the bytes at `level`, in one call.
std::size_t zlibDeflatedSize(std::span<const std::uint8_t> bytes, int level) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<std::uint8_t> out(deflateBound(&z, bytes.size()));
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    const std::size_t size = z.total_out;
    deflateEnd(&z);
    return size;
}

// Small is as small as zlib's best level, which its header's level field names, and not a
// lower level that only comes close to fast on images: on bytes of two values, where every
// level of zlib below 9 gives more, it is no larger than level 9.
TEST(DeflateTest, SmallIsAsSmallAsZlibsBestLevel) {
    std::mt19937 engine(29);
    std::vector<std::uint8_t> bytes(100'000);
    for (std::uint8_t& b : bytes) {
        b = static_cast<std::uint8_t>('a' + engine() % 2);
    }
    const std::size_t best = zlibDeflatedSize(bytes, 9);
    for (int level = 1; level < 9; ++level) {
        ASSERT_GT(zlibDeflatedSize(bytes, level), best) << "level " << level << " gives more";
    }
    std::vector<std::uint8_t> small;
    deflatePiece(Compression::Small, bytes, true, small);
    EXPECT_EQ(inflated(small), bytes);
    EXPECT_LE(small.size(), best);
}

// The raw deflate stream libdeflate makes of the bytes at `level`, in one call.
std::vector<std::uint8_t> libdeflateStream(std::span<const std::uint8_t> bytes, int level) {
    const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor(
        libdeflate_alloc_compressor(level), libdeflate_free_compressor);
    EXPECT_NE(compressor, nullptr) << "level " << level;
    std::vector<std::uint8_t> out(
        libdeflate_deflate_compress_bound(compressor.get(), bytes.size()));
    out.resize(libdeflate_deflate_compress(compressor.get(), bytes.data(), bytes.size(), out.data(),
                                           out.size()));
    return out;
}

// Fast is libdeflate's level 6, as the README promises: at level 1 its wallpaper grew by more
// than half. A last piece is libdeflate's stream as it is made, so it is that level's exactly;
// these bytes, runs and repeats among noise, come out differently at each of its levels.
TEST(DeflateTest, FastIsLibdeflatesLevel6) {
    std::mt19937 engine(31);
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < 300'000) {
        const std::size_t length = 1 + engine() % 40;
        if (engine() % 3 == 0 && bytes.size() > 1000) {
            const std::size_t from = engine() % (bytes.size() - length);
            // Copied out first: a vector may not insert a range of its own.
            const std::vector<std::uint8_t> repeat(
                bytes.begin() + static_cast<std::ptrdiff_t>(from),
                bytes.begin() + static_cast<std::ptrdiff_t>(from + length));
            bytes.insert(bytes.end(), repeat.begin(), repeat.end());
        } else if (engine() % 2 == 0) {
            bytes.insert(bytes.end(), length, static_cast<std::uint8_t>(engine() % 8));
        } else {
            for (std::size_t i = 0; i < length; ++i) {
                bytes.push_back(static_cast<std::uint8_t>(engine()));
            }
        }
    }
    const std::vector<std::uint8_t> six = libdeflateStream(bytes, 6);
    for (int level = 1; level <= 12; ++level) {
        if (level != 6) {
            ASSERT_NE(libdeflateStream(bytes, level), six) << "level " << level << " is alike";
        }
    }
    std::vector<std::uint8_t> fast;
    deflatePiece(Compression::Fast, bytes, true, fast);
    EXPECT_EQ(inflated(fast), bytes);
    EXPECT_EQ(fast.size(), six.size());
    EXPECT_TRUE(fast == six) << "the stream is not level 6's";
}

}  // namespace
}  // namespace tesvel::formats
