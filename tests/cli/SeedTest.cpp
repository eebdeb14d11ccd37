// Which picture a seed makes: a seed written down earlier, such as the README's --seed 2026,
// makes the same picture in every later version, alone or as the first of --count's.
#include "tests/cli/Runner.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace tesvel {
namespace {

using test::contentOf;
using test::Finished;

// Holds one line of colours without --count, and otherwise one for each image in the order of
// their seeds.
struct SeedCase {
    std::string preset;
    std::uint32_t seed;
    int count;                         // 0: without --count
    std::vector<std::string> colours;  // each image's, as --print-colours prints them
};

// GoogleTest finds this through the type's namespace and shows the options in place of raw bytes.
void PrintTo(const SeedCase& c, std::ostream* out) {
    *out << "--preset " << c.preset << " --seed " << c.seed;
    if (c.count > 0) {
        *out << " --count " << c.count;
    }
}

class SeedTest : public testing::TestWithParam<SeedCase> {
protected:
    // The options shared by both tests. A count of 0 leaves --count out altogether, so that the
    // single-image path is tested as well as a series.
    std::vector<std::string> preset() const {
        std::vector<std::string> arguments{"--preset", GetParam().preset, "--seed",
                                           std::to_string(GetParam().seed)};
        if (GetParam().count > 0) {
            arguments.insert(arguments.end(), {"--count", std::to_string(GetParam().count)});
        }
        return arguments;
    }

    Finished render(std::vector<std::string> arguments,
                    const std::vector<std::string>& more) const {
        arguments.insert(arguments.end(), more.begin(), more.end());
        return test::runRenderer(folder_.path(), arguments);
    }

    // Made anew for each parameter of each test, so no picture from another case can be taken for
    // this one's.
    test::TemporaryFolder folder_{"seed"};
};

// The whole output is compared, so an extra line or a missing last newline fails too. A failure
// means that seeds people have written down now give other colours; changing the table to match
// would hide that.
TEST_P(SeedTest, MakesTheColoursItAlwaysMade) {
    std::string lines;
    for (const std::string& colours : GetParam().colours) {
        lines += colours + '\n';
    }
    const Finished printed = render(preset(), {"--print-colours"});
    EXPECT_EQ(printed.exitCode, 0) << printed.error;
    EXPECT_EQ(printed.out, lines);
}

// The picture is the one of those colours, not only the line printed.
TEST_P(SeedTest, PaintsThePictureOfThoseColours) {
    // With --count the name is a template numbered from 1, and without it a plain name. Both give
    // seed-1.bmp for the first image, so the loop below needs no special case.
    const bool many = GetParam().count > 0;
    const Finished made =
        render(preset(), {"-s", "24x16", "-o", many ? "seed-%d.bmp" : "seed-1.bmp"});
    ASSERT_EQ(made.exitCode, 0) << made.error;
    for (std::size_t i = 0; i < GetParam().colours.size(); ++i) {
        std::vector<std::string> arguments{"-s", "24x16", "-o", "colours.bmp"};
        std::istringstream words(GetParam().colours[i]);
        // Turns the line back into nine separate colour arguments, in the order in which they were
        // printed.
        for (std::string word; words >> word;) {
            arguments.push_back(word);
        }
        // Asserted, because colours.bmp is reused: after a failed run the comparison could meet
        // the picture of the round before.
        ASSERT_EQ(render(arguments, {}).exitCode, 0);
        // Index 0 belongs to seed-1.bmp.
        const std::string name = "seed-" + std::to_string(i + 1) + ".bmp";
        EXPECT_TRUE(contentOf(folder_.path() / name) == contentOf(folder_.path() / "colours.bmp"))
            << name;
    }
}

// Seeds 7 and 2026 are the README's; 4294967294 wraps to 0.
INSTANTIATE_TEST_SUITE_P(
    Presets, SeedTest,
    testing::Values(
        SeedCase{
            "random4", 0, 0, {"b6978b 000000 da99d7 000000 000000 000000 6cd88a 000000 62a49f"}},
        SeedCase{
            "random4", 7, 0, {"c63913 000000 f96f51 000000 000000 000000 f974b8 000000 43894e"}},
        SeedCase{"random4",
                 4294967294U,
                 3,
                 {"851984 000000 d38cf1 000000 000000 000000 8e5e9a 000000 3ec884",
                  "e81c18 000000 86c98f 000000 000000 000000 04c4c6 000000 80f748",
                  "b6978b 000000 da99d7 000000 000000 000000 6cd88a 000000 62a49f"}},
        SeedCase{
            "random9", 1, 0, {"b7fe6a 58622f 2000ed 6ad789 df7134 85ae4f 25fe4d ee65aa 65173c"}},
        SeedCase{"random9",
                 76,
                 2,
                 {"d0844f d9bcdc b55506 db28c1 5e42a7 0d2a07 1c5b31 141474 90f5da",
                  "a308ea 89c053 0ac05a 66dd8b 96c0d5 31b66c 16ce23 7d3db0 e2c856"}},
        SeedCase{"randomwp",
                 2026,
                 0,
                 {"69c337 f5f9f5 69c337 7ab416 9efb05 7ab416 69c337 f5f9f5 69c337"}},
        SeedCase{"randomwp",
                 2026,
                 3,
                 {"69c337 f5f9f5 69c337 7ab416 9efb05 7ab416 69c337 f5f9f5 69c337",
                  "e643cc 87c767 e643cc 88dbdf a21cbb 88dbdf e643cc 87c767 e643cc",
                  "2cad15 40adb1 2cad15 98d843 9a5536 98d843 2cad15 40adb1 2cad15"}}));

}  // namespace
}  // namespace tesvel
