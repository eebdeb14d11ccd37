/*
 * Tests tiles: images whose right and bottom edges continue into their own left and top edges. A W
 * x H tile is the top-left part of an image one pixel larger each way, and it repeats without a
 * seam when that image's last row and column equal its first. ReferenceImage, an independent
 * rendering, is first checked against depthFirst() and then used to judge tileEdgesMeet().
 * TileSource is compared with a cropped depthFirst() image in several band orders and on several
 * threads, followed by its limits, messages, stop requests and progress.
 */
#include "generation/Tile.h"

#include "generation/Presets.h"
#include "generation/Subdivide.h"
#include "tests/generation/SeedSets.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <initializer_list>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tesvel {
namespace {

// The subdivision written again straight from its description, sharing no code with the
// library, so that the seam property is checked against something other than what it guards.
class ReferenceImage {
public:
    // The order of planting matters on short sides, where points share a pixel and the last one
    // put there stays. In a 2x2 image right / 2 and bottom / 2 are 0, so UL, CC, UC and CL all go
    // to (0, 0) and CL remains. Pixels start at zero, which is black and means not yet filled.
    ReferenceImage(int width, int height, const SeedColors& s)
        : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height)) {
        const int right = width - 1;
        const int bottom = height - 1;
        put(0, 0, split(s.UL));
        put(0, bottom, split(s.DL));
        put(right, bottom, split(s.DR));
        put(right, 0, split(s.UR));
        put(right / 2, bottom / 2, split(s.CC));
        put(right / 2, 0, split(s.UC));
        put(right / 2, bottom, split(s.DC));
        put(0, bottom / 2, split(s.CL));
        put(right, bottom / 2, split(s.CR));
        step(0, 0, right, bottom);
    }

    ColorValue pixel(int x, int y) const {
        const Channels& c = pixels_[index(x, y)];
        return rgb(c[0], c[1], c[2]);
    }

    // Equal only if all pixels and both sides agree.
    bool operator==(const Raster& raster) const {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                if (raster.pixel(x, y) != pixel(x, y)) {
                    return false;
                }
            }
        }
        return raster.width() == width_ && raster.height() == height_;
    }

    // Whether black was ever planted or written on the top row or the left column.
    bool blackOnTopOrLeft() const { return blackOnTopOrLeft_; }

    // This is the seam property for a tile one pixel smaller each way: the extra row and column
    // are where the next copy of the tile begins, so they have to repeat row 0 and column 0.
    bool lastRowIsFirstAndLastColumnFirst() const {
        for (int x = 0; x < width_; ++x) {
            if (pixel(x, 0) != pixel(x, height_ - 1)) {
                return false;
            }
        }
        for (int y = 0; y < height_; ++y) {
            if (pixel(0, y) != pixel(width_ - 1, y)) {
                return false;
            }
        }
        return true;
    }

