// Every way tesvel-render can fail: the exit code, the one line it prints, and a folder left
// exactly as it was, with no file written, no old file changed and nothing left beside it.
#include "tests/cli/Runner.h"
#include "tests/support/Files.h"
#include "tests/support/TinyDisk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tesvel {
namespace {

namespace fs = std::filesystem;
using test::Finished;

// Each entry's name with its content, or "<folder>" for a folder.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    // The map sorts by name, so two snapshots compare equal whatever order the directory iterator
    // visits the entries in.
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        // The stream is opened for a folder too, but it is read only in the branch for files. The
        // listing is one level deep: what lies inside a subfolder is not recorded, only that the
        // name is a folder.
        std::ifstream in(entry.path(), std::ios::binary);
        entries[entry.path().filename().string()] =
            entry.is_directory()
                ? "<folder>"
                : std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return entries;
}

// Makes standard output another name for the open file behind fd, then closes fd so that no spare
// descriptor stays open. It takes over fd, and fd must not already be standard output, or the
// close would leave the process without one. It changes the calling process, so it belongs in an
// inChild step.
void standardOutputTo(int fd) {
    dup2(fd, STDOUT_FILENO);
    close(fd);
}

// One run that must fail, used by the parameterised table and built by hand in the tests that need
// more preparation. Members left out of the braces keep the empty functions, so a plain case needs
// only its first four values.
struct FailureCase {
    const char* what;
    std::vector<std::string> arguments;
    // Either 2 or 1 in the cases here: 2 goes with messages that end in the hint about --help, 1
    // with images that could not be rendered or written.
    int exitCode;
    std::string message;  // the line after "tesvel-render: "
    // Prepares the folder before the first snapshot, so what it creates counts as part of the
    // folder that must stay unchanged. Empty when there is nothing to prepare, which is why
    // expectFailure tests it before the call.
    std::function<void(const fs::path& folder)> arrange = {};
    // Handed to the runner even when empty. The cases use it to rearrange descriptors or limits
    // that the test's own process must keep.
    std::function<void()> inChild = {};
};

// GoogleTest finds this by argument-dependent lookup and shows the short description in its output
// instead of the raw bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.what; }

class FailureTest : public testing::TestWithParam<FailureCase> {
protected:
    // Gives each test an older file to lose. The temporary stream is destroyed at the end of the
    // statement, so the text is on disk before any renderer starts.
    void SetUp() override { std::ofstream(folder_ / "old.bmp") << "an older picture"; }

    // Runs one case and compares everything that can be seen of it. It uses only EXPECT checks, so
    // a mismatch does not stop the caller, which can go on to its next case or close its
    // descriptors. It may be called several times in a test; the folder carries over from one call
    // to the next.
    void expectFailure(const FailureCase& c) {
        if (c.arrange) {
            c.arrange(folder_);
        }
        // Taken after arrange and before the run, so that the later comparison shows the
        // renderer's changes alone.
        const auto before = snapshot(folder_);
        const Finished run = test::runRenderer(folder_, c.arguments, c.inChild);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.error;
        // Compares the whole of standard error, so an extra line, such as a note about a seed,
        // fails the case as surely as a wrong message.
        EXPECT_EQ(run.error, "tesvel-render: " + c.message + "\n");
        EXPECT_EQ(run.out, "");
        // Names and contents are both compared: a changed old file, a new output and a partly
        // written file left under some other name would each show up here.
        EXPECT_EQ(snapshot(folder_), before) << "the folder is as it was";
    }

    // Must stay above folder_, whose initialiser calls path() on it: members are initialised in
    // the order of their declaration.
    test::TemporaryFolder temporary_{"render-failure"};
    const fs::path& folder_ = temporary_.path();
};

TEST_P(FailureTest, ExitsWithItsCodeAndOneLineAndTouchesNothing) { expectFailure(GetParam()); }

// Ends the messages of the cases with exit code 2 and is absent from those with exit code 1.
const std::string SeeHelp = " (see 'tesvel-render --help')";

// Refused before any note, the seed's among them, so that standard error holds the one line.
std::string MixedWithMessages(const std::string& output) {
    return "'-o " + output +
           "' would mix the image with the messages on standard error: give another file, or "
           "send standard error elsewhere" +
           SeeHelp;
}

