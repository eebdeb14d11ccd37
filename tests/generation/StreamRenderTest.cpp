/*
 * Checks that images made in bands of rows match, byte for byte, images rendered whole. Seeds go
 * to RowStreamer directly, or to ImageSource, which either streams rows or serves them from a
 * raster it holds. The bands are put together by gathered() or bandsSideBySide() and compared with
 * depthFirst() or generateFast() on the same seeds. Whether black appears decides the route, so
 * the seed sets are chosen around that. Other tests cover refused sizes and bands, stop requests,
 * progress and stages. Engines have fixed seeds, so an added or reordered draw changes the cases
 * after it.
 */
#include "generation/ImageSource.h"
#include "generation/StreamRender.h"
#include "reference/FastRender.h"
#include "tests/generation/SeedSets.h"

#include <gtest/gtest.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <random>
#include <span>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

namespace tesvel {
namespace {

// Ways to cut an image into bands, each band [first, first + count), in the order asked for.
enum class Split { SingleRows, OddBands, Whole, Reversed, Shuffled };
// Has to equal the number of Split enumerators: `i % Splits` is cast straight to Split, so a
// smaller value leaves a way of cutting untested and a larger one makes a value with no name.
constexpr int Splits = 5;

// The bands cover rows 0 to height - 1 once each, without gaps or overlap, whatever their order.
// With height 10 and size 3 they are (0, 3), (3, 3), (6, 3) and (9, 1). SingleRows and Whole draw
// nothing from the engine, the other splits do.
std::vector<std::pair<int, int>> bandsOf(int height, Split split, std::mt19937& engine) {
    std::vector<std::pair<int, int>> bands;
    // `| 1` turns an even draw into the next odd number, so 4 gives 5 and 8 gives 9, and the sizes
    // are 1, 3, 5, 7 or 9. Odd sizes make band edges fall on even and odd rows alike.
    const int size = split == Split::SingleRows ? 1
                     : split == Split::Whole    ? height
                                             : std::uniform_int_distribution<int>(1, 9)(engine) | 1;
    for (int first = 0; first < height; first += size) {
        // The last band is cut to the rows that are left, so no band reaches past the image.
        bands.emplace_back(first, std::min(size, height - first));
    }
    if (split == Split::Reversed) {
        std::reverse(bands.begin(), bands.end());
    } else if (split == Split::Shuffled) {
        std::shuffle(bands.begin(), bands.end(), engine);
    }
    return bands;
}

// The whole image, gathered band by band.
template <typename Rows>
std::vector<ColorValue> gathered(int width, const std::vector<std::pair<int, int>>& bands,
                                 const Rows& rows) {
    // The height is the furthest end of any band, not the end of the last one, because the bands
    // may come reversed or shuffled.
    int height = 0;
    for (const auto& [first, count] : bands) {
        height = std::max(height, first + count);
    }
    std::vector<ColorValue> image(static_cast<std::size_t>(width) * height);
    for (const auto& [first, count] : bands) {
        // Each call gets just the part of the image its band covers, exactly count * width pixels,
        // so a band written to the wrong rows shows up in the comparison.
        rows(first, count,
             std::span(image).subspan(static_cast<std::size_t>(first) * width,
                                      static_cast<std::size_t>(count) * width));
    }
    return image;
}

// Copies the raster in one go from the start of row 0, which relies on its rows lying one after
// another without padding.
std::vector<ColorValue> pixelsOf(const Raster& raster) {
    const std::span<const ColorValue> first = raster.row(0);
    return {first.data(), first.data() + first.size() * raster.height()};
}

// Compares three renders of the same seeds: depthFirst() as the expected image, ImageSource, and a
// bare RowStreamer. ImageSource has to match whichever route it took. The streamer has to match
// only if its own rows came out without black.
TEST(StreamRenderTest, GivesTheDepthFirstBytesForThousandsOfSeedSetsSizesAndBands) {
    std::mt19937 engine(2027);
    std::uniform_int_distribution<int> side(1, 300);
    std::uniform_int_distribution<int> kind(0, 3);
    int streamed = 0;
    int fromRaster = 0;
    for (int i = 0; i < 1000; ++i) {
        // The first 300 rounds visit each size from 1x1 to 20x15 once, where seed points share
        // pixels and steps degenerate: i = 47 gives 8x3. Later rounds draw sides of up to 300.
        const int width = i < 300 ? 1 + i % 20 : side(engine);
        const int height = i < 300 ? 1 + i / 20 : side(engine);
        const SeedColors seeds = randomSeeds(static_cast<Kind>(kind(engine)), engine);
        const std::vector<ColorValue> expected = pixelsOf(depthFirst(seeds, width, height));
        const ImageSource source(width, height, seeds, 1 + i % 3);
        const auto split = static_cast<Split>(i % Splits);
        ASSERT_EQ(gathered(width, bandsOf(height, split, engine),
                           [&](int first, int count, std::span<ColorValue> out) {
                               source.rows(first, count, out);
                           }),
                  expected)
            << width << "x" << height << " #" << i;
        // The streamer is exact wherever its own rows hold no black, and only there does the
        // source stream.
        // From the seed rows alone kept to as many as the image has bands for.
        const auto kept = static_cast<std::size_t>(width) * sizeof(ColorValue) *
                          std::uniform_int_distribution<std::size_t>(0, height)(engine);
        // The budget is in bytes but always amounts to whole rows, from 0, which leaves the seed
        // rows alone, up to as many as the image is high.
        const RowStreamer streamer(width, height, seeds, kept);
        // Shifted by two from the split used for the source, so that one round cuts the same image
        // in two different ways: round 0 reads the source in single rows and the streamer in one
        // whole band.
        const std::vector<ColorValue> rows =
            gathered(width, bandsOf(height, static_cast<Split>((i + 2) % Splits), engine),
                     [&](int first, int count, std::span<ColorValue> out) {
                         streamer.renderRows(first, count, out);
                     });
        const bool black = std::find(rows.begin(), rows.end(), Black) != rows.end();
        // Holds in both directions: a source that streams although black appears would give wrong
        // pixels, and one that falls back to a raster without black would hold a whole image for
        // nothing.
        ASSERT_EQ(source.streams(), !black) << width << "x" << height << " #" << i;
        if (!black) {
            ASSERT_EQ(rows, expected) << width << "x" << height << " #" << i;
        }
        (source.streams() ? streamed : fromRaster) += 1;
    }
    // Guards the test itself. If a change to the random seeds sent nearly all rounds down one
    // route, the comparisons above would still pass while hardly touching the other.
    EXPECT_GT(streamed, 200);
    EXPECT_GT(fromRaster, 200);
}

// Bands made side by side, in a random order, on several threads.
std::vector<ColorValue> bandsSideBySide(const RowStreamer& streamer, int threads, int band,
                                        std::mt19937& engine) {
    // Renders an image with bands running concurrently and returns it whole. `band` must be at
    // least 1, or the loop below does not advance. The bands share no rows, so the threads write
    // to separate parts of the image and need no lock.
    std::vector<std::pair<int, int>> bands;
    for (int first = 0; first < streamer.height(); first += band) {
        bands.emplace_back(first, std::min(band, streamer.height() - first));
    }
    std::shuffle(bands.begin(), bands.end(), engine);
    std::vector<ColorValue> image(static_cast<std::size_t>(streamer.width()) * streamer.height());
    // Held as std::size_t so that first * width and count * width below are worked out in that
    // type and not in int.
    const auto width = static_cast<std::size_t>(streamer.width());
    // The arena caps how many threads take part in the parallel_for run inside execute(), so
    // `threads` is an upper bound, not a promise that all of them get a band.
    oneapi::tbb::task_arena(threads).execute([&] {
        oneapi::tbb::parallel_for(std::size_t{0}, bands.size(), [&](std::size_t i) {
            const auto [first, count] = bands[i];
            streamer.renderRows(first, count,
                                std::span(image).subspan(first * width, count * width));
        });
    });
    return image;
}

// One image size with the kind of random seeds to draw for it.
struct LargeCase {
    int width;
    int height;
    Kind kind;
};

// Compares streaming with the fast renderer at sizes where many bands are in work at once, and
// with one very thin and one very flat image. Thread count and kept rows change together, since
// neither may affect a pixel.
TEST(StreamRenderTest, LargeImagesGiveTheFastRenderersBytesOnEveryThreadCount) {
    std::mt19937 engine(11);
    // Only the first element names its type. The list's element type is deduced from it, and the
    // braces after it are converted to that type.
    for (const auto& [width, height, kind] : {LargeCase{4097, 1500, Kind::Bright},
                                              {1, 16384, Kind::Bright},
                                              {16384, 3, Kind::Bright},
                                              {2500, 1201, Kind::Bright}}) {
        const SeedColors seeds = randomSeeds(kind, engine);
        Raster expected(width, height);
        std::int32_t count = 0;
        generateFast(expected, seeds, count, 7, {});
        // Kept rows as in use, the seed rows alone, and a few.
        for (const auto& [threads, keptRows] :
             {std::pair{1, RowStreamer::KeptBytes / sizeof(ColorValue) / width},
              {3, std::size_t{0}},
              {8, std::size_t{40}}}) {
            // Kept rows are turned into bytes here: 40 rows of 2500 pixels at 4 bytes each are
            // 400000. The first setting was divided down to whole rows above, so it comes back as
            // at most KeptBytes.
            const RowStreamer streamer(width, height, seeds, keptRows * width * sizeof(ColorValue));
            EXPECT_EQ(
                bandsSideBySide(streamer, threads, machine::bandRows(width) + threads, engine),
                pixelsOf(expected))
                << width << "x" << height << " on " << threads << " keeping " << keptRows;
        }
    }
}

TEST(StreamRenderTest, ImagesWithOnlyTheCheckToPassStreamTheFastRenderersBytes) {
    // Pure red, green and blue corners: no channel is at least 1 everywhere, yet no mean is black.
    const SeedColors seeds{rgb(255, 0, 0), White, rgb(0, 255, 0), White,         White,
                           White,          White, rgb(0, 0, 255), rgb(255, 0, 0)};
    Raster expected(3001, 2047);
    std::int32_t count = 0;
    // Pins down the route the fast renderer takes for these seeds. If it could rule black out
    // beforehand, the image would no longer exercise the check that this test is about.
    ASSERT_EQ(generateFast(expected, seeds, count, 7, {}), RenderPath::RowsChecked);
    const ImageSource source(3001, 2047, seeds, 5);
    // Without this the comparison could pass on rows read from a held raster, which would say
    // nothing about streaming.
    ASSERT_TRUE(source.streams());
    std::mt19937 engine(3);
    EXPECT_EQ(gathered(3001, bandsOf(2047, Split::Shuffled, engine),
                       [&](int first, int count, std::span<ColorValue> out) {
                           source.rows(first, count, out);
                       }),
              pixelsOf(expected));
}

TEST(StreamRenderTest, AShortLastBandFindsNoBlackPastItsRows) {
    // Each thread checks its bands in a buffer of its own, kept from band to band and image to
    // image: here last used by an image where black appears (stopped once found, before its
    // raster), in one arena, so that whichever worker takes the one-row last band would find
    // that black past its row.
    const SeedColors seeds{rgb(255, 0, 0), White, rgb(0, 255, 0), White,         White,
                           White,          White, rgb(0, 0, 255), rgb(255, 0, 0)};
    const ColorValue red = rgb(1, 0, 0);
    const ColorValue blue = rgb(0, 0, 1);
    // Neighbouring seeds are red 1 and blue 1, and their mean rounds down in each channel: (1 + 0)
    // / 2 = 0. So black appears as soon as two of them are averaged.
    const SeedColors blackMeans{red, blue, red, blue, red, blue, red, blue, red};
    const int width = 64;
    // Three full bands and one row more, so the last band fills just the first row of a buffer
    // that has room for a full one.
    const int height = 3 * machine::bandRows(width) + 1;
    // Both images of a run are made inside one arena, so the workers that left black in their
    // buffers are the ones that can pick up the next image. Twenty runs give the short band many
    // chances to land on such a buffer.
    oneapi::tbb::task_arena(4).execute([&] {
        for (int run = 0; run < 20; ++run) {
            std::stop_source stop;
            // The stop is asked for when the Rendering stage is announced, which is after the
            // check has found black. That leaves the buffers holding black and spares the time for
            // the raster.
            ASSERT_THROW(ImageSource(width, height, blackMeans, 4, stop.get_token(), {},
                                     [&](ImageSource::Stage stage) {
                                         if (stage == ImageSource::Stage::Rendering) {
                                             stop.request_stop();
                                         }
                                     }),
                         ImageSource::Stopped);
            EXPECT_TRUE(ImageSource(width, height, seeds, 4).streams()) << "run " << run;
        }
    });
}

// Without black, the rectangle a step of the subdivision works on fills as a whole image of its
// own does, seeded with its nine points. So parts of an image past the raster's limit can be
// checked against generate().
struct Rectangle {
    int x1;
    int y1;
    int x2;
    int y2;
};

// The rectangle reached by taking quadrant `path[i]` (0 top left, clockwise) at each step.
Rectangle quadrantAt(int width, int height, const std::vector<int>& path) {
    // Corners are inclusive, and neighbouring quadrants share the middle row or column, as in the
    // subdivision. From 65535x65535 the start is (0, 0) to (65534, 65534), quadrant 1 is (32767,
    // 0) to (65534, 32767), and quadrant 2 of that is (49150, 16383) to (65534, 32767).
    Rectangle r{0, 0, width - 1, height - 1};
    for (const int q : path) {
        const int mx = (r.x1 + r.x2) / 2;
        const int my = (r.y1 + r.y2) / 2;
        r = q == 0   ? Rectangle{r.x1, r.y1, mx, my}
            : q == 1 ? Rectangle{mx, r.y1, r.x2, my}
            : q == 2 ? Rectangle{mx, my, r.x2, r.y2}
                     : Rectangle{r.x1, my, mx, r.y2};
    }
    return r;
}

// An image size and the quadrants to descend through. The longer the path, the smaller the
// rectangle that is compared.
struct BeyondCase {
    int width;
    int height;
    std::vector<int> path;
};

// Checks streamed pixels of very large images without rendering them whole: one small rectangle of
// the subdivision is rendered by depthFirst() from its own nine points and compared with the
// streamed rows.
TEST(StreamRenderTest, ImagesPastTheRastersLimitAgreeWithGenerateOnEachStepsRectangle) {
    std::mt19937 engine(5);
    for (const auto& [width, height, path] : {BeyondCase{65535, 65535, {1, 2, 3, 0, 1, 2, 3}},
                                              {20001, 5000, {3, 1, 2, 0, 3}},
                                              {12000, 65535, {2, 3, 1, 0, 2, 1}}}) {
        const SeedColors seeds = randomSeeds(Kind::Bright, engine);
        const ImageSource source(width, height, seeds, 4);
        // The reasoning above holds only without black, and a source that streams has none.
        ASSERT_TRUE(source.streams());
        const Rectangle r = quadrantAt(width, height, path);
        // Both ends count, hence the 1. The first path ends at rows 26111 to 26623, so 513
        // full-width rows are rendered instead of 65535.
        const int count = r.y2 - r.y1 + 1;
        std::vector<ColorValue> rows(static_cast<std::size_t>(width) * count);
        source.rows(r.y1, count, rows);
        const auto rowPixels = static_cast<std::size_t>(width);  // Clang 14 captures no bindings
        // Takes coordinates of the whole image. Columns need no shift as the rows are full width,
        // while y is counted from r.y1, the first row in the buffer.
        const auto at = [&](int x, int y) {
            return rows[static_cast<std::size_t>(y - r.y1) * rowPixels + x];
        };
        // The rounded middle moves along with the rectangle, because (x1 + x2) / 2 equals x1 + (x2
        // - x1) / 2. For 26111 and 26623 both give 26367. So these are the places where an image
        // of this size starting at 0 plants its centre seeds.
        const int mx = (r.x1 + r.x2) / 2;
        const int my = (r.y1 + r.y2) / 2;
        const SeedColors own{at(r.x1, r.y1), at(mx, r.y1), at(r.x2, r.y1),
                             at(r.x1, my),   at(mx, my),   at(r.x2, my),
                             at(r.x1, r.y2), at(mx, r.y2), at(r.x2, r.y2)};
        const Raster expected = depthFirst(own, r.x2 - r.x1 + 1, count);
        for (int y = r.y1; y <= r.y2; ++y) {
            for (int x = r.x1; x <= r.x2; ++x) {
                ASSERT_EQ(at(x, y), expected.pixel(x - r.x1, y - r.y1))
                    << width << "x" << height << " at " << x << ", " << y;
            }
        }
    }
}

// Compares the streamer with itself, since no full reference is rendered here: one band on one
// thread gives the expected image, and other band sizes, thread counts and kept rows must
// reproduce it.
TEST(StreamRenderTest, ImagesPastTheRastersLimitGiveTheSameRowsForEveryBandAndThreadCount) {
    std::mt19937 engine(6);
    for (const auto& [width, height] : {std::pair{1, 65535}, {65535, 40}, {300, 17000}}) {
        const SeedColors seeds = randomSeeds(Kind::Bright, engine);
        // One band makes every row from its parents in place; more bands make their parents
        // again, in scratch rows, where the seed rows alone are kept, or take them kept.
        const RowStreamer kept(width, height, seeds);
        // A budget of 0 bytes is the hardest setting, because a band then has to rebuild parents
        // that lie outside it.
        const RowStreamer seedRowsKept(width, height, seeds, 0);
        const std::vector<ColorValue> whole = bandsSideBySide(kept, 1, height, engine);
        for (const auto& [threads, band] :
             {std::pair{2, 1}, {5, 7}, {8, machine::bandRows(width)}}) {
            EXPECT_EQ(bandsSideBySide(seedRowsKept, threads, band, engine), whole)
                << width << "x" << height << " in bands of " << band;
        }
        EXPECT_EQ(bandsSideBySide(kept, 8, 3, engine), whole) << width << "x" << height;
    }
}

// Bounds the extra work a band can cause. Only the count from ancestorRows() is asked for and no
// pixels are rendered, so even 65535x65535 costs next to nothing.
TEST(StreamRenderTest, ABandRebuildsNoMoreThanTwoParentRowsPerDepth) {
    std::mt19937 engine(8);
    for (const auto& [width, height] : {std::pair{16384, 16384}, {65535, 65535}, {100, 1000}}) {
        const RowStreamer streamer(width, height, SeedColors{});
        // A band over the whole image contains all parents of its rows, so nothing has to be
        // rebuilt.
        EXPECT_EQ(streamer.ancestorRows(0, height), 0);
        // The bit width stands for the depth of the subdivision, which halves the height at each
        // step. A height of 1000 has 10 bits and allows 20 rows, 16384 has 15 and allows 30, 65535
        // has 16 and allows 32.
        const int limit = 2 * std::bit_width(static_cast<unsigned>(height));
        std::uniform_int_distribution<int> row(0, height - 1);
        for (int i = 0; i < 100; ++i) {
            const int first = row(engine);
            const int count = std::min(machine::bandRows(width), height - first);
            EXPECT_LE(streamer.ancestorRows(first, count), limit) << first;
        }
    }
}

TEST(StreamRenderTest, RefusesSidesPastItsLimitAndRowsOutsideTheImage) {
    for (const auto& [width, height] :
         {std::pair{0, 5}, {5, 0}, {65536, 1}, {1, 65536}, {-1, -1}}) {
        EXPECT_THROW(RowStreamer(width, height, {}), std::invalid_argument);
        EXPECT_THROW(ImageSource(width, height, {}, 1), std::invalid_argument);
    }
    const SeedColors bright{White, White, White, White, White, White, White, White, White};
    const SeedColors black{};
    // The white seeds are streamed and the black ones come from a raster, so both routes have to
    // refuse the same bands.
    for (const SeedColors& seeds : {bright, black}) {
        const ImageSource source(10, 20, seeds, 1);
        std::vector<ColorValue> out(10 * 20);
        // An empty band may start right after the last row. Row 20 is the largest start that is
        // taken in an image of 20 rows.
        EXPECT_NO_THROW(source.rows(20, 0, out));
        EXPECT_THROW(source.rows(-1, 2, out), std::invalid_argument);
        EXPECT_THROW(source.rows(19, 2, out), std::invalid_argument);
        EXPECT_THROW(source.rows(0, -1, out), std::invalid_argument);
        // Three rows of 10 pixels need 30, so a span of 29 is one pixel short.
        EXPECT_THROW(source.rows(0, 3, std::span(out).first(29)), std::invalid_argument);
    }
    struct Refused {
        int first;
        int count;
        const char* message;
    };
    // The messages name the last row, not the end of the band: 10 and 11 give 10 + 11 - 1 = 20.
    // One row or an empty band is worded in the singular, and a negative count is reported without
    // its rows.
    for (const Refused& r : {Refused{10, 11, "rows 10 to 20 are outside an image of 20 rows"},
                             Refused{-2, 3, "rows -2 to 0 are outside an image of 20 rows"},
                             Refused{20, 1, "row 20 is outside an image of 20 rows"},
                             Refused{21, 0, "row 21 is outside an image of 20 rows"},
                             Refused{0, -1, "a band of -1 rows"}}) {
        std::vector<ColorValue> out(10 * 20);
        try {
            checkBand(r.first, r.count, 10, 20, out.size());
            ADD_FAILURE() << r.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), r.message);
        }
    }
}