private:
    using Channels = std::array<int, 3>;  // red, green, blue

    // Red is in the lowest byte, green in the next and blue in the third, so 0x030201 becomes 1,
    // 2, 3. Bits above these are dropped.
    static Channels split(ColorValue c) {
        return {static_cast<int>(c & 0xFF), static_cast<int>(c >> 8 & 0xFF),
                static_cast<int>(c >> 16 & 0xFF)};
    }

    std::size_t index(int x, int y) const { return static_cast<std::size_t>(y * width_ + x); }
    Channels& at(int x, int y) { return pixels_[index(x, y)]; }

    // All writes go through here, seeds and means alike, so that the flag sees each of them. It
    // stays set even if the black pixel is overwritten later.
    void put(int x, int y, Channels c) {
        at(x, y) = c;
        blackOnTopOrLeft_ = blackOnTopOrLeft_ || ((x == 0 || y == 0) && c == Channels{0, 0, 0});
    }

    // Leaves any pixel that is not black alone, which protects planted seeds and the edge pixels
    // an earlier neighbour has filled. A mean can be black itself, and then the pixel counts as
    // unfilled and may be written again by a later call.
    void fillIfBlack(int x, int y, std::initializer_list<Channels> from) {
        if (at(x, y) != Channels{0, 0, 0}) {
            return;
        }
        Channels mean{};
        for (int c = 0; c < 3; ++c) {
            int sum = 0;
            for (const Channels& f : from) {
                sum += f[static_cast<std::size_t>(c)];
            }
            // Whole-number division rounds down in each channel: 1 and 2 give 1, while 1 and 0
            // give 0. This rounding is how colours that are not black can average to black.
            mean[static_cast<std::size_t>(c)] = sum / static_cast<int>(from.size());
        }
        put(x, y, mean);
    }

    void step(int x1, int y1, int x2, int y2) {
        // Ends when neither side has a pixel between its corners. With just one side that short
        // the step goes on, and a span of 1 puts the middle on the first corner: x1 = 0 and x2 = 1
        // give mx = 0. A black corner can then be filled as if it were a middle.
        if (x2 - x1 < 2 && y2 - y1 < 2) {
            return;
        }
        const int mx = (x1 + x2) / 2;
        const int my = (y1 + y2) / 2;
        fillIfBlack(mx, y1, {at(x1, y1), at(x2, y1)});
        fillIfBlack(x2, my, {at(x2, y1), at(x2, y2)});
        fillIfBlack(mx, y2, {at(x1, y2), at(x2, y2)});
        fillIfBlack(x1, my, {at(x1, y1), at(x1, y2)});
        // Comes after the four edges. On a span of 1 the centre lies on an edge, so what the edge
        // received decides whether it is filled here.
        fillIfBlack(mx, my, {at(x1, y1), at(x2, y1), at(x2, y2), at(x1, y2)});
        // Depth first and clockwise from the top left. The quadrants share their border pixels, so
        // a later one finds what an earlier one wrote, and with black about, another order could
        // give another image.
        step(x1, y1, mx, my);
        step(mx, y1, x2, my);
        step(mx, my, x2, y2);
        step(x1, my, mx, y2);
    }

    int width_;
    int height_;
    std::vector<Channels> pixels_;
    bool blackOnTopOrLeft_ = false;
};

// Bright colours have every channel at least 1, so no mean of them is black; dark ones have
// channels of 0 to 2 and are never black themselves, but their means can be.
ColorValue brightColor(std::mt19937& engine) {
    std::uniform_int_distribution<int> level(1, 255);
    return rgb(level(engine), level(engine), level(engine));
}

// Draws again until a channel is above 0. One draw in 27 is black on average, so the loop is
// short.
ColorValue darkColor(std::mt19937& engine) {
    std::uniform_int_distribution<int> level(0, 2);
    ColorValue c = Black;
    while (c == Black) {
        c = rgb(level(engine), level(engine), level(engine));
    }
    return c;
}

// Ties ReferenceImage to the library: the seam tests below are worth something only if it makes
// the same image as depthFirst(). Of the seeds, about a quarter are black, a quarter dark and half
// bright.
TEST(ReferenceImageTest, IsWhatGenerateMakesForRandomSeedsWithAndWithoutBlack) {
    std::mt19937 engine(16);
    std::uniform_int_distribution<int> side(1, 70);
    std::uniform_int_distribution<int> pick(0, 3);
    for (int i = 0; i < 1500; ++i) {
        const auto one = [&] {
            switch (pick(engine)) {
                case 0:
                    return Black;
                case 1:
                    return darkColor(engine);
                default:
                    return brightColor(engine);
            }
        };
        const SeedColors seeds{one(), one(), one(), one(), one(), one(), one(), one(), one()};
        // The first 100 rounds take each size from 1x1 to 10x10 once, where seeds overwrite each
        // other; i = 37 gives 8x4.
        const int width = i < 100 ? 1 + i % 10 : side(engine);
        const int height = i < 100 ? 1 + i / 10 : side(engine);
        ASSERT_TRUE(ReferenceImage(width, height, seeds) == depthFirst(seeds, width, height))
            << width << "x" << height << " #" << i;
    }
}

TEST(TileSeedsTest, RepeatAndKeepTheFourColoursWhereTheyBelong) {
    // The arguments are, in order, the corners, the top and bottom centres, the left and right
    // centres, and the centre. Four different colours make any mix-up visible.
    const SeedColors s = tileSeeds(rgb(1, 2, 3), rgb(4, 5, 6), rgb(7, 8, 9), rgb(10, 11, 12));
    EXPECT_TRUE(seedsRepeat(s));
    EXPECT_EQ(s, (SeedColors{.UL = rgb(1, 2, 3),
                             .UC = rgb(4, 5, 6),
                             .UR = rgb(1, 2, 3),
                             .CL = rgb(7, 8, 9),
                             .CC = rgb(10, 11, 12),
                             .CR = rgb(7, 8, 9),
                             .DL = rgb(1, 2, 3),
                             .DC = rgb(4, 5, 6),
                             .DR = rgb(1, 2, 3)}));
}