// The sizes sit just past their limits or well beyond them. 16384x16385 is 268451840 pixels, one
// row of 16384 more than the 268435456 allowed, and 65535 is one more than the widest tile. A
// 40000x40000 BMP would take 4800000000 bytes at three bytes a pixel, more than the 4294967296 of
// 4 GiB. In the descriptor cases dup2 makes the copy that survives the start of the renderer,
// since a descriptor made by dup2 is not closed on exec.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailureTest,
    testing::Values(
        FailureCase{"a size past the limit",
                    {"-s", "99999999999x1", "-o", "old.bmp"},
                    2,
                    "size '99999999999x1' is larger than 65535x65535" + SeeHelp},
        FailureCase{"a BMP past its 32-bit size fields",
                    {"-s", "40000x40000", "-o", "old.bmp"},
                    2,
                    "a BMP file holds at most 4 GiB, too little for a 40000x40000 image" + SeeHelp},
        FailureCase{"black that appears in an image past the raster's limit",
                    {"-s", "16384x16385", "-o", "old.bmp", "010000", "010000", "000100", "010000",
                     "010000", "000100", "010000", "010000", "000100"},
                    1,
                    "cannot render a 16384x16385 image of these colours: black appears in this "
                    "image, so it must be held whole, and that is possible only up to "
                    "268435456 pixels (1 GiB), such as 16384x16384 or 65535x4096"},
        FailureCase{"a seed without a preset",
                    {"--seed", "4", "-o", "old.bmp"},
                    2,
                    "option '--seed' needs '--preset'" + SeeHelp},
        FailureCase{"a name without a known ending",
                    {"-o", "old"},
                    2,
                    "cannot tell the format of 'old': end it in .bmp or .png, or give '--format'" +
                        SeeHelp},
        FailureCase{"a missing folder",
                    {"-o", "no/such/old.bmp"},
                    1,
                    "cannot write 'no/such/old.bmp': No such file or directory"},
        FailureCase{"a name with a newline",
                    {"-o", "no/such\nold.bmp"},
                    1,
                    "cannot write $'no/such\\nold.bmp': No such file or directory"},
        FailureCase{"a folder in the file's place",
                    {"-o", "folder.png"},
                    1,
                    "cannot write 'folder.png': Is a directory",
                    [](const fs::path& folder) { fs::create_directory(folder / "folder.png"); }},
        FailureCase{"the image to standard error",
                    {"--preset", "random4", "-s", "8x8", "-o", "/dev/stderr"},
                    2,
                    MixedWithMessages("/dev/stderr")},
        FailureCase{"the image to descriptor 2",
                    {"--preset", "random4", "-s", "8x8", "-o", "/dev/fd/2"},
                    2,
                    MixedWithMessages("/dev/fd/2")},
        FailureCase{"the image to this process's descriptor 2",
                    {"--preset", "random4", "-s", "8x8", "-o", "/proc/self/fd/2"},
                    2,
                    MixedWithMessages("/proc/self/fd/2")},
        FailureCase{
            "the image to standard error by another path",
            {"--preset", "random4", "-s", "8x8", "--format", "bmp", "-o", "/proc/self/fd/../fd/2"},
            2,
            MixedWithMessages("/proc/self/fd/../fd/2")},
        FailureCase{"the image to standard output, which is standard error",
                    {"--preset", "random4", "-s", "8x8", "-o", "-"},
                    2,
                    MixedWithMessages("-"),
                    {},
                    [] { dup2(STDERR_FILENO, STDOUT_FILENO); }},
        FailureCase{"the image to another descriptor of standard error",
                    {"--preset", "random4", "-s", "8x8", "-o", "/dev/fd/3"},
                    2,
                    MixedWithMessages("/dev/fd/3"),
                    {},
                    [] { dup2(STDERR_FILENO, 3); }},
        FailureCase{"a full device",
                    {"--format", "bmp", "-o", "/dev/full"},
                    1,
                    "cannot write '/dev/full': No space left on device"},
        FailureCase{"no threads",
                    {"--threads", "0", "-o", "old.bmp"},
                    2,
                    "threads '0' is not a number from 1 to 1024" + SeeHelp},
        FailureCase{"too many threads",
                    {"--threads=1025", "-o", "old.bmp"},
                    2,
                    "threads '1025' is not a number from 1 to 1024" + SeeHelp},
        FailureCase{"threads in words",
                    {"--threads", "four", "-o", "old.bmp"},
                    2,
                    "threads 'four' is not a number from 1 to 1024" + SeeHelp},
        FailureCase{"an ambiguous abbreviation",
                    {"--s", "3x3", "-o", "old.bmp"},
                    2,
                    "option '--s' is ambiguous: it could be '--size' or '--seed'" + SeeHelp},
        FailureCase{"a value for an option without one",
                    {"--help=3"},
                    2,
                    "option '--help' takes no value" + SeeHelp},
        FailureCase{"a tile of seeds that do not repeat",
                    {"-t", "--preset", "random9", "-o", "old.bmp"},
                    2,
                    "option '--tileable' needs seeds that repeat, and the preset 'random9' does "
                    "not make them: use randomwp" +
                        SeeHelp},
        FailureCase{"a tile of random4",
                    {"--tileable", "--preset", "random4", "-o", "old.bmp"},
                    2,
                    "option '--tileable' needs seeds that repeat, and the preset 'random4' does "
                    "not make them: use randomwp" +
                        SeeHelp},
        FailureCase{"a tile of nine colours that do not repeat",
                    {"-t", "-o", "old.bmp", "111111", "222222", "111111", "333333", "444444",
                     "555555", "111111", "222222", "666666"},
                    2,
                    "option '--tileable' needs seeds that repeat: the four corners must be one "
                    "colour and the right centre must be the left centre" +
                        SeeHelp},
        // The refusal alone: no word about edges of a tile that is not made.
        FailureCase{
            "a tile too wide, one pixel high",
            {"-t", "-s", "65535x1", "-o", "old.bmp", "111111", "222222", "333333", "444444"},
            2,
            "a tile is at most 65534x65534" + SeeHelp},
        FailureCase{"a BMP of many blocks from many threads to a full device",
                    {"-s", "2000x2000", "--threads", "8", "--format", "bmp", "-o", "/dev/full"},
                    1,
                    "cannot write '/dev/full': No space left on device"},
        FailureCase{"a full standard output",
                    {"-o", "-"},
                    1,
                    "cannot write to standard output: No space left on device",
                    {},
                    [] { standardOutputTo(open("/dev/full", O_WRONLY)); }}));

