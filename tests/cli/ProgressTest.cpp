#include "cli/Progress.h"

#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tesvel::cli {
namespace {

TEST(ProgressBarTest, EachStageRedrawsOnlyWhenThePercentageMovesAndEndsItsLine) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ProgressBar bar(file);
    bar.start("rendering", 2000);
    bar.update(1000);
    bar.update(1001);
    bar.update(2000);
    bar.start("writing", 4);
    bar.update(3);
    bar.finish();
    const std::string text = test::contentOf(file);
    std::fclose(file);

    EXPECT_EQ(text,
              "\rrendering [........................................]   0%"
              "\rrendering [####################....................]  50%"
              "\rrendering [########################################] 100%\n"
              "\rwriting   [........................................]   0%"
              "\rwriting   [##############################..........]  75%"
              "\rwriting   [########################################] 100%\n");
}

}  // namespace
}  // namespace tesvel::cli