TEST(TileSeedsTest, RandomWPRepeatsAndRandom4AndRandom9DoNot) {
    // One engine serves all three calls, so each gets different draws. The engine seeds are fixed,
    // so the result is the same on each run.
    for (RandomEngine::result_type seed = 0; seed < 50; ++seed) {
        RandomEngine engine(seed);
        EXPECT_TRUE(seedsRepeat(RandomWP(engine)));
        EXPECT_FALSE(seedsRepeat(Random4(engine)));
        EXPECT_FALSE(seedsRepeat(Random9(engine)));
    }
}

constexpr ColorValue A = rgb(10, 20, 30);
constexpr ColorValue B = rgb(40, 50, 60);
constexpr ColorValue C = rgb(70, 80, 90);
constexpr ColorValue D = rgb(100, 110, 120);
constexpr ColorValue E = rgb(1, 1, 1);
const SeedColors Bright = tileSeeds(A, B, C, D);

constexpr const char* Corners = "the four corners must be one colour";
constexpr const char* Centres = "the bottom centre must be the top centre";
constexpr const char* Sides = "the right centre must be the left centre";

// `problem` is the exact message expected, or nullopt for seeds that repeat.
struct RepeatCase {
    const char* what;
    SeedColors seeds;
    std::optional<std::string> problem;
};

void PrintTo(const RepeatCase& c, std::ostream* out) { *out << c.what; }

class RepeatProblemTest : public testing::TestWithParam<RepeatCase> {};

// Also holds the two functions together: seedsRepeat() has to be true exactly where
// repeatProblem() has nothing to say.
TEST_P(RepeatProblemTest, NamesOnlyTheColoursThatDoNotMatch) {
    const RepeatCase& c = GetParam();
    EXPECT_EQ(repeatProblem(c.seeds), c.problem);
    EXPECT_EQ(seedsRepeat(c.seeds), !c.problem);
}

// The nine colours read row by row: UL, UC, UR, CL, CC, CR, DL, DC, DR. One part gives its message
// alone, two are joined by "and", and three by a comma and "and". A wrong upper left gives the
// same message as any other corner, since the four are compared as a group.
INSTANTIATE_TEST_SUITE_P(
    Seeds, RepeatProblemTest,
    testing::Values(
        RepeatCase{"repeating", tileSeeds(A, B, C, D), std::nullopt},
        RepeatCase{"repeating black", SeedColors{}, std::nullopt},
        RepeatCase{"upper right", {A, B, E, C, D, C, A, B, A}, Corners},
        RepeatCase{"lower left", {A, B, A, C, D, C, E, B, A}, Corners},
        RepeatCase{"lower right", {A, B, A, C, D, C, A, B, E}, Corners},
        RepeatCase{"upper left alone", {E, B, A, C, D, C, A, B, A}, Corners},
        RepeatCase{"bottom centre", {A, B, A, C, D, C, A, E, A}, Centres},
        RepeatCase{"right centre", {A, B, A, C, D, E, A, B, A}, Sides},
        RepeatCase{"corners and bottom centre",
                   {A, B, A, C, D, C, E, E, A},
                   std::string(Corners) + " and " + Centres},
        RepeatCase{"corners and right centre",
                   {A, B, E, C, D, E, A, B, A},
                   std::string(Corners) + " and " + Sides},
        RepeatCase{
            "both centres", {A, B, A, C, D, E, A, E, A}, std::string(Centres) + " and " + Sides},
        RepeatCase{"all three",
                   {A, B, C, D, E, A, B, C, D},
                   std::string(Corners) + ", " + Centres + " and " + Sides},
        RepeatCase{"the window's starting swatches", {.UL = White, .DR = White}, Corners}));

