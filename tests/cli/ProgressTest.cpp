#include "cli/Progress.h"

#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tesvel::cli {
namespace {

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
                  bar.update(1001);
                  bar.update(2000);
                  bar.start("rendering", 4);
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
                  bar.stop();
                  EXPECT_FALSE(bar.running());
              }),
              "\rrendering [........................................]   0%"
              "\rrendering [############............................]  30%\n");
}

}  // namespace
}  // namespace tesvel::cli