constexpr ColorValue Red1 = rgb(1, 0, 0);
constexpr ColorValue Green1 = rgb(0, 1, 0);
// Every seed has a green of at least 1. A mean of such values, rounded down, is at least 1 again,
// so black is ruled out from the seeds alone.
constexpr SeedColors Bright{rgb(0, 1, 0), rgb(9, 1, 0), rgb(0, 200, 0), rgb(0, 1, 9),  rgb(0, 1, 0),
                            rgb(3, 3, 0), rgb(0, 1, 1), rgb(0, 2, 0),   rgb(255, 1, 0)};
// Red, green and blue are each 0 in at least one seed, so no single channel rules black out and
// the rows themselves have to be checked.
constexpr SeedColors NoBlackMean{White,          rgb(255, 0, 0), White, rgb(0, 255, 0), White,
                                 rgb(0, 0, 255), White,          White, White};
// Red 1 and green 1 alternate, so no seed is black but the mean of two neighbours is: (1 + 0) / 2
// = 0 in both channels.
constexpr SeedColors BlackMean{Red1, Green1, Red1, Green1, Red1, Green1, Red1, Green1, Red1};
constexpr SeedColors BlackCorner{Black, White, White, White, White, White, White, White, White};

// What constructing an ImageSource should lead to. NeedsRaster is the exception thrown when black
// appears and the image is too large to be held.
enum class Outcome { Streams, FromRaster, NeedsRaster };