TEST_F(FailureTest, ImageDataIsNotWrittenToATerminal) {
    int terminal = -1;
    int user = -1;
    // Opens a pair of descriptors: terminal is the controlling side and user the side a program
    // sees as its terminal. The null arguments ask for no device name and leave the settings and
    // window size at their defaults.
    if (openpty(&terminal, &user, nullptr, nullptr, nullptr) != 0) {
        GTEST_SKIP() << "no terminal can be opened here: " << std::strerror(errno);
    }
    // Nobody reads the terminal: a write that got through fails instead of waiting.
    fcntl(user, F_SETFL, O_NONBLOCK);
    // Two names for the same descriptor. Each literal becomes a std::string so that the message
    // below can be joined with +.
    for (const std::string output : {"-", "/dev/stdout"}) {
        expectFailure({"image data for a terminal",
                       {"-o", output},
                       2,
                       "'-o " + output +
                           "' would write image data to a terminal: redirect it or give a file" +
                           SeeHelp,
                       {},
                       [user] { dup2(user, STDOUT_FILENO); }});
    }
    // Closed only after both runs: closing the controlling side earlier would hang up the terminal
    // that the renderer has to recognise.
    close(user);
    close(terminal);
}

// A file that standard error writes to keeps its messages and takes no image, under any name.
TEST_F(FailureTest, TheFileOfStandardErrorIsRefusedByItsNameToo) {
    std::ofstream(folder_ / "log.bmp") << "earlier messages\n";
    // This test cannot use expectFailure, because here the folder does change: the message lands
    // in log.bmp. The relative name in the open call relies on the step running inside folder_.
    // O_APPEND keeps the earlier text; without it the message would be written over it from the
    // start of the file.
    const Finished run =
        test::runRenderer(folder_, {"--preset", "random4", "-s", "8x8", "-o", "log.bmp"},
                          [] { dup2(open("log.bmp", O_WRONLY | O_APPEND), STDERR_FILENO); });
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    // The old text followed by the one message is all that log.bmp may hold, so image bytes before
    // or after the message would fail the comparison.
    const std::map<std::string, std::string> expected{
        {"old.bmp", "an older picture"},
        {"log.bmp", "earlier messages\ntesvel-render: " + MixedWithMessages("log.bmp") + "\n"}};
    EXPECT_EQ(snapshot(folder_), expected);
}

