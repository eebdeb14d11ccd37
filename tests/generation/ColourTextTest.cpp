/*
 * Holds parseColourText to a table of texts. Each Case pairs a text with the ColourText it should
 * give, built by seeds, tile or refused, and one parameterised test compares the results field by
 * field. The Accepted suite covers texts with nine colours or four, the Refused suite those that
 * fail, with the problem, the count and the offending word. A new rule for the parser needs only a
 * new Case in the suite it belongs to.
 */
#include "generation/ColourText.h"

#include "generation/Tile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <utility>

#include <string>
#include <string_view>

namespace tesvel {
namespace {

using Problem = ColourText::Problem;

// A colour as it is written, 0xRRGGBB.
constexpr ColorValue c(std::uint32_t written) {
    // Red is the top byte, so 0x123456 gives rgb(0x12, 0x34, 0x56). The shift binds tighter than
    // the &, so green is shifted down first and masked after. Red is not masked, so the value
    // written must not exceed 0xFFFFFF.
    return rgb(static_cast<int>(written >> 16), static_cast<int>(written >> 8 & 0xFF),
               static_cast<int>(written & 0xFF));
}

// Stands in the order in which the texts below write the colours. 0x102030, 0x563412 and 0xa0b0c0
// have three different channels each, so a parser that swapped red and blue would fail on them:
// 0x563412 would come out as 0x123456.
constexpr SeedColors Nine{c(0xff0000), c(0x808080), c(0x00ff00), c(0x102030), c(0x563412),
                          c(0xa0b0c0), c(0x0000ff), c(0x000000), c(0xffffff)};

// Leaves problem and word at their defaults, so an accepted text must also leave both as a fresh
// ColourText has them.
ColourText seeds(const SeedColors& nine) {
    ColourText result;
    result.seeds = nine;
    result.found = 9;
    return result;
}

// The count is that of the colours written, 4, although tileSeeds fills all nine seeds from them.
// Colours a, b, c, d become the rows a b a, c d c, a b a, so edges that meet in a tiling are
// equal.
ColourText tile(ColorValue topLeft, ColorValue topCentre, ColorValue centreLeft,
                ColorValue centre) {
    ColourText result;
    result.seeds = tileSeeds(topLeft, topCentre, centreLeft, centre);
    result.found = 4;
    return result;
}

// Sets no seeds, since the test does not compare them once there is a problem. The word stays
// empty unless the problem is about one particular word, and the test then asserts that it is
// empty.
ColourText refused(Problem problem, std::size_t found, std::string word = {}) {
    ColourText result;
    result.problem = problem;
    result.found = found;
    result.word = std::move(word);
    return result;
}

// The text is a view, so it can hold NULs in its middle. It does not own its bytes, which is fine
// for the string literals used here, as they live as long as the program; a temporary string would
// dangle by the time the test runs.
struct Case {
    const char* what;
    std::string_view text;
    ColourText expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the description for a failing case
// instead of the raw bytes of the struct, so it has to stay in the same namespace as Case.
void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

class ColourTextTest : public testing::TestWithParam<Case> {};

TEST_P(ColourTextTest, ReadsTheColoursOrSaysWhyNot) {
    const ColourText got = parseColourText(GetParam().text);
    EXPECT_EQ(got.problem, GetParam().expected.problem);
    EXPECT_EQ(got.found, GetParam().expected.found);
    EXPECT_EQ(got.word, GetParam().expected.word);
    // Seeds count only when the text was accepted. What they hold after a refusal is left open, so
    // the parser may have filled some of them before it met the problem.
    if (got.problem == Problem::None) {
        EXPECT_EQ(got.seeds, GetParam().expected.seeds);
    }
}

using namespace std::string_view_literals;

// Three-digit colours count only with their #: "#f00" is taken, while "fff" and "bad" in prose are
// passed over. Six bare digits do count, but not as part of a longer word such as 0xff0000. The
// case with channels in their places names two seeds and leaves seven at their default, which must
// equal the #000 in its text. The case with NULs needs the sv suffix: a view made from a plain
// pointer would end at the first NUL.
INSTANTIATE_TEST_SUITE_P(
    Accepted, ColourTextTest,
    testing::Values(
        Case{"Copy Colours' command, its words before the colours passed over",
             "tesvel-render -s 200x100 '#ff0000' '#808080' '#00ff00' '#102030' '#563412' "
             "'#a0b0c0' '#0000ff' '#000000' '#ffffff'",
             seeds(Nine)},
        Case{"--print-colours' bare colours, a line end after them",
             "ff0000 808080 00ff00 102030 563412 a0b0c0 0000ff 000000 ffffff\n", seeds(Nine)},
        Case{"commas, semicolons, tabs and line ends, several together",
             "#ff0000,#808080;#00ff00\n#102030\r\n#563412\t#a0b0c0, ;\n\n#0000ff;;#000000,,#ffffff",
             seeds(Nine)},
        Case{"any case, with and without #",
             "#FF0000 808080 #00Ff00 102030 #563412 A0B0C0 #0000FF 000000 #FfFfFf", seeds(Nine)},
        Case{"#rgb doubles each digit", "#f00 #888 #0f0 #123 #abc #fed #00f #000 #fff",
             seeds({c(0xff0000), c(0x888888), c(0x00ff00), c(0x112233), c(0xaabbcc), c(0xffeedd),
                    c(0x0000ff), c(0x000000), c(0xffffff)})},
        Case{"channels in their places: red first",
             "#123456 #123 #000000 #000 #000 #000 #000 #000 #000",
             seeds({rgb(0x12, 0x34, 0x56), rgb(0x11, 0x22, 0x33)})},
        Case{"a JSON list, quotes and brackets taken off",
             R"(["#ff0000", "#808080", "#00ff00", "#102030", "#563412", "#a0b0c0", "#0000ff", )"
             R"("#000000", "#ffffff"])",
             seeds(Nine)},
        Case{"CSS, the property names passed over",
             "ul: #ff0000; uc: #808080; ur: #00ff00; cl: #102030; cc: #563412; cr: #a0b0c0;\n"
             "dl: #0000ff; dc: #000000; dr: #ffffff;",
             seeds(Nine)},
        Case{"prose with numbers and short hex words passed over",
             "Palette 2 of 12: a bad cafe fff 12345 ff00zz 0xff0000 #ff0000 and #808080 #00ff00 "
             "#102030 #563412 #a0b0c0 #0000ff #000000 #ffffff (9 in all).",
             seeds(Nine)},
        Case{"levels the RGB dialog cannot reach, exactly",
             "#010203 #fefdfc #7f8081 #404142 #c0c1c2 #123456 #654321 #0a0b0c #f0e0d0",
             seeds({c(0x010203), c(0xfefdfc), c(0x7f8081), c(0x404142), c(0xc0c1c2), c(0x123456),
                    c(0x654321), c(0x0a0b0c), c(0xf0e0d0)})},
        Case{"other bytes and NULs are text between the colours",
             "\xc3\xa9t\xc3\xa9 #ff0000 \0x\0 #808080 #00ff00 #102030 #563412 #a0b0c0 #0000ff "
             "#000000 #ffffff \xff\xfe"sv,
             seeds(Nine)},
        Case{"four are a tile's four, as -t takes them",
             "tesvel-render -t -s 640x480 '#102030' '#405060' '#708090' '#a0b0c0'",
             tile(c(0x102030), c(0x405060), c(0x708090), c(0xa0b0c0))},
        Case{"four #rgb", "#f00,#0f0,#00f,#fff",
             tile(c(0xff0000), c(0x00ff00), c(0x0000ff), c(0xffffff))},
        Case{"no-break, em, ideographic and other Unicode spaces and breaks between them",
             "\xef\xbb\xbf#ff0000\xc2\xa0#808080\xe2\x80\x83#00ff00\xe3\x80\x80#102030\xe2\x80\xaf"
             "#563412\xe2\x80\x8b#a0b0c0\xc2\x85#0000ff\xe2\x80\xa8#000000\xe1\x9a\x80#ffffff",
             seeds(Nine)},
        Case{"markup: SVG's attributes in double and single quotes, HTML's without",
             R"(<font color=#ff0000><rect fill='#808080'/><stop stop-color="#00ff00"/>)"
             R"(<rect fill="#102030"/><rect fill="#563412"/><rect fill="#a0b0c0"/>)"
             R"(<rect fill="#0000ff"/><rect fill="#000000"/><rect fill="#ffffff"/>)",
             seeds(Nine)},
        Case{"inline CSS without spaces",
             R"(<p style="color:#ff0000;background:#808080">)"
             "a{color:#00ff00}b{color:#102030}c{color:#563412}d{color:#a0b0c0}"
             "e{color:#0000ff}f{color:#000000}g{color:#ffffff}",
             seeds(Nine)},
        Case{"typographic quotes",
             "\xe2\x80\x9c#ff0000\xe2\x80\x9d \xe2\x80\x98#808080\xe2\x80\x99 "
             "\xc2\xab#00ff00\xc2\xbb "
             "\xe2\x80\x9e#102030\xe2\x80\x9c \xe2\x80\xb9#563412\xe2\x80\xba #a0b0c0 #0000ff "
             "#000000 #ffffff",
             seeds(Nine)},
        Case{"colours that end a sentence or stand before a closing bracket",
             "Take #ff0000, #808080 and #00ff00 (or #102030), [#563412]. Then #a0b0c0! Or "
             "#0000ff? #000000) ffffff.",
             seeds(Nine)},
        Case{"#rrggbbff is opaque, in any case",
             "#ff0000ff #808080FF #00ff00fF #102030 #563412 #a0b0c0 #0000ff #000000 #ffffffff",
             seeds(Nine)}));

// For a bad word, found is the number of good colours before it: "#ff0000 #12345 #00ff00" gives 1,
// and the colour after it is not counted. A bad word also outranks the count, as nine good colours
// followed by "#zz" are refused for the word. Counting does not stop at nine, so fifteen colours
// report 15. Alpha must be exactly ff: "#264653Fe", at 254, is already refused. The word is
// reported in the case it was written in, without its quotes or full stop.
INSTANTIATE_TEST_SUITE_P(
    Refused, ColourTextTest,
    testing::Values(
        Case{"nothing", "", refused(Problem::NoColours, 0)},
        Case{"only separators", " ,;\n\t\r", refused(Problem::NoColours, 0)},
        Case{"words only", "hello world, fff 200x100 -s", refused(Problem::NoColours, 0)},
        Case{"a preset's command", "tesvel-render --preset random9 --seed 42",
             refused(Problem::NoColours, 0)},
        Case{"one", "#ff0000", refused(Problem::WrongCount, 1)},
        Case{"three", "#f00 #0f0 #00f", refused(Problem::WrongCount, 3)},
        Case{"five", "#f00 #0f0 #00f #fff #000", refused(Problem::WrongCount, 5)},
        Case{"eight", "ff0000 808080 00ff00 102030 563412 a0b0c0 0000ff 000000",
             refused(Problem::WrongCount, 8)},
        Case{"ten", "ff0000 808080 00ff00 102030 563412 a0b0c0 0000ff 000000 ffffff 123456",
             refused(Problem::WrongCount, 10)},
        Case{"many more than nine, each counted",
             "#111 #222 #333 #444 #555 #666 #777 #888 #999 #aaa #bbb #ccc #ddd #eee #fff",
             refused(Problem::WrongCount, 15)},
        Case{"five hex digits after #", "#ff0000 #12345 #00ff00",
             refused(Problem::NotAColour, 1, "#12345")},
        Case{"letters past f after #", "#ggg000", refused(Problem::NotAColour, 0, "#ggg000")},
        Case{"# alone", "ff0000 # 00ff00", refused(Problem::NotAColour, 1, "#")},
        Case{"four digits after #", "#ffff", refused(Problem::NotAColour, 0, "#ffff")},
        Case{"seven digits after #", "#ff00001", refused(Problem::NotAColour, 0, "#ff00001")},
        Case{"a bad colour after nine good ones",
             "#ff0000 #808080 #00ff00 #102030 #563412 #a0b0c0 #0000ff #000000 #ffffff #zz",
             refused(Problem::NotAColour, 9, "#zz")},
        Case{"a bad colour in quotes is named without them", "'#12345x'",
             refused(Problem::NotAColour, 0, "#12345x")},
        Case{"five digits with a full stop after them", "#ff0000 #12345.",
             refused(Problem::NotAColour, 1, "#12345")},
        Case{"five digits in markup", R"(<rect fill="#12345"/>)",
             refused(Problem::NotAColour, 0, "#12345")},
        Case{"half a no-break space is no space", "#ff0000\xc2 #808080",
             refused(Problem::NotAColour, 0, "#ff0000\xc2")},
        Case{"eight digits, not all hex", "#ff0000zz",
             refused(Problem::NotAColour, 0, "#ff0000zz")},
        Case{"nine digits", "#ff0000fff", refused(Problem::NotAColour, 0, "#ff0000fff")},
        Case{"a transparent colour", "#ff0000 #26465300",
             refused(Problem::Transparent, 1, "#26465300")},
        Case{"a partly transparent colour, named without its quotes and full stop",
             R"(fill="#ff0000" fill="#264653Fe".)", refused(Problem::Transparent, 1, "#264653Fe")},
        Case{"eight digits without # are text", "ff0000ff 26465380",
             refused(Problem::NoColours, 0)},
        Case{"only Unicode spaces and line ends", "\xc2\xa0\xe3\x80\x80\n\xe2\x80\x83\r\n",
             refused(Problem::NoColours, 0)}));

}  // namespace
}  // namespace tesvel