struct SourceCase {
    const char* what;
    SeedColors seeds;
    int width;
    int height;
    Outcome outcome;
};

// GoogleTest finds this overload by argument lookup and prints the name of a failing case instead
// of the bytes of the struct.
void PrintTo(const SourceCase& c, std::ostream* out) { *out << c.what; }

class ImageSourceTest : public testing::TestWithParam<SourceCase> {};

TEST_P(ImageSourceTest, StreamsWhereNoPixelIsBlackAndHoldsTheRasterOnlyWhereItFits) {
    const SourceCase& c = GetParam();
    if (c.outcome == Outcome::NeedsRaster) {
        EXPECT_THROW(ImageSource(c.width, c.height, c.seeds, 4), ImageSource::NeedsRaster);
        return;
    }
    const ImageSource source(c.width, c.height, c.seeds, 4);
    EXPECT_EQ(source.streams(), c.outcome == Outcome::Streams);
    // Goes one way only. A source that holds a raster must have been announced by mayHoldRaster(),
    // but one that was announced may still stream: NoBlackMean at 301x203 does both.
    EXPECT_TRUE(source.streams() || ImageSource::mayHoldRaster(c.width, c.height, c.seeds));
    EXPECT_EQ(source.width(), c.width);
    EXPECT_EQ(source.height(), c.height);
}