#if defined(__SANITIZE_ADDRESS__)
// A constant tested at run time, rather than an #if around the test, keeps the test's body
// compiled in both kinds of build.
constexpr bool AddressSanitizer = true;
#else
constexpr bool AddressSanitizer = false;
#endif

TEST_F(FailureTest, TooLittleMemoryIsSaidPlainly) {
    if (AddressSanitizer) {
        GTEST_SKIP() << "the address sanitizer cannot start in 100 MiB";
    }
    // The pixel count is 36000000. At four bytes each, the rate behind the "268435456 pixels (1
    // GiB)" message above, the image needs 144000000 bytes, while the limit is 104857600.
    expectFailure({"a 100 MiB limit",
                   {"-s", "6000x6000", "-o", "old.png"},
                   1,
                   "not enough memory for a 6000x6000 image",
                   {},
                   [] {
                       // The soft and the hard limit are the same. RLIMIT_AS bounds the whole
                       // address space, so the allocation itself is refused, and the limit stays
                       // in force across exec.
                       const rlimit limit{100 << 20, 100 << 20};
                       setrlimit(RLIMIT_AS, &limit);
                   }});
}

// On a terminal the bar of a write that fails stays where the writing stopped.
TEST_F(FailureTest, AFailedWriteLeavesTheBarShort) {
    // Empty when no terminal could be had, which skips the test instead of failing it.
    const std::optional<test::ShownOnTerminal> run =
        test::runOnTerminal(folder_, {"-s", "2000x2000", "--format", "bmp", "-o", "/dev/full"});
    if (!run) {
        GTEST_SKIP() << "no terminals here (/dev/pts)";
    }
    EXPECT_EQ(run->finished.exitCode, 1);
    const std::string& shown = run->shown;
    const std::string failed = "tesvel-render: cannot write '/dev/full': No space left on device\n";
    // An ASSERT, because the subtraction below would wrap around if the text were shorter than the
    // message.
    ASSERT_TRUE(shown.ends_with(failed)) << shown;
    const std::string bars = shown.substr(0, shown.size() - failed.size());
    // Each redrawing of the bar starts with a carriage return, so the text from the last one on is
    // the bar's final state. With no carriage return at all, substr would throw and the test would
    // fail.
    const std::string last = bars.substr(bars.rfind('\r'));
    // The newline after the percentage puts the error message on a line of its own. An ending such
    // as "40%\n" passes both checks, "100%\n" only the first.
    EXPECT_TRUE(last.ends_with("%\n")) << last;
    EXPECT_FALSE(last.ends_with("100%\n")) << last;
}

// A real file system that fills up, holding an older output of each format.
TEST_F(FailureTest, AFullDiskKeepsTheOldFileOfEitherFormat) {
    test::TinyDisk disk(folder_.string(), 64);
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    }
    // The mount hides the old.bmp that SetUp wrote, so another is made on the small disk. The
    // default 200x100 image has 60000 bytes of pixels at three bytes each, so old and new together
    // would need about 100000 bytes.
    std::ofstream(folder_ / "old.bmp") << std::string(40'000, 'b');
    expectFailure({"BMP", {"-o", "old.bmp"}, 1, "cannot write 'old.bmp': No space left on device"});
    expectFailure({"BMP of many blocks on many threads",
                   {"-s", "2000x2000", "--threads", "8", "-o", "old.bmp"},
                   1,
                   "cannot write 'old.bmp': No space left on device"});
    // Frees the room for the old PNG, whose writing is not checked here: beside the old BMP it
    // might be cut short without notice.
    fs::remove(folder_ / "old.bmp");
    std::ofstream(folder_ / "old.png") << std::string(40'000, 'p');
    // The seed is given so that the run does not depend on a random choice, and its note on
    // standard error is not expected either.
    expectFailure({"PNG",
                   {"-s", "1000x1000", "--preset", "random9", "--seed", "1", "-o", "old.png"},
                   1,
                   "cannot write 'old.png': No space left on device"});
}

}  // namespace
}  // namespace tesvel
