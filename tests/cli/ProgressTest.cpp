/*
 * Checks the progress bar from two sides: byte for byte, by driving a ProgressBar that writes to a
 * temporary file, and from outside, by running tesvel-render on a terminal and reading back what
 * it showed. The outside tests share two parsers that look for the carriage return before each
 * redraw: one keeps a stage name per line, the other gathers the percentages under each label.
 * Both parsers give nullopt where no terminal can be had, and a test that meets this on its first
 * run skips instead of failing.
 */
#include "cli/Progress.h"

#include "tests/cli/Runner.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace tesvel::cli {
namespace {

// The text is read back through the same FILE before it is closed, since a tmpfile has no name to
// open it by and is gone once closed.
std::string drawn(const std::function<void(ProgressBar&)>& draw) {
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    ProgressBar bar(file);
    draw(bar);
    const std::string text = test::contentOf(file);
    std::fclose(file);
    return text;
}

TEST(ProgressBarTest, EachStageRedrawsOnlyWhenThePercentageMovesAndEndsItsLine) {
    EXPECT_EQ(drawn([](ProgressBar& bar) {
                  bar.start("checking", 2000);
                  bar.update(1000);
                  // 1001 of 2000 is 50.05%, still 50 as a whole number, so this call must add
                  // nothing to the text.
                  bar.update(1001);
                  bar.update(2000);
                  // The stage before is already full here, so its line must end just once: one
                  // newline and no second 100%.
                  bar.start("rendering", 4);
                  // 3 of 4 fills 30 of the 40 cells; finish() then draws the full bar without an
                  // update(4).
                  bar.update(3);
                  bar.finish();
              }),
              "\rchecking  [........................................]   0%"
              "\rchecking  [####################....................]  50%"
              "\rchecking  [########################################] 100%\n"
              "\rrendering [........................................]   0%"
              "\rrendering [##############################..........]  75%"
              "\rrendering [########################################] 100%\n");
}

TEST(ProgressBarTest, AStoppedStageEndsWhereTheWorkStopped) {
    EXPECT_EQ(drawn([](ProgressBar& bar) {
                  bar.start("rendering", 10);
                  bar.update(3);
                  // Unlike finish(), stop() draws no 100%: 3 of 10 stays at 12 of the 40 cells,
                  // and only the newline is added.
                  bar.stop();
                  EXPECT_FALSE(bar.running());
              }),
              "\rrendering [........................................]   0%"
              "\rrendering [############............................]  30%\n");
}

TEST(ProgressBarTest, ALabelComesBeforeTheStage) {
    EXPECT_EQ(drawn([](ProgressBar& bar) {
                  // The label goes in front of the stage's name as given, so it brings its own
                  // colon and space. The name keeps its padding to ten columns after it.
                  bar.label("image 2 of 5: ");
                  bar.start("writing", 2);
                  bar.finish();
              }),
              "\rimage 2 of 5: writing   [........................................]   0%"
              "\rimage 2 of 5: writing   [########################################] 100%\n");
}

// A failure's line during a bar takes the bar's place, covering all of it, and the bar is drawn
// again below; once no bar runs, a line is just a line.
TEST(ProgressBarTest, ALineTakesTheBarsPlaceAndTheBarGoesOnBelowIt) {
    // The bar is 57 characters and the message 53, so four spaces must cover the bar's end. Keep
    // the message no longer than the bar: the subtraction in the expected text is unsigned and
    // would wrap.
    const std::string quarter = "images    [##########..............................]  25%";
    const std::string failed = "tesvel-render: cannot write 'w-2.bmp': Is a directory";
    EXPECT_EQ(drawn([&](ProgressBar& bar) {
                  bar.start("images", 4);
                  bar.update(1);
                  bar.above(failed);
                  bar.update(2);
                  bar.stop();
                  bar.above("after");
              }),
              "\rimages    [........................................]   0%\r" + quarter + "\r" +
                  failed + std::string(quarter.size() - failed.size(), ' ') + "\n\r" + quarter +
                  "\rimages    [####################....................]  50%\n"
                  "after\n");
}

// The stages tesvel-render names on its bars on a terminal, in order, one for each bar drawn;
// nullopt without a terminal.
std::optional<std::vector<std::string>> stagesShown(const std::vector<std::string>& arguments) {
    // Takes one stage from each line, so a stage that starts twice in a row is listed twice. A
    // name ends at its first space, which suits only bars without a label such as "image 1 of 2:
    // ".
    const test::TemporaryFolder folder("render-stages");
    const std::optional<test::ShownOnTerminal> run = test::runOnTerminal(folder.path(), arguments);
    if (!run) {
        return std::nullopt;
    }
    const std::string& shown = run->shown;
    EXPECT_EQ(run->finished.exitCode, 0) << shown;
    std::vector<std::string> stages;
    for (std::size_t line = 0; line < shown.size();) {
        // The last line may lack its newline; find() then gives npos, and min() turns that into
        // the end of the text.
        const std::size_t end = std::min(shown.find('\n', line), shown.size());
        // The last carriage return of a line starts its final redraw: "\rchecking ... 0%\rchecking
        // ... 100%\n" gives "checking" once. A line with none finds one from an earlier line, or
        // npos, and the test below drops both.
        const std::size_t at = shown.rfind('\r', end);
        if (at != std::string::npos && at >= line) {
            stages.push_back(shown.substr(at + 1, shown.find(' ', at) - at - 1));
        }
        line = end + 1;
    }
    return stages;
}

TEST(ProgressBarTest, TesvelRenderNamesTheStageItIsIn) {
    // Nine seeds fill a 3x3 grid row by row, so the corners are numbers 0, 2, 6 and 8. Here every
    // channel is lit in every seed, which rules out black without a check.
    const std::vector<std::string> bright(9, "808080");
    // No channel lit everywhere, so they are checked; no mean comes out black.
    const std::vector<std::string> checked{"ff0000", "808080", "00ff00", "808080", "808080",
                                           "808080", "0000ff", "808080", "ffffff"};
    // Means that come out black, found by the check; repeating, for a tile too.
    const std::vector<std::string> darkening{"010000", "000100", "010000", "000100", "010000",
                                             "000100", "010000", "000100", "010000"};
    // Repeating, for a tile too.
    const std::vector<std::string> blackCorners{"000000", "ffffff", "000000", "ffffff", "ffffff",
                                                "ffffff", "000000", "ffffff", "000000"};
    struct Case {
        const char* what;
        std::vector<std::string> seeds;
        bool tile;
        const char* output;
        std::vector<std::string> stages;
    };
    // Where only "rendering" shows, no separate writing stage follows; "writing" after it marks a
    // picture rendered first and written afterwards.
    const std::vector<std::string> streamed{"rendering"};
    const std::vector<std::string> checkedThenStreamed{"checking", "rendering"};
    const std::vector<std::string> checkedThenRaster{"checking", "rendering", "writing"};
    // A file beside its place is checked as it is written, and starts again where black appears.
    const std::vector<std::string> startedAgain{"rendering", "rendering", "writing"};
    const std::vector<std::string> raster{"rendering", "writing"};
    // The check's own stage shows for a device, where a started file cannot be put aside, and for
    // the dark tile. There is no tile of the "checked" seeds, because their corners differ and a
    // tile needs them equal.
    for (const Case& c :
         {Case{"bright", bright, false, "out.png", streamed},
          Case{"checked", checked, false, "out.png", streamed},
          Case{"checked, black found", darkening, false, "out.png", startedAgain},
          Case{"checked, to a device", checked, false, "/dev/null", checkedThenStreamed},
          Case{"black found, to a device", darkening, false, "/dev/null", checkedThenRaster},
          Case{"a black seed", blackCorners, false, "out.png", raster},
          Case{"a bright tile", bright, true, "out.png", streamed},
          Case{"a tile, black found", darkening, true, "out.png", checkedThenRaster},
          Case{"a tile with a black seed", blackCorners, true, "out.png", raster}}) {
        // The format is named because /dev/null has no extension to tell it by.
        std::vector<std::string> arguments{"-s", "2000x2000", "--format", "png", "-o", c.output};
        if (c.tile) {
            arguments.emplace_back("--tileable");
        }
        arguments.insert(arguments.end(), c.seeds.begin(), c.seeds.end());
        const auto stages = stagesShown(arguments);
        if (!stages) {
            GTEST_SKIP() << "no terminals here (/dev/pts)";
        }
        EXPECT_EQ(*stages, c.stages) << c.what;
    }
}

// What each of the run's bars is labelled, in order, and the percentages each showed.
using Bars = std::vector<std::pair<std::string, std::vector<int>>>;
// Consecutive bars with the same label are merged into one entry, unlike in stagesShown(), so what
// matters here is the run of percentages under each label.
std::optional<Bars> barsShown(const std::vector<std::string>& arguments) {
    const test::TemporaryFolder folder("render-bars");
    const std::optional<test::ShownOnTerminal> run = test::runOnTerminal(folder.path(), arguments);
    if (!run) {
        return std::nullopt;
    }
    const std::string& shown = run->shown;
    EXPECT_EQ(run->finished.exitCode, 0) << shown;
    Bars bars;
    for (std::size_t at = shown.find('\r'); at != std::string::npos; at = shown.find('\r', at)) {
        // Steps past the carriage return, both to start the label there and to let the loop's next
        // find() move on.
        ++at;
        const std::size_t open = shown.find(" [", at);
        const std::size_t close = shown.find("] ", at);
        if (open == std::string::npos || close == std::string::npos) {
            ADD_FAILURE() << "not a bar: " << shown.substr(at);
            break;
        }
        std::string label = shown.substr(at, open - at);
        // Removes the padding between name and bar: "writing   [" gives "writing".
        label.erase(label.find_last_not_of(' ') + 1);
        // stoi skips the spaces that right-align the number and stops at the percent sign, so "
        // 0%" gives 0.
        const int percent = std::stoi(shown.substr(close + 2));
        if (bars.empty() || bars.back().first != label) {
            bars.emplace_back(label, std::vector<int>{});
        }
        bars.back().second.push_back(percent);
    }
    return bars;
}

TEST(ProgressBarTest, ManyImagesAreCountedAndTheRowsOfEachLargeOneShown) {
    const auto small =
        barsShown({"--preset", "randomwp", "--count", "200", "-s", "200x100", "-o", "w-%03d.bmp"});
    if (!small) {
        GTEST_SKIP() << "no terminals here (/dev/pts)";
    }
    // With 200 images, every second one lands on a whole percentage, so each value from 0 to 100
    // must be drawn once and none repeated. A label for any single image would add an entry and
    // fail the comparison.
    std::vector<int> everyPercent(101);
    std::iota(everyPercent.begin(), everyPercent.end(), 0);
    EXPECT_EQ(*small, (Bars{{"images", everyPercent}})) << "one bar, counting the images";

    const auto large = barsShown({"--preset", "random9", "--seed", "2", "--count", "2", "-s",
                                  "2000x2000", "-o", "w-%d.png"});
    // A terminal was there for the run above, so having none now is a failure and not a reason to
    // skip.
    ASSERT_TRUE(large);
    std::vector<std::string> images;
    for (const auto& [label, percents] : *large) {
        const std::size_t colon = label.find(": ");
        ASSERT_NE(colon, std::string::npos) << label;
        // An image may show several stages, such as "image 1 of 2: rendering" and then "image 1 of
        // 2: writing"; the part before the colon is kept once for them all.
        if (images.empty() || images.back() != label.substr(0, colon)) {
            images.push_back(label.substr(0, colon));
        }
        EXPECT_EQ(percents.back(), 100) << label;
    }
    EXPECT_EQ(images, (std::vector<std::string>{"image 1 of 2", "image 2 of 2"}));
    // back() on an empty vector is undefined, so the test has to end here if no bar was seen.
    ASSERT_FALSE(large->empty());
    const std::string last = large->back().first;
    EXPECT_TRUE(last.ends_with(": rendering") || last.ends_with(": writing"))
        << last << ": the rows of the image";
}

}  // namespace
}  // namespace tesvel::cli