// The sizes sit close to the limit of 268435456 pixels: 16384x16385 is 16384 pixels over it, and
// 65535x4097 makes 268496895. The images that stream have no such limit, as 65535x65535 shows.
INSTANTIATE_TEST_SUITE_P(
    Seeds, ImageSourceTest,
    testing::Values(
        SourceCase{"green at least 1 everywhere", Bright, 301, 203, Outcome::Streams},
        SourceCase{"no channel everywhere, but no mean black", NoBlackMean, 301, 203,
                   Outcome::Streams},
        SourceCase{"a black corner", BlackCorner, 301, 203, Outcome::FromRaster},
        SourceCase{"means that come out black", BlackMean, 301, 203, Outcome::FromRaster},
        SourceCase{"a black seed point filled by the first step",
                   {White, Black, White, White, White, White, White, White, White},
                   301,
                   203,
                   Outcome::Streams},
        SourceCase{"a black corner past the raster's limit", BlackCorner, 16384, 16385,
                   Outcome::NeedsRaster},
        SourceCase{"black means past the raster's limit", BlackMean, 65535, 4097,
                   Outcome::NeedsRaster},
        SourceCase{"no black mean past the raster's limit", NoBlackMean, 65535, 3,
                   Outcome::Streams},
        SourceCase{"bright at the largest size", Bright, 65535, 65535, Outcome::Streams}));

