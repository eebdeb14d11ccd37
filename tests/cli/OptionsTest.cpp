/*
 * Checks how a command line becomes either Options or a UsageError, without starting the renderer.
 * The tests pass their arguments to parse(), which builds an argv like the one main receives and
 * returns the variant from parseOptions. Accepted lines are then compared by the fields of
 * Options, refused ones by the whole message or a telling part of it. Where std::get is used
 * without a check first, a wrong alternative throws and so fails the test. A few tests call the
 * pieces below the parser directly: ArgumentReader, NameTemplate, namedDescriptor and
 * colourArguments.
 */
#include "cli/ArgumentReader.h"
#include "cli/Options.h"
#include "generation/Tile.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace tesvel::cli {
namespace {

// Copies the views into strings, because an argv needs writable, null-terminated text and a
// string_view promises neither. The copies end with this call while tests go on to read names and
// messages from the result, so what parseOptions returns must not point into its arguments.
std::variant<Options, UsageError> parse(const std::vector<std::string_view>& arguments) {
    // Takes the place of the program's name in argv[0], so the arguments proper start at index 1.
    std::vector<std::string> owned{"tesvel-render"};
    owned.insert(owned.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers are taken only once owned is complete. Adding a string later could move the
    // others, and with them the characters of short strings, which may be stored inside the string
    // object.
    for (std::string& argument : owned) {
        argv.push_back(argument.data());
    }
    // Ends the array as the C++ standard has it for main. It is not counted: the count passed
    // below is the size of owned.
    argv.push_back(nullptr);
    return parseOptions(static_cast<int>(owned.size()), argv.data());
}

// Nine different values, so that two colours in each other's place are noticed. They mix spellings
// with and without '#' and digits of either case, and none of them is black, which the test of
// blackGiven relies on.
const std::vector<std::string_view> NineColours{
    "#000001", "000002", "#00000A", "0000aB", "#0000Cc", "0000FF", "#010000", "020000", "#030000"};

// Starts again from the first colour after the ninth, so colours(10) is the nine followed by
// "#000001" and can serve as one colour too many.
std::vector<std::string_view> colours(std::size_t count) {
    std::vector<std::string_view> result;
    for (std::size_t i = 0; i < count; ++i) {
        result.push_back(NineColours[i % NineColours.size()]);
    }
    return result;
}

TEST(OptionsTest, DefaultsAreTheDesktopProgramsStartingImage) {
    const Options options = std::get<Options>(parse({}));
    EXPECT_EQ(options.width, 200);
    EXPECT_EQ(options.height, 100);
    EXPECT_EQ(options.output, "tesvel.bmp");
    EXPECT_EQ(options.format, Format::Bmp);
    EXPECT_FALSE(options.preset);
    // The members not named here keep the defaults of SeedColors, which the test of
    // --print-colours shows to be printed as 000000.
    EXPECT_EQ(options.colors, (SeedColors{.UL = White, .DR = White}));
}

TEST(OptionsTest, ReadsNineColoursInReadingOrderAndEveryOption) {
    std::vector<std::string_view> arguments{"-s", "1920x1080", "-o", "out.PNG"};
    arguments.insert(arguments.end(), NineColours.begin(), NineColours.end());
    const Options options = std::get<Options>(parse(arguments));
    EXPECT_EQ(options.width, 1920);
    EXPECT_EQ(options.height, 1080);
    EXPECT_EQ(options.format, Format::Png);
    // The expected colours stand in the order of the arguments. The digits are hexadecimal
    // whatever their case: 0A is 10, aB is 171 and Cc is 204.
    EXPECT_EQ(options.colors,
              (SeedColors{rgb(0, 0, 1), rgb(0, 0, 2), rgb(0, 0, 10), rgb(0, 0, 171), rgb(0, 0, 204),
                          rgb(0, 0, 255), rgb(1, 0, 0), rgb(2, 0, 0), rgb(3, 0, 0)}));

    // The name "-" has no ending to tell a format by, and BMP is what it gets.
    const Options preset =
        std::get<Options>(parse({"--preset", "randomwp", "--seed", "42", "-o", "-"}));
    EXPECT_EQ(preset.preset, Preset::RandomWP);
    EXPECT_EQ(preset.seed, 42U);
    EXPECT_EQ(preset.output, "-");
    EXPECT_EQ(preset.format, Format::Bmp);
}

TEST(OptionsTest, TakesEveryGnuFormOfAnOption) {
    // The five lists spell the same size: short and long, joined and apart, and shortened. "--si"
    // can only be --size, while "--s" would be --seed as well and is refused in the tests below.
    // The list type is written out because nested braces alone give the loop no type to deduce.
    for (const std::vector<std::string_view>& arguments :
         std::initializer_list<std::vector<std::string_view>>{
             {"-s", "30x20"}, {"-s30x20"}, {"--size", "30x20"}, {"--size=30x20"}, {"--si=30x20"}}) {
        const auto parsed = parse(arguments);
        // Checked first so that a refusal names the spelling that failed instead of ending the
        // loop with an exception from std::get.
        ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << arguments.front();
        EXPECT_EQ(std::get<Options>(parsed).width, 30) << arguments.front();
        EXPECT_EQ(std::get<Options>(parsed).height, 20) << arguments.front();
    }
    // The file name is given twice in different forms, long with '=' and short with the value
    // attached, so the rule that the last one counts holds across spellings.
    const Options output =
        std::get<Options>(parse({"--output=a.png", "-ob.png", "--preset", "random4", "--seed=7"}));
    EXPECT_EQ(output.output, "b.png") << "the last one counts";
    EXPECT_FALSE(output.threads) << "every processor unless given";
    EXPECT_EQ(std::get<Options>(parse({"--threads=3"})).threads, 3);
    EXPECT_EQ(output.seed, 7U);
}

TEST(OptionsTest, ColoursMayComeAmongTheOptionsAndAfterTheDoubleDash) {
    // The nine colours are split into four, four and one: an option stands after the first four,
    // and the double dash before the last. The check of the ninth below shows that none was lost
    // or moved on the way.
    std::vector<std::string_view> arguments{NineColours.begin(), NineColours.begin() + 4};
    arguments.insert(arguments.end(), {"-s", "5x5"});
    arguments.insert(arguments.end(), NineColours.begin() + 4, NineColours.end() - 1);
    arguments.insert(arguments.end(), {"--", NineColours.back()});
    const Options options = std::get<Options>(parse(arguments));
    EXPECT_EQ(options.width, 5);
    EXPECT_EQ(options.colors.DR, rgb(3, 0, 0));

    // After the double dash "-s" is no longer an option. It is taken as the first colour and
    // refused as one, before the number of colours is looked at.
    const auto dashed = parse({"--", "-s", "5x5"});
    ASSERT_TRUE(std::holds_alternative<UsageError>(dashed));
    EXPECT_NE(std::get<UsageError>(dashed).message.find("'-s' is not #RRGGBB"), std::string::npos)
        << "after -- an option is a colour";
}

TEST(OptionsTest, TheFormatComesFromTheNameUnlessGiven) {
    struct Case {
        std::vector<std::string_view> arguments;
        Format format;
    };
    // An explicit --format wins over the ending: png with picture.bmp gives PNG. Descriptor names
    // and the default name give BMP. /dev/null has no ending either, so its case gives the format.
    // Two names hold bytes above 0x7f, which are negative where char is signed, so comparing the
    // endings without regard to case must cope with them.
    for (const Case& c :
         {Case{{"-o", "a.BMP"}, Format::Bmp}, Case{{"-o", "a.Png"}, Format::Png},
          Case{{"-o", "-"}, Format::Bmp}, Case{{"--format", "png", "-o", "-"}, Format::Png},
          Case{{"--format=bmp", "-o", "/dev/null"}, Format::Bmp},
          Case{{"--format", "png", "-o", "picture.bmp"}, Format::Png},
          Case{{"-o", "r\xc3\xa9sum\xc3\xa9.png"}, Format::Png},
          Case{{"-o", "R\xc3\x89SUM\xc3\x89.BMP"}, Format::Bmp},
          Case{{"--format=PNG", "-o", "-"}, Format::Png}, Case{{"--format=Bmp"}, Format::Bmp},
          Case{{"-o", "/dev/stdout"}, Format::Bmp}, Case{{"-o", "/dev/fd/3"}, Format::Bmp}}) {
        const auto parsed = parse(c.arguments);
        ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << c.arguments.back();
        EXPECT_EQ(std::get<Options>(parsed).format, c.format) << c.arguments.back();
    }
}

TEST(OptionsTest, ValuesTakeAnyCase) {
    const Options options =
        std::get<Options>(parse({"--preset=RANDOM4", "--compression", "Small", "-o", "a.png"}));
    EXPECT_EQ(options.preset, Preset::Random4);
    EXPECT_EQ(options.compression, Compression::Small);
    EXPECT_EQ(std::get<Options>(parse({"--preset", "RandomWP"})).preset, Preset::RandomWP);
    EXPECT_EQ(std::get<Options>(parse({"--compression=FAST"})).compression, Compression::Fast);
    EXPECT_EQ(std::get<Options>(parse({})).compression, Compression::Fast) << "fast by default";
}

TEST(OptionsTest, DescriptorNamesAreWrittenAsTheyAre) {
    // The first pair is written with its type so that the compiler can deduce the list's. An empty
    // optional means an ordinary file name: a missing or non-numeric descriptor, a number too
    // large for an int, or "./-", which names a file called "-".
    for (const auto& [name, fd] : {std::pair<std::string_view, std::optional<int>>{"-", 1},
                                   {"/dev/stdout", 1},
                                   {"/dev/stderr", 2},
                                   {"/dev/fd/0", 0},
                                   {"/dev/fd/17", 17},
                                   {"/proc/self/fd/4", 4},
                                   {"/dev/fd/", std::nullopt},
                                   {"/dev/fd/x", std::nullopt},
                                   {"/dev/fd/99999999999", std::nullopt},
                                   {"/dev/null", std::nullopt},
                                   {"stdout", std::nullopt},
                                   {"./-", std::nullopt}}) {
        EXPECT_EQ(namedDescriptor(name), fd) << name;
    }
}

TEST(OptionsTest, TileableTakesFourColoursOrNineThatRepeat) {
    const Options four =
        std::get<Options>(parse({"-t", "#0a0b0c", "102030", "405060", "708090", "-s", "8x8"}));
    EXPECT_TRUE(four.tileable);
    // The four colours go to tileSeeds in the order given. Their digits are hexadecimal: 102030 is
    // 16, 32, 48 and 708090 is 112, 128, 144.
    EXPECT_EQ(four.colors,
              tileSeeds(rgb(10, 11, 12), rgb(16, 32, 48), rgb(64, 80, 96), rgb(112, 128, 144)));
    // Nine colours repeat when the four corners (first, third, seventh, ninth) are one colour, the
    // second equals the eighth and the fourth equals the sixth. The fifth is free, which is why it
    // alone is 444444.
    const Options nine =
        std::get<Options>(parse({"--tileable", "111111", "222222", "111111", "333333", "444444",
                                 "333333", "111111", "222222", "111111"}));
    EXPECT_EQ(nine.colors.CC, rgb(0x44, 0x44, 0x44));
    EXPECT_EQ(std::get<Options>(parse({"-t", "--preset", "randomwp"})).preset, Preset::RandomWP);
    EXPECT_TRUE(std::holds_alternative<UsageError>(parse(colours(4)))) << "four need --tileable";
}

TEST(OptionsTest, PrintColoursNeedsNoOutputFormat) {
    // The name "picture" has no known ending and is refused on its own; it passes here because
    // only the colours are printed.
    const Options options = std::get<Options>(
        parse({"--preset", "random9", "--seed", "3", "--print-colours", "-o", "picture"}));
    EXPECT_TRUE(options.printColours);
    // Only four of the nine colours are given; the others are printed as black, so the line has
    // nine colours whatever was set.
    EXPECT_EQ(colourArguments({rgb(1, 2, 3), rgb(0xab, 0xcd, 0xef), White, Black}),
              "010203 abcdef ffffff 000000 000000 000000 000000 000000 000000");
}

TEST(OptionsTest, CountNumbersTheNamesFromOne) {
    struct Case {
        std::vector<std::string_view> arguments;
        int count;
        std::vector<std::string> names;  // the first ones
        Format format;
    };
    // A width pads with spaces, as in "a  1.bmp", and a zero flag before it pads with zeros. "%0d"
    // has the flag but no width, so nothing is padded, and "%%" stands for one percent sign. A
    // single image may do without a number field, as "one%%.bmp" shows. 100000 is the largest
    // count: 100001 is among the refusals below.
    for (const Case& c : {
             Case{{"--count", "3", "-o", "wall-%02d.png"},
                  3,
                  {"wall-01.png", "wall-02.png"},
                  Format::Png},
             Case{{"--count=12", "-o", "%d.bmp"}, 12, {"1.bmp", "2.bmp"}, Format::Bmp},
             Case{{"--cou", "2", "-o", "a%3d.bmp"}, 2, {"a  1.bmp", "a  2.bmp"}, Format::Bmp},
             Case{{"--count", "2", "-o", "100%%-%0d.PNG"}, 2, {"100%-1.PNG"}, Format::Png},
             Case{{"--count", "1", "-o", "one%%.bmp"}, 1, {"one%.bmp"}, Format::Bmp},
             Case{{"--count", "1", "-o", "wall-%03d.png"}, 1, {"wall-001.png"}, Format::Png},
             Case{{"--count", "100000", "-o", "%05d", "--format", "png"},
                  100000,
                  {"00001", "00002"},
                  Format::Png},
         }) {
        // Each case gets a preset in front, since --count is refused without one.
        std::vector<std::string_view> arguments{"--preset", "randomwp"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto parsed = parse(arguments);
        // The message is fetched only when the check fails, so std::get<UsageError> is not reached
        // for a line that was accepted.
        ASSERT_TRUE(std::holds_alternative<Options>(parsed))
            << std::get<UsageError>(parsed).message;
        const Options& options = std::get<Options>(parsed);
        EXPECT_EQ(options.count, c.count);
        EXPECT_EQ(options.format, c.format) << c.names.front();
        ASSERT_TRUE(options.names.has_value());
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            // Images are numbered from one while the vector of expected names starts at zero.
            EXPECT_EQ(options.names->name(static_cast<int>(i) + 1), c.names[i]);
        }
    }
    // Index 0 is the alternative with the template, which the next line takes out. There the field
    // is four wide and 12345 has five digits, so nothing is cut off.
    EXPECT_EQ(NameTemplate::parse("w%04d").index(), 0U);
    EXPECT_EQ(std::get<NameTemplate>(NameTemplate::parse("w%04d")).name(12345), "w12345")
        << "a number wider than the field is whole";
    // With --count the same name would have a number field; without it "100%d.bmp" is one literal
    // file name.
    const Options plain = std::get<Options>(parse({"-o", "100%d.bmp"}));
    EXPECT_FALSE(plain.names) << "without --count a name is used as it is";
    EXPECT_EQ(plain.count, 1);
    // The default name tesvel.bmp has no number field, and with --count 4 it would be refused if
    // images were to be written.
    EXPECT_EQ(
        std::get<Options>(parse({"--preset", "random9", "--count", "4", "--print-colours"})).count,
        4)
        << "printing colours needs no name";
}

TEST(OptionsTest, TheFirstBlackColourIsNoted) {
    EXPECT_FALSE(std::get<Options>(parse(NineColours)).blackGiven);
    std::vector<std::string_view> arguments = NineColours;
    // Two blacks in different spellings, at the third and the sixth place. The expected "#000000"
    // therefore proves both that the first is kept and that it is kept as typed.
    arguments[2] = "#000000";
    arguments[5] = "000000";
    EXPECT_EQ(std::get<Options>(parse(arguments)).blackGiven, "#000000");
    EXPECT_FALSE(std::get<Options>(parse({"--preset", "random4"})).blackGiven)
        << "only colours given count";
}

// Found by the options fuzzer: within a group such as -zq, getopt_long's optind still points
// past the argument before the group, which was then named instead; and a '-' in a group was
// named as "--", which is no unknown option.
TEST(OptionsTest, AnUnknownLetterInAGroupIsNamedWhateverComesBefore) {
    struct Case {
        std::vector<std::string_view> arguments;
        std::string message;
    };
    // The letters of a group are read one by one up to the first unknown one: in "-tzq" the t is
    // accepted and z is named, and q is not reached. "-dom4" is a group starting with d, not a
    // long option with one dash. A help option earlier on the line, or in the same group as in
    // "-th-", does not stop the later letters from being checked.
    for (const Case& c : {
             Case{{"--pre=random4", "-dom4"}, "unknown option '-d'"},
             Case{{"--size=1x1", "-zq"}, "unknown option '-z'"},
             Case{{"--output=a.bmp", "-tzq"}, "unknown option '-z'"},
             Case{{"--help", "-:t"}, "unknown option '-:'"},
             Case{{"--size=1x1", "-z"}, "unknown option '-z'"},
             Case{{"--size=1x1", "--tileable=yes"}, "option '--tileable' takes no value"},
             Case{{"-tz", "--frobnicate"}, "unknown option '-z'"},
             Case{{"-th-"}, "unknown option letter '-' in a group of short options"},
             Case{{"--size=1x1", "-t-q"}, "unknown option letter '-' in a group of short options"},
         }) {
        const auto result = parse(c.arguments);
        ASSERT_TRUE(std::holds_alternative<UsageError>(result)) << c.arguments.back();
        EXPECT_EQ(std::get<UsageError>(result).message, c.message) << c.arguments.back();
    }
}

// Each refusal in full: the option named as the messages name it, the first bad argument in the
// order given, and options read before any colour.
TEST(OptionsTest, EachRefusalNamesTheFirstBadArgumentAsWritten) {
    struct Case {
        std::vector<std::string_view> arguments;
        std::string message;
    };
    // An option without its value is named as typed ('--out'), while one with an empty value gets
    // its full name ('--output'). An option that needs a value takes the next argument whatever it
    // looks like: "--" becomes a size and "-h" a file name. In "nocolour -t --frobnicate" the
    // option is reported although the colour comes first, and in "-o -h nocolour" the bad colour
    // is reported before a format is sought for the name "-h".
    for (const Case& c : {
             Case{{"--seed"}, "option '--seed' needs a number"},
             Case{{"--threads"}, "option '--threads' needs a number of threads"},
             Case{{"--colours-from"}, "option '--colours-from' needs a file name"},
             Case{{"--out"}, "option '--out' needs a file name"},
             Case{{"--out="}, "option '--output' needs a file name"},
             Case{{"-ts"}, "option '-s' needs a size WxH"},
             Case{{"-s", "--"}, "size '--' is not WxH, for example 1920x1080"},
             Case{{"--co=3"},
                  "option '--co' is ambiguous: it could be '--compression', '--colours-from' or "
                  "'--count'"},
             Case{{"--vers=1"}, "option '--version' takes no value"},
             Case{{"---size=1x1"}, "unknown option '---size'"},
             Case{{"-s", "1x1x1", "--frobnicate"},
                  "size '1x1x1' is not WxH, for example 1920x1080"},
             Case{{"nocolour", "-t", "--frobnicate"}, "unknown option '--frobnicate'"},
             Case{{"-o", "-h", "nocolour"}, "colour 'nocolour' is not #RRGGBB"},
         }) {
        const auto result = parse(c.arguments);
        ASSERT_TRUE(std::holds_alternative<UsageError>(result)) << c.message;
        EXPECT_EQ(std::get<UsageError>(result).message, c.message);
    }
}

// Options and colours come in any order whatever the environment says, and the arguments are
// read where they are.
TEST(OptionsTest, ReadsTheSameUnderPosixlyCorrectAndLeavesTheArgumentsInOrder) {
    // With this variable set, getopt_long stops at the first argument that is no option. The list
    // below begins with a colour, so under that rule "-s" would be taken for a colour too.
    ASSERT_EQ(setenv("POSIXLY_CORRECT", "1", 1), 0);
    std::vector<std::string> owned{"tesvel-render", "010101", "-s", "4x3"};
    // Eight colours after 010101 make nine, so the line is complete.
    owned.insert(owned.end(), NineColours.begin(), NineColours.begin() + 8);
    std::vector<char*> argv;
    for (std::string& argument : owned) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // Copies the pointers, not the text. getopt_long by default moves operands behind the options
    // by reordering argv, and comparing the pointers afterwards shows any such move. This is also
    // why the test builds its own argv instead of calling parse().
    const std::vector<char*> before = argv;
    const auto parsed = parseOptions(static_cast<int>(owned.size()), argv.data());
    // Removed before the first ASSERT that follows: a failing ASSERT returns from the test at once
    // and would leave the variable set for the tests after it in this process.
    unsetenv("POSIXLY_CORRECT");
    ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<UsageError>(parsed).message;
    EXPECT_EQ(std::get<Options>(parsed).width, 4);
    EXPECT_EQ(std::get<Options>(parsed).colors.UL, rgb(1, 1, 1));
    EXPECT_EQ(argv, before);
}

// The reader on a list where one name begins another, as getopt_long reads such a list.
TEST(ArgumentReaderTest, AFullNameWinsOverTheLongerOneItBeginsAndOperandsKeepTheirOrder) {
    // '\0' marks an option with no short letter, and an empty last member one that takes no value.
    // "colour" is the beginning of "colours-from", the case this test is about.
    constexpr std::array<OptionName, 3> Names{
        {{"colour", '\0', "a colour"}, {"colours-from", '\0', "a file name"}, {"quiet", 'q', {}}}};
    // "--colour=x" matches a name in full, so the longer name does not make it ambiguous. "-qq" is
    // a group that gives the same option twice. A lone "-" and an empty argument are operands, and
    // so is everything after "--", even "--colo", which would be refused before it.
    const std::vector<std::string_view> arguments{"--colour=x", "a",  "-",      "",
                                                  "-qq",        "--", "--colo", "-q"};
    ArgumentReader reader(arguments, Names);
    std::vector<std::pair<std::size_t, std::string_view>> read;
    // next() gives an empty optional once the arguments are used up, which ends the loop; the
    // operands are compared after that.
    while (const auto next = reader.next()) {
        ASSERT_TRUE(std::holds_alternative<GivenOption>(*next))
            << std::get<UsageError>(*next).message;
        read.emplace_back(std::get<GivenOption>(*next).index, std::get<GivenOption>(*next).value);
    }
    // The first number is the option's place in Names: 0 for colour and 2 for quiet, whose value
    // is empty both times.
    EXPECT_EQ(read,
              (std::vector<std::pair<std::size_t, std::string_view>>{{0, "x"}, {2, ""}, {2, ""}}));
    EXPECT_EQ(reader.operands(), (std::vector<std::string_view>{"a", "-", "", "--colo", "-q"}));

    // Here the text begins two names and equals neither, so it is refused, unlike the full
    // "--colour" above.
    const std::vector<std::string_view> begun{"--colo"};
    const auto refused = ArgumentReader(begun, Names).next();
    // Tests the optional before looking inside it, since an empty one must not be dereferenced.
    ASSERT_TRUE(refused && std::holds_alternative<UsageError>(*refused));
    EXPECT_EQ(std::get<UsageError>(*refused).message,
              "option '--colo' is ambiguous: it could be '--colour' or '--colours-from'");
}

TEST(OptionsTest, SizesRunFromOneByOneToTheLimit) {
    EXPECT_EQ(std::get<Options>(parse({"-s", "1x1"})).width, 1);
    // A capital X separates the numbers as well. 16384x16384 is 268435456 pixels, the most that an
    // image held whole may have; the limit on each side, 65535, is tested from above in the
    // refusals below.
    const Options largest = std::get<Options>(parse({"--size", "16384X16384"}));
    EXPECT_EQ(largest.height, 16384);
}

// Takes the first list by value, so the additions go to a copy. It joins a list made by a call,
// such as colours(9), with arguments written out in braces.
std::vector<std::string_view> with(std::vector<std::string_view> arguments,
                                   const std::vector<std::string_view>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// Holds views only. Those in the table point to string literals, also when they come through
// colours(), so they stay valid after the lists that carried them are gone.
struct UsageCase {
    std::vector<std::string_view> arguments;
    std::string_view named;  // the bad argument, as the message must name it
};

// Shows the arguments as the name of a case in GoogleTest's output, each followed by a space.
void PrintTo(const UsageCase& c, std::ostream* out) {
    for (const std::string_view argument : c.arguments) {
        *out << argument << ' ';
    }
}

class UsageErrorTest : public testing::TestWithParam<UsageCase> {};

// Looks for a fragment, so a case can pin down only the part of the message it is about. The
// second check matters for arguments that hold a newline: "x\ny" must come back escaped, as
// $'x\ny' with a backslash and an n, and leave the message on one line.
TEST_P(UsageErrorTest, NamesTheBadArgument) {
    const auto result = parse(GetParam().arguments);
    ASSERT_TRUE(std::holds_alternative<UsageError>(result));
    const std::string& message = std::get<UsageError>(result).message;
    EXPECT_NE(message.find(GetParam().named), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << "one line";
}

// Several values lie one step past a limit: 65536 for a side, 1025 threads, 4294967296 for a seed
// (2 to the 32nd), 100001 images and a field 256 wide. "0x100" is read as width 0 and height 100,
// not as a hexadecimal number. In "a%%d.png" the two percent signs make one literal sign, so the d
// is plain text and no field is left. A bad field is quoted up to the character that spoils it:
// "%5.2d" gives '%5.'. Descriptor names are refused even with a count of 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrorTest,
    testing::Values(
        UsageCase{{"#12345G"}, "#12345G"}, UsageCase{{"#1234567"}, "#1234567"},
        UsageCase{{"12345"}, "12345"}, UsageCase{colours(8), "8 given"},
        UsageCase{colours(10), "one too many"}, UsageCase{{"-s", "0x100"}, "0x100"},
        UsageCase{{"-s", "65536x10"}, "'65536x10' is larger than 65535x65535"},
        UsageCase{{"-s", "99999999999x1"}, "'99999999999x1' is larger than 65535x65535"},
        UsageCase{{"-s", "0x100"}, "'0x100' is smaller than 1x1"},
        UsageCase{{"-s", "200"}, "'200' is not WxH"},
        UsageCase{{"--size"}, "'--size' needs a size"}, UsageCase{{"-x"}, "unknown option '-x'"},
        UsageCase{{"--help=yes"}, "'--help'"}, UsageCase{{"--format", "gif"}, "'gif'"},
        UsageCase{{"--format"}, "--format"}, UsageCase{{"-o", "picture"}, "'picture'"},
        UsageCase{{"--preset", "x\ny"}, "$'x\\ny'"},
        UsageCase{{"-o", "line\nbreak.gif"}, "$'line\\nbreak.gif'"},
        UsageCase{{"--seed", "5"}, "'--seed' needs '--preset'"}, UsageCase{{"-s", "ax1"}, "ax1"},
        UsageCase{{"-s", "-5x5"}, "-5x5"}, UsageCase{{"-s"}, "-s"},
        UsageCase{{"--frobnicate"}, "--frobnicate"}, UsageCase{{"--preset", "random5"}, "random5"},
        UsageCase{{"--preset"}, "--preset"}, UsageCase{{"--seed", "x12"}, "x12"},
        UsageCase{{"--seed", "-1"}, "-1"}, UsageCase{{"--seed", "4294967296"}, "4294967296"},
        UsageCase{{"-o", "picture.jpg"}, "picture.jpg"}, UsageCase{{"-o"}, "-o"},
        UsageCase{{"--preset", "random9", "#000000", "#000000", "#000000", "#000000", "#000000",
                   "#000000", "#000000", "#000000", "#000000"},
                  "--preset"},
        UsageCase{{"--s", "3x3"}, "'--s' is ambiguous: it could be '--size' or '--seed'"},
        UsageCase{{"--p=x"}, "'--p' is ambiguous: it could be '--print-colours' or '--preset'"},
        UsageCase{{"--help=3"}, "option '--help' takes no value"},
        UsageCase{{"--he=3"}, "option '--help' takes no value"},
        UsageCase{{"--tileable=yes"}, "option '--tileable' takes no value"},
        UsageCase{{"--helpme"}, "unknown option '--helpme'"},
        UsageCase{{"--threads", "0"}, "'0' is not a number from 1 to 1024"},
        UsageCase{{"--threads", "1025"}, "'1025' is not a number from 1 to 1024"},
        UsageCase{{"--threads", "many"}, "'many' is not a number from 1 to 1024"},
        UsageCase{{"--compression", "best"}, "unknown compression 'best': use fast or small"},
        UsageCase{{"--compression", "fastest"}, "unknown compression 'fastest': use fast or small"},
        UsageCase{{"--compression"}, "'--compression' needs fast or small"},
        UsageCase{{"-t", "--preset", "random4"}, "the preset 'random4' does not make them"},
        UsageCase{{"-t", "--preset", "RANDOM9"}, "the preset 'random9' does not make them"},
        UsageCase{{"-t"}, "needs seeds that repeat: the four corners must be one colour"},
        UsageCase{{"-t", "111111", "222222", "111111", "333333", "444444", "333333", "111111",
                   "252525", "111111"},
                  "needs seeds that repeat: the bottom centre must be the top centre"},
        UsageCase{{"-t", "111111", "222222", "111111"}, "four or nine colours are needed, 3 given"},
        UsageCase{colours(4),
                  "nine colours are needed, 4 given; four make a seamless tile "
                  "with '-t'"},
        UsageCase{{"--preset", "randomwp", "ff0000"}, "give either colours or '--preset'"},
        UsageCase{{"ff0000", "00ff00", "--preset=random4"}, "give either colours or '--preset'"},
        UsageCase{{"--count", "2"}, "option '--count' needs '--preset'"},
        UsageCase{with(colours(9), {"--count", "2", "-o", "%d.bmp"}),
                  "'--count' needs '--preset', not colours"},
        UsageCase{{"--preset", "random4", "--count", "0"}, "count '0' is not a number from 1"},
        UsageCase{{"--preset", "random4", "--count", "100001"}, "'100001' is not a number"},
        UsageCase{{"--preset", "random4", "--count", "-3"}, "count '-3'"},
        UsageCase{{"--preset", "random4", "--count"}, "'--count' needs a number of images"},
        UsageCase{{"--preset", "random4", "--co", "3"}, "'--co' is ambiguous"},
        UsageCase{{"--preset", "random4", "--count", "3"}, "name 'tesvel.bmp' has no number field"},
        UsageCase{{"--preset", "random4", "--count", "2", "-o", "a%%d.png"},
                  "name 'a%%d.png' has no number field"},
        UsageCase{{"--preset", "random4", "--count", "2", "-o", "%d-%d.png"},
                  "more than one number field"},
        UsageCase{{"--preset", "random4", "--count", "1", "-o", "%d-%d.png"},
                  "more than one number field"},
        UsageCase{{"--preset", "random4", "--count", "2", "-o", "a%s%d.png"},
                  "'%s' is no number field"},
        UsageCase{{"--preset", "random4", "--count", "2", "-o", "a%d.png%"},
                  "'%' is no number field"},
        UsageCase{{"--preset", "random4", "--count", "2", "-o", "a%-3d.png"},
                  "'%-' is no number field"},
        UsageCase{{"--preset", "random4", "--count", "2", "-o", "a%00d.png"},
                  "'%00d' is no number field"},
        UsageCase{{"--preset", "random4", "--count", "2", "-o", "a%5.2d.png"},
                  "'%5.' is no number field"},
        UsageCase{{"--preset", "random4", "--count", "2", "-o", "a%ld.png"},
                  "'%l' is no number field"},
        UsageCase{{"--preset", "random4", "--count", "2", "-o", "a%n%d.png"},
                  "'%n' is no number field"},
        UsageCase{{"--preset", "random4", "--count", "2", "-o", "a%0256d.png"},
                  "'%0256d' is wider than 255"},
        UsageCase{{"--preset", "random4", "--count", "2", "-o", "a%99999999999d.png"},
                  "is wider than 255"},
        UsageCase{{"--preset", "random4", "--count", "2", "-o", "-"}, "'-' names a descriptor"},
        UsageCase{{"--preset", "random4", "--count", "1", "-o", "-"}, "'-' names a descriptor"},
        UsageCase{{"--preset", "random4", "--count", "2", "-o", "/dev/fd/%d"},
                  "'/dev/fd/%d' names a descriptor"},
        UsageCase{{"--preset", "random4", "--count", "1", "-o", "/dev/stderr"},
                  "'/dev/stderr' names a descriptor"},
        UsageCase{{"--preset", "random4", "--count", "2", "-o", "wall-%d"},
                  "cannot tell the format of 'wall-%d'"}));

}  // namespace
}  // namespace tesvel::cli
