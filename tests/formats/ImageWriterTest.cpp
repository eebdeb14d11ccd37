/*
 * Encodes patterned rasters as BMP and PNG through writeImage and checks what reaches the sink:
 * its bytes, how it is cut into pieces, the order of bands and how the work stops on refusal or
 * exception. Rows are pulled from a source callback band by band, encoded on the given number of
 * threads and handed to a sink whose false return ends the run. The expected piece order is the
 * headers first and then one piece a band, so the counts below are offset by one from band
 * numbers. BMP output is compared with a simple encoder kept here, while PNG content is not
 * decoded in these tests.
 */
#include "fileio/SafeWrite.h"
#include "formats/BandPipeline.h"
#include "formats/Bmp.h"
#include "formats/ImageWriter.h"
#include "formats/RasterSource.h"
#include "tests/formats/Pattern.h"
#include "tests/support/Files.h"
#include "tests/support/TinyDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>

namespace tesvel::formats {
namespace {

using test::patterned;
using test::writeAll;

constexpr Format Formats[] = {Format::Bmp, Format::Png};

// Anything but Bmp reads as PNG, so a format added to the list above needs its own case here to be
// told apart in failure messages.
std::string name(Format format) { return format == Format::Bmp ? "BMP" : "PNG"; }

// Large enough for several bands, the last one shorter, with odd row padding.
constexpr int Width = 1001;
// This makes four bands, the last of 5 rows. A row is 1001 * 3 = 3003 bytes of pixels and takes
// 3004 in a BMP, so each row ends in one padding byte.
const int Height = 3 * BandLayout::rowsPerBand(Width) + 5;

// The plainest BMP encoder: headers field by field, then every row from the bottom up.
std::vector<std::uint8_t> referenceBmp(const Raster& raster) {
    // The sizes are computed in 32 bits and would wrap for a file of 4 GiB or more, so this suits
    // only rasters well below that.
    std::vector<std::uint8_t> file;
    // Appends the low `bytes` bytes of the value, lowest first, as BMP stores its numbers: 54 in
    // four bytes becomes 54, 0, 0, 0. A count of zero appends nothing, which the row padding
    // relies on.
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            file.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    };
    // Rounds a row up to a multiple of four bytes: width 2 gives (6 + 3) / 4 * 4 = 8, and width 4
    // stays at 12.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(raster.width()) * 3 + 3) / 4 * 4;
    const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(raster.height());
    file = {'B', 'M'};
    // The 54 is a 14-byte file header followed by a 40-byte info header. It appears again below as
    // the offset of the first pixel.
    put(54 + pixelBytes, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<std::uint32_t>(raster.width()), 4);
    // A positive height tells readers that the rows are stored bottom up, which is what the loop
    // below writes.
    put(static_cast<std::uint32_t>(raster.height()), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(pixelBytes, 4);
    file.insert(file.end(), 16, 0);  // resolutions and colour counts
    for (int y = raster.height() - 1; y >= 0; --y) {
        for (int x = 0; x < raster.width(); ++x) {
            const ColorValue color = raster.pixel(x, y);
            // Channel 2 sits in the lowest byte and so goes out first, giving the blue, green, red
            // order of a 24-bit BMP.
            put(static_cast<std::uint32_t>(channel(color, 2) | channel(color, 1) << 8 |
                                           channel(color, 0) << 16),
                3);
        }
        // Zero to three bytes of padding: three for width 3, where 9 bytes of pixels become 12.
        put(0, static_cast<int>(rowBytes) - 3 * raster.width());
    }
    return file;
}

TEST(ImageWriterTest, BmpIsThePlainEncodersBytesOnEveryThreadCount) {
    struct Size {
        int width;
        int height;
    };
    // The small widths give paddings of 1, 2, 3 and 1 bytes within a single short image. The two
    // large sizes span several bands, and the last leaves a single row for its final band.
    for (const Size size : {Size{1, 1}, Size{2, 3}, Size{3, 5}, Size{5, 2}, Size{Width, Height},
                            Size{4097, 2 * BandLayout::rowsPerBand(4097) + 1}}) {
        const Raster raster = patterned(size.width, size.height);
        const std::vector<std::uint8_t> expected = referenceBmp(raster);
        // Division rounded up, so that a short last band counts: with r rows a band, a height of
        // 2r + 1 gives 3r / r = 3.
        const int bands = (size.height + BandLayout::rowsPerBand(size.width) - 1) /
                          BandLayout::rowsPerBand(size.width);
        for (const int threads : {1, 2, 7}) {
            const test::Written file =
                writeAll({size.width, size.height, Format::Bmp}, raster, threads);
            EXPECT_TRUE(file.finished);
            EXPECT_EQ(file.bytes, expected)
                << size.width << "x" << size.height << " on " << threads;
            EXPECT_EQ(file.pieces, 1 + bands) << "the headers, then one piece a band";
        }
    }
}

TEST(ImageWriterTest, ASinkThatStopsEndsTheWritingAtOnce) {
    const Raster raster = patterned(Width, Height);
    for (const Format format : Formats) {
        for (const int threads : {1, 4}) {
            // These refuse the headers, the first band and the second band in turn. With 3, the
            // sink answers true, true, false, and one band has been reported by then.
            for (const int refused : {1, 2, 3}) {
                // Plain integers even with four threads: the test relies on calls to the sink, and
                // calls to the progress callback, not overlapping one another.
                int pieces = 0;
                int reports = 0;
                EXPECT_FALSE(writeImage(
                    {Width, Height, format}, rowsOf(raster),
                    [&](std::span<const std::uint8_t>) { return ++pieces < refused; }, threads,
                    [&](int) { ++reports; }));
                EXPECT_EQ(pieces, refused)
                    << name(format) << " on " << threads << ": nothing after the refused piece";
                EXPECT_EQ(reports, std::max(0, refused - 2)) << "only the bands that went out";
            }
        }
    }
}

// On a full disk the rest of a large image is minutes of work for nothing: once the sink has
// refused a piece, only the bands already in flight may still be made.
TEST(ImageWriterTest, NoBandIsMadeAfterTheSinkRefuses) {
    constexpr int Bands = 24;
    const int height = Bands * BandLayout::rowsPerBand(Width);
    for (const Format format : Formats) {
        for (const int threads : {1, 4}) {
            const BandLayout layout(Width, height, format == Format::Bmp);
            // The slots bound how many bands can be in flight at once, and each format has its own
            // function for them. The limit checked below is built on this number.
            const std::size_t slots = format == Format::Bmp ? bandSlots(threads, layout)
                                                            : lightBandSlots(threads, layout);
            // The largest limit below is slots + 2, reached when piece 4 is refused. If that were
            // 24 or more, making every band would still pass.
            ASSERT_LT(slots + 2, std::size_t{Bands}) << "room to see bands made for nothing";
            // The first piece is the headers, then one piece a band.
            for (const int refused : {1, 2, 4}) {
                std::atomic<int> made = 0;  // counted by the encoding threads
                int pieces = 0;
                EXPECT_FALSE(writeImage(
                    {Width, height, format},
                    [&](int, int, std::span<ColorValue> out) {
                        // The source is called once for a band, so its calls count the bands made.
                        // The pixel values do not matter here, and a flat colour keeps the
                        // encoding cheap.
                        ++made;
                        std::fill(out.begin(), out.end(), rgb(1, 2, 3));
                    },
                    [&](std::span<const std::uint8_t>) { return ++pieces < refused; }, threads));
                const std::string what = name(format) + " on " + std::to_string(threads) +
                                         ", piece " + std::to_string(refused) + " refused";
                // Bands 0 to the refused one, and those taken in the meantime.
                const std::size_t most =
                    refused == 1 ? 0 : static_cast<std::size_t>(refused) - 2 + slots;
                // With piece 4 refused, the headers and two bands were accepted, so at most 2 +
                // slots bands may be made. With piece 1 refused the limit is 0: no rows may be
                // asked for before the headers are accepted. Timing between threads can leave
                // fewer, hence an upper bound and not an exact count.
                EXPECT_LE(static_cast<std::size_t>(made.load()), most) << what;
            }
        }
    }
}

TEST(ImageWriterTest, RowsWrittenCountUpInFileOrderToTheHeight) {
    const Raster raster = patterned(Width, Height);
    const std::size_t rowBytes = bmpRowBytes(Width);
    for (const Format format : Formats) {
        for (const int threads : {1, 5}) {
            std::size_t bytes = 0;
            std::vector<int> reports;
            ASSERT_TRUE(writeImage(
                {Width, Height, format}, rowsOf(raster),
                [&](std::span<const std::uint8_t> piece) {
                    bytes += piece.size();
                    return true;
                },
                threads,
                [&](int rows) {
                    // Only BMP has a size known from its row count. For it, the bytes taken so far
                    // must already include the reported band, so a report made before the sink
                    // call would fail here.
                    if (format == Format::Bmp) {
                        EXPECT_EQ(bytes, BmpHeaderSize + rowBytes * static_cast<std::size_t>(rows))
                            << "reported as the rows reach the sink";
                    }
                    reports.push_back(rows);
                }));
            // With r rows a band the reports should be r, 2r, 3r and 3r + 5. This has to stop the
            // test on a wrong count, since front() and back() below need a vector that is not
            // empty.
            ASSERT_EQ(reports.size(), 4U) << name(format);
            EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end())) << name(format);
            EXPECT_EQ(reports.front(), BandLayout::rowsPerBand(Width)) << name(format);
            EXPECT_EQ(reports.back(), Height) << name(format);
        }
    }
}