struct HoldCase {
    const char* what;
    SeedColors seeds;
    int width;
    int height;
    bool mayHold;
};

// mayHoldRaster() is static and answers from the seeds and sides alone, before anything is
// rendered. It says yes where black cannot be ruled out, and no where the raster would not fit,
// because such an image is either streamed or refused.
TEST(ImageSourceTest, MayHoldARasterWhereAMeanCanBeBlackAndTheRasterFits) {
    const ColorValue grey = rgb(128, 128, 128);
    const SeedColors greys{grey, grey, grey, grey, grey, grey, grey, grey, grey};
    // The black centre is replaced in the first step by the mean of the four grey corners, so it
    // does not count as black in the image.
    SeedColors blackCentre = greys;
    blackCentre.CC = Black;
    SeedColors oneGreen = greys;
    oneGreen.UL = Green1;
    for (const HoldCase& c : {
             HoldCase{"grey everywhere", greys, 301, 203, false},
             HoldCase{"green at least 1 everywhere", oneGreen, 301, 203, false},
             HoldCase{"no channel everywhere", NoBlackMean, 301, 203, true},
             HoldCase{"a black corner", BlackCorner, 301, 203, true},
             HoldCase{"a black centre the first step fills", blackCentre, 301, 203, false},
             HoldCase{"a black corner another seed covers on a side of 1", BlackCorner, 1, 300,
                      false},
             HoldCase{"means that come out black", BlackMean, 16384, 16384, true},
             HoldCase{"means that come out black, thin and long", BlackMean, 65535, 3, true},
             HoldCase{"a black corner, thin and long", BlackCorner, 3, 65535, true},
             HoldCase{"means that come out black, past the raster", BlackMean, 16384, 16385, false},
             HoldCase{"a black corner, past the raster", BlackCorner, 4097, 65535, false},
         }) {
        EXPECT_EQ(ImageSource::mayHoldRaster(c.width, c.height, c.seeds), c.mayHold) << c.what;
    }
}