// Checks the promise in one direction: where tileEdgesMeet() says yes, the reference has to show a
// matching seam. A no with a matching seam is allowed here. For bright seeds the answer must be
// yes.
TEST(TileEdgesMeetTest, SeamHoldsWhereverPromisedAndForAllBrightSeeds) {
    std::mt19937 engine(2026);
    std::uniform_int_distribution<int> side(2, 90);
    int darkMisses = 0;
    for (int i = 0; i < 3000; ++i) {
        const bool bright = i % 2 == 0;
        const auto one = [&] { return bright ? brightColor(engine) : darkColor(engine); };
        const SeedColors seeds = tileSeeds(one(), one(), one(), one());
        // The first 200 rounds go twice through the sizes from 2x2 to 11x11, with i = 57 giving
        // 9x7.
        const int width = i < 200 ? 2 + i % 10 : side(engine);
        const int height = i < 200 ? 2 + i / 10 % 10 : side(engine);
        const bool meet = tileEdgesMeet(seeds, width, height);
        // Rendered one pixel larger each way than the tile, because the seam is judged on the
        // added row and column.
        const bool seam =
            ReferenceImage(width + 1, height + 1, seeds).lastRowIsFirstAndLastColumnFirst();
        if (bright) {
            ASSERT_TRUE(meet) << width << "x" << height << " #" << i;
        }
        if (meet) {
            ASSERT_TRUE(seam) << width << "x" << height << " #" << i;
        }
        // Only dark seeds can add to this, as a bright miss has already failed above.
        darkMisses += seam ? 0 : 1;
    }
    EXPECT_GT(darkMisses, 0) << "dark seeds whose means are black do miss, so the check matters";
}

// The check follows the subdivision along the edges exactly: it fails just where black is planted
// or written there at some point.
TEST(TileEdgesMeetTest, FailsExactlyWhereBlackComesUpOnAnEdge) {
    // Each of the four colours is black once in ten draws and dark otherwise, so black reaches an
    // edge both as a seed and as a mean.
    std::mt19937 engine(16);
    std::uniform_int_distribution<int> side(2, 90);
    std::uniform_int_distribution<int> pick(0, 9);
    std::array<int, 2> outcomes{};
    for (int i = 0; i < 2000; ++i) {
        const auto one = [&] { return pick(engine) == 0 ? Black : darkColor(engine); };
        const SeedColors seeds = tileSeeds(one(), one(), one(), one());
        const int width = side(engine);
        const int height = side(engine);
        const bool meet = tileEdgesMeet(seeds, width, height);
        // Compares in both directions, unlike the test above. The top row and left column are
        // enough, since the seeds on the opposite edges are the same.
        ASSERT_EQ(meet, !ReferenceImage(width + 1, height + 1, seeds).blackOnTopOrLeft())
            << width << "x" << height << " #" << i;
        ++outcomes[meet ? 1 : 0];
    }
    // Index 0 counts refusals and index 1 promises. Both must be frequent, or the equality would
    // have been tried on one answer only.
    EXPECT_GT(outcomes[0], 200);
    EXPECT_GT(outcomes[1], 200);
}

TEST(TileEdgesMeetTest, GoesUpToTheLargestTile) {
    EXPECT_TRUE(tileEdgesMeet(Bright, TileSource::MaxSide, TileSource::MaxSide));
    EXPECT_FALSE(tileEdgesMeet(Bright, TileSource::MaxSide + 1, 2));
    // INT_MAX leaves no room in an int for the extra row, so the sum height + 1 would overflow if
    // it were formed before the limit is applied.
    EXPECT_FALSE(tileEdgesMeet(Bright, 2, INT_MAX));
}

// Keeps the answer and the facts apart: `meet` is what tileEdgesMeet() should say, `seam` is what
// the reference image shows. They may differ one way, with a seam that matches although it was not
// promised.
struct EdgesCase {
    const char* what;
    SeedColors seeds;
    int width;
    int height;
    bool meet;
    bool seam;  // what the render really does
};

void PrintTo(const EdgesCase& c, std::ostream* out) { *out << c.what; }

class TileEdgesMeetCaseTest : public testing::TestWithParam<EdgesCase> {};

TEST_P(TileEdgesMeetCaseTest, SaysWhetherTheEdgesAreSureToMeet) {
    const EdgesCase& c = GetParam();
    EXPECT_EQ(tileEdgesMeet(c.seeds, c.width, c.height), c.meet);
    EXPECT_EQ(ReferenceImage(c.width + 1, c.height + 1, c.seeds).lastRowIsFirstAndLastColumnFirst(),
              c.seam);
}