TEST(ImageWriterTest, BmpAsksForTheBottomBandFirstAndPngForTheTop) {
    const Raster raster = patterned(Width, Height);
    for (const Format format : Formats) {
        std::vector<int> firsts;
        // One thread makes the order of source calls predictable and lets them append to the
        // vector without a lock.
        writeImage(
            {Width, Height, format},
            [&](int first, int count, std::span<ColorValue> out) {
                firsts.push_back(first);
                rowsOf(raster)(first, count, out);
            },
            [](std::span<const std::uint8_t>) { return true; }, 1);
        // BMP counts down from the bottom, so its short band is the top 5 rows: the starts are 2r
        // + 5, r + 5, 5 and 0. In a PNG the short band is at the bottom instead.
        const int rows = BandLayout::rowsPerBand(Width);
        // A PNG band after the first starts one row early, at the row its filter looks at.
        EXPECT_EQ(firsts,
                  format == Format::Bmp
                      ? (std::vector<int>{Height - rows, Height - 2 * rows, Height - 3 * rows, 0})
                      : (std::vector<int>{0, rows - 1, 2 * rows - 1, 3 * rows - 1}))
            << name(format);
    }
}

// The threads of this process, as the system counts them.
int threadCount() {
    // Linux keeps one entry in this directory for each live thread of the process, so the number
    // of entries is the number of threads. The main thread alone gives 1.
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                          std::filesystem::directory_iterator()));
}

