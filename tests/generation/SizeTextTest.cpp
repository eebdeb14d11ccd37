/*
 * Checks sideFromText on a table of texts: whole numbers from 1 to 65535, leading zeros allowed,
 * and nothing else, not even a sign or a space.
 */
#include "generation/SizeText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct SideCase {
    std::string text;
    std::optional<int> side;
};

class SideFromTextTest : public testing::TestWithParam<SideCase> {};

TEST_P(SideFromTextTest, TakesOnlyDigitsOfASideThatCanBeMade) {
    EXPECT_EQ(tesvel::sideFromText(GetParam().text), GetParam().side);
}

// 99999999 fits an int but is over the limit, while the twenty nines overflow even 64 bits. In the
// last case the length 4 keeps the NUL inside the string, and the literal is split because "\03"
// would be read as one octal escape. Cases are named by index, as test names cannot hold such
// characters.
INSTANTIATE_TEST_SUITE_P(
    Texts, SideFromTextTest,
    testing::Values(SideCase{"1", 1}, SideCase{"640", 640}, SideCase{"65535", 65535},
                    SideCase{"007", 7}, SideCase{"0", std::nullopt}, SideCase{"00", std::nullopt},
                    SideCase{"65536", std::nullopt}, SideCase{"99999999", std::nullopt},
                    SideCase{"99999999999999999999", std::nullopt}, SideCase{"-5", std::nullopt},
                    SideCase{"+5", std::nullopt}, SideCase{"abc", std::nullopt},
                    SideCase{"12abc", std::nullopt}, SideCase{" 12", std::nullopt},
                    SideCase{"12 ", std::nullopt}, SideCase{"1e3", std::nullopt},
                    SideCase{"12.0", std::nullopt}, SideCase{"", std::nullopt},
                    SideCase{std::string("12\0"
                                         "3",
                                         4),
                             std::nullopt}),
    [](const testing::TestParamInfo<SideCase>& info) { return std::to_string(info.index); });

}  // namespace
