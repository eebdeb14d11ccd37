/*
 * Writes patterned rasters as PNG in both compressions and reads the bytes back. One test decodes
 * them and compares the pixels; the other takes the single-threaded output as the reference and
 * expects other thread counts to repeat it byte for byte. Larger sizes are built from BandLayout,
 * so they follow the band height when it changes.
 */
#include "formats/BandPipeline.h"
#include "formats/ImageWriter.h"
#include "tests/formats/Pattern.h"
#include "tests/support/PngReader.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(PngTest, DecodesToExactlyTheSourcePixels) {
    struct Size {
        int width;
        int height;
    };
    // The last size leaves a final band of a single row: 2 * rowsPerBand(64) + 1.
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
            // The pixels have already matched; this second reading only has to succeed, and its
            // rows are not compared.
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

}  // namespace
}  // namespace tesvel::formats