// Under a tight address-space limit only one thread may be had, so one thread must be enough.
// A fresh process, where no pool of threads has started yet, counts its threads while writing.
TEST(ImageWriterTest, OneThreadStartsNoOtherThread) {
    // The threadsafe style runs the test binary again for the child instead of only forking, so
    // threads and library state left by earlier tests in this process do not affect the count.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Raster raster = patterned(Width, Height);
    for (const Format format : Formats) {
        // The child reports through its exit code the highest count seen before, during and after
        // the writing. Exit code 1 therefore means that the main thread was alone at each sample.
        EXPECT_EXIT(
            {
                int most = threadCount();
                writeImage(
                    {Width, Height, format},
                    [&](int first, int count, std::span<ColorValue> out) {
                        // Sampling inside the source catches helper threads while a band is being
                        // made, even if they were gone by the time writeImage returned.
                        most = std::max(most, threadCount());
                        rowsOf(raster)(first, count, out);
                    },
                    [](std::span<const std::uint8_t>) { return true; }, 1);
                std::exit(std::max(most, threadCount()));
            },
            testing::ExitedWithCode(1), "")
            << name(format);
    }
}

// The sink is called from one of oneTBB's threads as well as the source is.
TEST(ImageWriterTest, AnExceptionFromTheSourceOrTheSinkOnAWorkerReachesTheCaller) {
    const Raster raster = patterned(Width, Height);
    for (const bool fromSink : {false, true}) {
        for (const Format format : Formats) {
            for (const int threads : {1, 4}) {
                const std::string what = std::string(fromSink ? "the sink" : "the source") + ", " +
                                         name(format) + " on " + std::to_string(threads);
                int pieces = 0;
                const auto source = [&](int first, int count, std::span<ColorValue> out) {
                    // Fails at the band around the middle row, not at the first one, so that
                    // encoding is already under way when the exception is thrown.
                    if (!fromSink && first + count >= Height / 2 && first <= Height / 2) {
                        throw std::runtime_error("no rows here");
                    }
                    rowsOf(raster)(first, count, out);
                };
                const auto sink = [&](std::span<const std::uint8_t>) {
                    // Two pieces are the headers and the first band, so the call for the second
                    // band throws. It does so before the count is raised, which leaves `pieces` at
                    // 2.
                    if (fromSink && pieces == 2) {
                        throw std::runtime_error("no rows here");
                    }
                    return ++pieces > 0;
                };
                try {
                    writeImage({Width, Height, format}, source, sink, threads);
                    // Reached only when writeImage returns normally, so an exception swallowed on
                    // a worker thread is a failure and does not pass unnoticed.
                    ADD_FAILURE() << what << ": nothing thrown";
                } catch (const std::runtime_error& error) {
                    EXPECT_STREQ(error.what(), "no rows here") << what;
                }
                EXPECT_LE(pieces, 2) << what << ": no band after the failed one reaches the sink";
            }
        }
    }
}