// Bright at the top, means that come out black at the bottom: black appears partway down.
constexpr SeedColors BlackBelow{White, White, White, White, White, White, Red1, Green1, Red1};

// Expected behaviour when the check is left to the reading of rows. A black corner has both flags
// false, since it is known from the seeds and never left to rows().
struct InRowsCase {
    const char* what;
    SeedColors seeds;
    bool checksRows;    // left to rows()
    bool blackAppears;  // in some band
};

// Walks through the order a caller follows with Check::InRows: read bands until BlackAppears is
// thrown, call makeExact(), then read again from row 0. Bands handed out before the exception may
// differ from the exact image, so all of them are read a second time.
TEST(ImageSourceTest, RowsCheckedAsTheyAreMadeFindBlackAndAreExactAfterwards) {
    constexpr int Width = 301;
    constexpr int Height = 203;
    constexpr int Band = 16;
    for (const InRowsCase& c : {InRowsCase{"checked, no black", NoBlackMean, true, false},
                                InRowsCase{"black partway down", BlackBelow, true, true},
                                InRowsCase{"black everywhere", BlackMean, true, true},
                                InRowsCase{"a black corner", BlackCorner, false, false},
                                InRowsCase{"nothing to check", Bright, false, false}}) {
        ImageSource source(Width, Height, c.seeds, 4, {}, {}, {}, ImageSource::Check::InRows);
        EXPECT_EQ(source.checksRows(), c.checksRows) << c.what;
        const std::vector<ColorValue> expected = pixelsOf(depthFirst(c.seeds, Width, Height));
        std::vector<ColorValue> rows(static_cast<std::size_t>(Width) * Height);
        const auto band = [&](int first) {
            const int count = std::min(Band, Height - first);
            source.rows(first, count,
                        std::span(rows).subspan(static_cast<std::size_t>(first) * Width,
                                                static_cast<std::size_t>(count) * Width));
        };
        bool black = false;
        // Ends at the first band with black. The last band has 11 rows, as 203 is 12 * 16 + 11.
        for (int first = 0; first < Height && !black; first += Band) {
            try {
                band(first);
            } catch (const ImageSource::BlackAppears&) {
                black = true;
                EXPECT_TRUE(c.blackAppears) << c.what;
            }
        }
        EXPECT_EQ(black, c.blackAppears) << c.what;
        source.makeExact();
        EXPECT_FALSE(source.checksRows()) << c.what;
        // BlackCorner has to be named separately: it throws no BlackAppears, yet it is served from
        // a raster and so does not stream.
        EXPECT_EQ(source.streams(), !c.blackAppears && !(c.seeds == BlackCorner)) << c.what;
        for (int first = 0; first < Height; first += Band) {
            band(first);
        }
        EXPECT_EQ(rows, expected) << c.what;

        // Where the rows cannot start again, the check comes before any of them.
        ImageSource checkedFirst(Width, Height, c.seeds, 4, {}, {}, {}, ImageSource::Check::InRows);
        checkedFirst.makeExact();
        EXPECT_EQ(checkedFirst.streams(), source.streams()) << c.what;
        std::vector<ColorValue> again(rows.size());
        for (int first = 0; first < Height; first += Band) {
            const int count = std::min(Band, Height - first);
            checkedFirst.rows(first, count,
                              std::span(again).subspan(static_cast<std::size_t>(first) * Width,
                                                       static_cast<std::size_t>(count) * Width));
        }
        EXPECT_EQ(again, expected) << c.what;
    }
    // Here no raster could take over once black was met partway, so the constructor throws even
    // though the check was asked for in the rows.
    EXPECT_THROW(ImageSource(65535, 4097, BlackMean, 2, {}, {}, {}, ImageSource::Check::InRows),
                 ImageSource::NeedsRaster)
        << "past the raster's limit the check comes first";
}

