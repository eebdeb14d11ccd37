#include "formats/BandPipeline.h"
#include "formats/ImageWriter.h"
#include "tests/formats/Pattern.h"
#include "tests/support/PngReader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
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
const int SeveralBands = 2 * BandLayout::rowsPerBand(WideWidth) + 7;

TEST(PngTest, DecodesToExactlyTheSourcePixels) {
    struct Size {
        int width;
        int height;
    };
    for (const Size size :
         {Size{1, 1}, Size{1, 2}, Size{3, 1}, Size{5, 3}, Size{255, 17},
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

// Readers and tools tell the level from the header's level field: zlib's 1 for levels 2 to 5,
// 3 for 7 to 9.
TEST(PngTest, TheZlibHeaderNamesEachCompressionsLevel) {
    struct Case {
        Compression compression;
        int levelField;
    };
    const Raster raster = patterned(5, 3);
    for (const Case c : {Case{Compression::Fast, 1}, Case{Compression::Small, 3}}) {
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

}  // namespace
}  // namespace tesvel::formats