// The BMP limit is on the whole file, which must have a size that fits in 32 bits. One column of
// 1073741810 rows takes 4 * 1073741810 + 54 = 4294967294 bytes, just under 2^32 = 4294967296, and
// one row more gives 4294967298. PNG is limited by its sides instead, so 65535x65535 is accepted
// there and refused as BMP.
TEST(ImageWriterTest, SizeProblemsNameTheFormatsLimits) {
    struct Case {
        ImageFile file;
        std::optional<std::string> problem;
    };
    const std::string png = "A PNG image is at most 65535 pixels each way.";
    const std::string none = "An image needs at least one pixel each way.";
    // 16384 columns take 49152 bytes a row: 87381 rows fit within 4 GiB with the headers.
    for (const Case& c : {
             Case{{1, 1, Format::Bmp}, std::nullopt},
             // Four bytes a row: the last size whose file, headers and all, fits, and the next.
             Case{{1, 1'073'741'810, Format::Bmp}, std::nullopt},
             Case{{1, 1'073'741'811, Format::Bmp},
                  "A BMP file holds at most 4 GiB, too little for a 1x1073741811 image."},
             Case{{16384, 87381, Format::Bmp}, std::nullopt},
             Case{{16384, 87382, Format::Bmp},
                  "A BMP file holds at most 4 GiB, too little for a 16384x87382 image."},
             Case{{65535, 65535, Format::Bmp},
                  "A BMP file holds at most 4 GiB, too little for a 65535x65535 image."},
             Case{{0, 5, Format::Bmp}, none},
             Case{{5, -1, Format::Png}, none},
             Case{{65535, 65535, Format::Png, Compression::Small}, std::nullopt},
             Case{{65536, 1, Format::Png}, png},
             Case{{1, 65536, Format::Png}, png},
         }) {
        EXPECT_EQ(sizeProblem(c.file), c.problem)
            << name(c.file.format) << " " << c.file.width << "x" << c.file.height;
    }
    // Neither a source nor a sink is given, so the size has to be refused before either would be
    // needed.
    EXPECT_THROW(writeImage({65536, 1, Format::Png}, {}, {}, 1), std::invalid_argument);
}

// A write that fails part way, on several threads, gives the device's reason, and the encoder
// hands nothing on after the refused piece.
TEST(ImageWriterTest, AFullDeviceStopsAManyBandBmpWithItsReason) {
    test::TemporaryFolder folder("tesvel-formats");
    // Declared after the folder it is mounted on, so it is destroyed first, while the folder still
    // exists.
    const test::TinyDisk disk(folder.path().string(), 256);
    if (!disk.mounted()) {
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    const Raster raster = patterned(Width, Height);
    bool refused = false;
    int afterRefusal = 0;
    // Starts as true so that the check below also fails if the callback never runs.
    bool finished = true;
    const fileio::WriteResult result = fileio::writeFile(
        folder.path() / "full.bmp",
        [&](const fileio::PieceWriter& write) {
            finished = writeImage(
                {Width, Height, Format::Bmp}, rowsOf(raster),
                [&](std::span<const std::uint8_t> piece) {
                    // Counted before `refused` is updated, so the refused piece itself is not
                    // included, only pieces that come after it.
                    afterRefusal += refused ? 1 : 0;
                    refused = !write(piece);
                    return !refused;
                },
                4);
            return finished;
        },
        fileio::FifoWithoutReader::Refuse);
    EXPECT_FALSE(finished);
    EXPECT_EQ(afterRefusal, 0);
    // The error must be that of the failed write, carried out through the encoder's plain false
    // and not replaced by a later one.
    EXPECT_EQ(result.error, ENOSPC);
    EXPECT_EQ(result.reason(), "No space left on device");
}

}  // namespace
}  // namespace tesvel::formats