// A single black pixel is found at every place of spans that end in every way against the
// search's blocks, among pixels one step from black in one channel or white.
TEST(ImageSourceTest, ABlackPixelIsFoundWhereverItLies) {
    constexpr std::array<ColorValue, 4> Others{rgb(1, 0, 0), rgb(0, 1, 0), rgb(0, 0, 1), White};
    // The longest span, 1027 pixels from offset 1, ends exactly at the end of these 1028.
    std::vector<ColorValue> pixels(1 + 4 * 256 + 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = Others[i % Others.size()];
    }
    for (const std::size_t offset : {0, 1}) {
        // Lengths just below, at and just above multiples of 256 put the end of the span on either
        // side of a block edge. Length 0 checks that an empty span holds no black.
        for (const std::size_t length : {0, 1, 2, 7, 255, 256, 257, 511, 512, 513, 4 * 256 + 3}) {
            const std::span<ColorValue> span = std::span(pixels).subspan(offset, length);
            EXPECT_FALSE(holdsBlack(span)) << length << " pixels from " << offset;
            for (std::size_t at = 0; at < length; ++at) {
                const ColorValue was = span[at];
                span[at] = Black;
                EXPECT_TRUE(holdsBlack(span))
                    << "black at " << at << " of " << length << " pixels from " << offset;
                // Puts the old pixel back so that the next round again has exactly one black
                // pixel, and a hit can come only from the place under test.
                span[at] = was;
            }
        }
    }
}