constexpr ColorValue Red1 = rgb(1, 0, 0);
constexpr ColorValue Red2 = rgb(2, 0, 0);
constexpr ColorValue Green1 = rgb(0, 1, 0);
constexpr ColorValue Blue1 = rgb(0, 0, 1);

// In the 1x5 case the image is 2x6, so the top centre lands on (0, 0) over the corner: the first
// column starts with B and the last with A. In the 2x6 case the left edge has red 1 at row 0 and
// green 1 at row 3, and their mean at row 1 is (1 + 0) / 2 = 0 in both channels.
INSTANTIATE_TEST_SUITE_P(
    Seeds, TileEdgesMeetCaseTest,
    testing::Values(
        EdgesCase{"bright, 2x2", tileSeeds(A, B, C, D), 2, 2, true, true},
        EdgesCase{"bright, 1x5", tileSeeds(A, B, C, D), 1, 5, false, false},
        EdgesCase{"bright, 5x1", tileSeeds(A, B, C, D), 5, 1, false, false},
        EdgesCase{"a black centre, off the edges", tileSeeds(A, B, C, Black), 31, 17, true, true},
        EdgesCase{"black corners", tileSeeds(Black, B, C, D), 40, 40, false, false},
        EdgesCase{"a black top centre", tileSeeds(A, Black, C, D), 40, 40, false, true},
        EdgesCase{"a black left centre", tileSeeds(A, B, Black, D), 40, 40, false, true},
        EdgesCase{"all black", SeedColors{}, 8, 8, false, true},
        EdgesCase{"red and green that average to black on the left edge",
                  tileSeeds(Red1, Red2, Green1, Blue1), 2, 6, false, false},
        EdgesCase{"not repeating", {A, B, C, D, E, A, B, C, D}, 40, 40, false, false}));

// The top-left width x height of generate() on a raster one pixel wider and higher.
std::vector<ColorValue> cropped(const SeedColors& seeds, int width, int height) {
    // The extra column and row take part in the subdivision and are then dropped. An image
    // rendered at the tile's own size would place its seeds and middles elsewhere.
    const Raster image = depthFirst(seeds, width + 1, height + 1);
    std::vector<ColorValue> tile;
    for (int y = 0; y < height; ++y) {
        const auto row = image.row(y).first(static_cast<std::size_t>(width));
        tile.insert(tile.end(), row.begin(), row.end());
    }
    return tile;
}

// Bands of `band` rows, read in the order given, each into its place.
std::vector<ColorValue> readBands(const TileSource& tile, int band, bool bottomFirst) {
    const auto width = static_cast<std::size_t>(tile.width());
    // Starts out white, so a pixel that no band writes shows up wherever the expected colour is a
    // different one.
    std::vector<ColorValue> pixels(width * static_cast<std::size_t>(tile.height()), White);
    // Rounds up so that a short last band is counted: 41 rows in bands of 7 give 47 / 7 = 6 bands,
    // the last one starting at row 35 with 6 rows.
    const int bands = (tile.height() + band - 1) / band;
    for (int i = 0; i < bands; ++i) {
        const int first = (bottomFirst ? bands - 1 - i : i) * band;
        const int count = std::min(band, tile.height() - first);
        tile.rows(first, count,
                  std::span(pixels).subspan(static_cast<std::size_t>(first) * width,
                                            static_cast<std::size_t>(count) * width));
    }
    return pixels;
}

// Bands of `band` rows, every `threads`-th one on each of `threads` threads at once.
std::vector<ColorValue> readBandsAtOnce(const TileSource& tile, int band, int threads) {
    const auto width = static_cast<std::size_t>(tile.width());
    std::vector<ColorValue> pixels(width * static_cast<std::size_t>(tile.height()), White);
    std::vector<std::jthread> readers;
    for (int t = 0; t < threads; ++t) {
        // `t` is copied because the loop goes on changing it while the thread runs; the rest
        // outlives the threads and is taken by reference. With bands of 5 on 4 threads, thread 1
        // reads from rows 5, 25, 45 and so on, so no two threads write the same pixels.
        readers.emplace_back([&, t] {
            for (int first = t * band; first < tile.height(); first += threads * band) {
                const int count = std::min(band, tile.height() - first);
                tile.rows(first, count,
                          std::span(pixels).subspan(static_cast<std::size_t>(first) * width,
                                                    static_cast<std::size_t>(count) * width));
            }
        });
    }
    // Destroying the jthreads joins them. Without this the return value would be made before the
    // readers are joined, possibly from pixels still being written.
    readers.clear();
    return pixels;
}

