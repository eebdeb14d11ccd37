#include "cli/Progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tesvel::cli {
namespace {

std::string drawn(std::FILE* file) {
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        text += static_cast<char>(c);
    }
    return text;
}

TEST(ProgressBarTest, RedrawsOnlyWhenThePercentageMovesAndEndsTheLine) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ProgressBar bar(file, 2000);
    bar.update(1000);
    bar.update(1001);
    bar.update(1500);
    bar.finish();
    const std::string text = drawn(file);
    std::fclose(file);

    EXPECT_EQ(text,
              "\rrendering [####################....................]  50%"
              "\rrendering [##############################..........]  75%"
              "\rrendering [########################################] 100%\n");
}

}  // namespace
}  // namespace tesvel::cli