TEST(ImageSourceTest, NeedsRasterSaysWhyInPlainWords) {
    try {
        const ImageSource source(20000, 20000, BlackCorner, 1);
        FAIL() << "no NeedsRaster";
    } catch (const ImageSource::NeedsRaster& e) {
        EXPECT_STREQ(e.what(),
                     "black appears in this image, so it must be held whole, and that is possible "
                     "only up to 268435456 pixels (1 GiB), such as 16384x16384 or 65535x4096");
    }
}

// `stops` tells whether construction should throw Stopped. The sides have defaults, so only the
// long thin case gives its own.
struct StopCase {
    const char* what;
    SeedColors seeds;
    bool stopAtOnce;  // otherwise at the first report of progress
    bool stops;
    int width = 2000;
    int height = 1500;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.what; }

class StopTest : public testing::TestWithParam<StopCase> {};

TEST_P(StopTest, StopsThePreparationWhereThereIsOne) {
    const StopCase& c = GetParam();
    std::stop_source stop;
    if (c.stopAtOnce) {
        stop.request_stop();
    }
    // The progress callback asks for the stop itself, so a case that does not stop at once is
    // stopped from within its own preparation, without timing or a second thread.
    const auto make = [&] {
        return ImageSource(c.width, c.height, c.seeds, 3, stop.get_token(),
                           [&](double) { stop.request_stop(); });
    };
    if (c.stops) {
        EXPECT_THROW(make(), ImageSource::Stopped);
    } else {
        // Even a stop requested beforehand does not matter for seeds that need no preparation: the
        // source is made and streams.
        EXPECT_TRUE(make().streams());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, StopTest,
    testing::Values(StopCase{"check pass, stopped before", NoBlackMean, true, true},
                    StopCase{"check pass, stopped during", NoBlackMean, false, true},
                    StopCase{"raster after the check, stopped during", BlackMean, false, true},
                    StopCase{"raster, stopped before", BlackCorner, true, true},
                    StopCase{"raster, stopped during", BlackCorner, false, true},
                    StopCase{"a long thin raster, stopped during", BlackCorner, false, true, 65535,
                             3},
                    StopCase{"no preparation, nothing to stop", Bright, true, false}));

// Black means, a check without black and no preparation at all each have to report rising
// fractions above 0 that end at exactly 1. Without preparation that is a single report of 1.
TEST(ImageSourceTest, ReportsRisingProgressFromOneThreadAtATimeAndEndsAtOne) {
    for (const SeedColors& seeds : {NoBlackMean, BlackMean, Bright}) {
        std::vector<double> reports;
        std::atomic<int> inside{0};
        std::atomic<bool> overlapped{false};
        const ImageSource source(600, 2000, seeds, 8, {}, [&](double fraction) {
            // fetch_add returns the count before this call, so anything but 0 means another thread
            // is still inside the callback. The vector of reports has no lock and relies on the
            // same promise.
            const bool another = inside.fetch_add(1) != 0;
            overlapped = overlapped || another;
            reports.push_back(fraction);
            std::this_thread::sleep_for(std::chrono::microseconds(100));  // room to overlap
            inside.fetch_sub(1);
        });
        EXPECT_FALSE(overlapped);
        ASSERT_FALSE(reports.empty());
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
        EXPECT_GT(reports.front(), 0);
        EXPECT_EQ(reports.back(), 1);
        EXPECT_EQ(reports.size() > 1, !(seeds == Bright)) << "a preparation reports as it goes";
    }
}

TEST(ImageSourceTest, TellsEachStageOfThePreparationBeforeItsProgress) {
    using Stage = ImageSource::Stage;
    struct Case {
        const char* what;
        SeedColors seeds;
        std::vector<Stage> stages;
    };
    for (const Case& c :
         {Case{"no preparation", Bright, {}},
          Case{"a check that finds no black", NoBlackMean, {Stage::Checking}},
          Case{"a check that finds black", BlackMean, {Stage::Checking, Stage::Rendering}},
          Case{"a black seed", BlackCorner, {Stage::Rendering}}}) {
        std::vector<Stage> stages;
        // Holds, for each stage, how many progress reports had come in when it was announced. The
        // first entry must be 0, and the total at the end must exceed the last one.
        std::vector<std::size_t> reportsBefore;
        std::size_t reports = 0;
        const ImageSource source(
            600, 2000, c.seeds, 8, {}, [&](double) { ++reports; },
            [&](Stage stage) {
                stages.push_back(stage);
                reportsBefore.push_back(reports);
            });
        EXPECT_EQ(stages, c.stages) << c.what;
        if (!stages.empty()) {
            EXPECT_EQ(reportsBefore.front(), 0U) << c.what << ": the first stage comes first";
            EXPECT_GT(reports, reportsBefore.back()) << c.what << ": the last stage reports";
        }
    }
}

}  // namespace
}  // namespace tesvel