struct CropCase {
    const char* what;
    SeedColors seeds;
    int width;
    int height;
};

void PrintTo(const CropCase& c, std::ostream* out) {
    *out << c.what << ", " << c.width << "x" << c.height;
}

class TileSourceCropTest : public testing::TestWithParam<CropCase> {};

// One source is read many times over, top down, bottom up and from four threads at once, and must
// give the same pixels each time. So rows() may not depend on what was read before.
TEST_P(TileSourceCropTest, RowsAreTheTopLeftOfTheImageOnePixelLargerInAnyBands) {
    const CropCase& c = GetParam();
    const TileSource tile(c.width, c.height, c.seeds, 3);
    ASSERT_EQ(tile.width(), c.width);
    ASSERT_EQ(tile.height(), c.height);
    const std::vector<ColorValue> expected = cropped(c.seeds, c.width, c.height);
    for (const int band : {1, 7, c.height}) {
        EXPECT_EQ(readBands(tile, band, false), expected) << "bands of " << band;
        EXPECT_EQ(readBands(tile, band, true), expected) << "bands of " << band << ", bottom first";
    }
    EXPECT_EQ(readBandsAtOnce(tile, 5, 4), expected) << "bands of 5 on 4 threads at once";
}

const SeedColors DarkMeans = tileSeeds(Red1, Red2, Green1, Blue1);
const SeedColors BlackCorners = tileSeeds(Black, B, C, D);
const SeedColors BlackCentre = tileSeeds(A, B, C, Black);  // filled at the first step
// A tile can be made from seeds that do not repeat. Its rows are still the crop of the larger
// image; only the seam is not promised.
const SeedColors NotRepeating{A, B, C, D, E, A, B, C, D};

INSTANTIATE_TEST_SUITE_P(
    Sizes, TileSourceCropTest,
    testing::Values(CropCase{"bright", Bright, 1, 1}, CropCase{"bright", Bright, 1, 9},
                    CropCase{"bright", Bright, 9, 1}, CropCase{"bright", Bright, 2, 2},
                    CropCase{"bright", Bright, 63, 64}, CropCase{"bright", Bright, 200, 100},
                    CropCase{"bright", Bright, 1025, 300},
                    CropCase{"not repeating", NotRepeating, 100, 51},
                    CropCase{"dark, with black means", DarkMeans, 64, 40},
                    CropCase{"a black centre", BlackCentre, 99, 33},
                    CropCase{"black corners", BlackCorners, 1, 2},
                    CropCase{"black corners", BlackCorners, 80, 41},
                    CropCase{
                        "the window's starting swatches", {.UL = White, .DR = White}, 257, 129}));

TEST(TileSourceTest, RefusesSidesOutsideItsLimits) {
    for (const auto& [width, height] : {std::pair{0, 5},
                                        {5, 0},
                                        {-1, 5},
                                        {5, -3},
                                        {TileSource::MaxSide + 1, 5},
                                        {5, TileSource::MaxSide + 1},
                                        {INT_MAX, 1},
                                        {1, INT_MAX}}) {
        try {
            const TileSource tile(width, height, Bright, 1);
            ADD_FAILURE() << width << "x" << height << " taken";
        } catch (const std::invalid_argument& e) {
            // The message has to give both sides as they were passed, including negative ones and
            // INT_MAX.
            EXPECT_STREQ(e.what(), ("a tile is 1x1 to 65534x65534, not " + std::to_string(width) +
                                    "x" + std::to_string(height))
                                       .c_str());
        }
    }
}

TEST(TileSourceTest, TakesTheLargestSideItNames) {
    // The largest width with the smallest height: the image behind it is 65535x2, so bottom / 2 is
    // 0 and the centres of the sides fall on the row that is read.
    const TileSource wide(TileSource::MaxSide, 1, Bright, 2);
    std::vector<ColorValue> row(TileSource::MaxSide);
    wide.rows(0, 1, row);
    // The image is two high, so the left and right centres and the top centre are planted on
    // its top row.
    EXPECT_EQ(row.front(), C);
    EXPECT_EQ(row[TileSource::MaxSide / 2], B) << "the top centre of the image one wider";
}

// One past the limit is within the image's own limit if the limit is set too low, and past it,
// with the image's message, if set too high.
TEST(TileSourceTest, NamesItsOwnLimitWhereBlackNeedsTheWholeImage) {
    // The inner handler checks the wording and rethrows, so that EXPECT_THROW still sees the type
    // and also fails when nothing is thrown. The image here is 16384x16385, just over the limit.
    // The sizes suggested are those of the image less one each way: 16383x16383 and 65534x4095.
    EXPECT_THROW(
        {
            try {
                const TileSource tile(16383, 16384, BlackCorners, 1);
            } catch (const ImageSource::NeedsRaster& e) {
                EXPECT_NE(std::string(e.what()).find("in this tile"), std::string::npos)
                    << e.what();
                EXPECT_NE(std::string(e.what()).find("such as 16383x16383 or 65534x4095"),
                          std::string::npos)
                    << e.what();
                throw;
            }
        },
        ImageSource::NeedsRaster);
}

// The image one pixel larger each way is what is held, and counted.
TEST(TileSourceTest, MayHoldARasterOnlyUpToItsOwnLimit) {
    // A tile of 16383x16383 needs an image of 16384x16384, which is exactly the limit, and
    // 65534x4095 needs 65535x4096, which is 4096 pixels below it. Each size is also tried with its
    // sides swapped.
    for (const auto& [width, height] :
         {std::pair{1, 2}, std::pair{16383, 16383}, std::pair{65534, 4095},
          std::pair{TileSource::MaxSide, 2}}) {
        EXPECT_TRUE(TileSource::mayHoldRaster(width, height, BlackCorners))
            << width << "x" << height;
        EXPECT_TRUE(TileSource::mayHoldRaster(height, width, BlackCorners))
            << height << "x" << width;
    }
    // One more row takes the image to 16384x16385, and 4096x65534 needs 4097x65535, or 268496895
    // pixels. The bright tile is small enough, but no black can appear in it, so no raster is
    // needed.
    EXPECT_FALSE(TileSource::mayHoldRaster(16383, 16384, BlackCorners));
    EXPECT_FALSE(TileSource::mayHoldRaster(4096, 65534, BlackCorners));
    EXPECT_FALSE(TileSource::mayHoldRaster(100, 100, Bright));
}

TEST(TileSourceTest, RefusesRowsOutsideTheTileAndTooSmallAnOut) {
    const TileSource tile(10, 6, Bright, 1);
    // Room for 70 pixels, more than the 60 of the tile, so that 7 rows are refused for lying
    // outside the tile and not for want of space.
    std::vector<ColorValue> out(70);
    for (const auto& [first, count] :
         {std::pair{-1, 1}, {0, -1}, {6, 1}, {5, 2}, {0, 7}, {INT_MAX, 1}}) {
        EXPECT_THROW(tile.rows(first, count, out), std::invalid_argument) << first << " " << count;
    }
    // Two rows of 10 pixels need 20, one more than the span has.
    EXPECT_THROW(tile.rows(0, 2, std::span(out).first(19)), std::invalid_argument);
    EXPECT_NO_THROW(tile.rows(0, 6, std::span(out).first(60)));
    // An empty band at the very end is taken, and it needs no room to write to.
    EXPECT_NO_THROW(tile.rows(6, 0, {}));
}

TEST(TileSourceTest, StopsAndReportsItsPreparationAsTheImageDoes) {
    std::stop_source stop;
    stop.request_stop();
    // The two seed sets need preparation for different reasons, one having black among its seeds
    // and the other only in its means. Both have to notice a stop requested before they start.
    EXPECT_THROW(TileSource(500, 500, BlackCorners, 2, stop.get_token()), ImageSource::Stopped);
    EXPECT_THROW(TileSource(500, 500, DarkMeans, 2, stop.get_token()), ImageSource::Stopped);

    std::vector<double> reported;
    const TileSource tile(300, 200, DarkMeans, 2, {}, [&](double f) { reported.push_back(f); });
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), 1.0);
}

}  // namespace
}  // namespace tesvel
