// Many images in one run (--count): where they land, how their failures are told, what a
// reader that leaves or an interruption leaves behind, and how a batch goes on.
#include "tests/cli/Runner.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tesvel {
namespace {

namespace fs = std::filesystem;
using test::Finished;

std::vector<std::string> with(std::vector<std::string> options,
                              const std::vector<std::string>& more) {
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code changing;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, changing)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

int hiddenIn(const fs::path& folder) {
    int hidden = 0;
    for (const std::string& name : namesIn(folder)) {
        hidden += name.starts_with('.') ? 1 : 0;
    }
    return hidden;
}

// Whether the process has ended, leaving it to be waited for.
bool ended(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

// A shell runs its commands with SIGPIPE's default action, whatever the test's own is.
void asFromAShell() { std::signal(SIGPIPE, SIG_DFL); }

class BatchTest : public testing::Test {
protected:
    Finished render(const std::vector<std::string>& arguments) {
        return test::runRenderer(folder_, arguments, asFromAShell);
    }
    fs::path path(const std::string& name) const { return folder_ / name; }

    test::TemporaryFolder temporary_{"render-batch"};
    const fs::path& folder_ = temporary_.path();
};

const std::vector<std::string> Small{"--preset", "random9", "-s", "40x20", "--seed", "10"};

// A FIFO among the files whose reader takes a little and leaves fails that image alone, with
// the reason; the others are made, and nothing hidden is left.
TEST_F(BatchTest, AReaderThatLeavesFailsOnlyItsImage) {
    fs::create_directory(path("out"));
    ASSERT_EQ(mkfifo(path("out/20.bmp").c_str(), 0600), 0);
    // As `head -c 100 out/20.bmp`, open before the writer comes, so that it is never refused.
    const int reader = open(path("out/20.bmp").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::thread head([reader] {
        std::vector<char> buffer(100);
        for (std::size_t got = 0; got < buffer.size();) {
            pollfd readable{reader, POLLIN, 0};
            if (poll(&readable, 1, 30'000) <= 0) {
                break;  // a writer that never writes fails the test below
            }
            const ssize_t read = ::read(reader, buffer.data() + got, buffer.size() - got);
            if (read <= 0 && (readable.revents & POLLHUP) != 0) {
                break;
            }
            got += read > 0 ? static_cast<std::size_t>(read) : 0;
        }
        close(reader);
    });
    const Finished run = render({"--preset", "randomwp", "--seed", "3", "--count", "40", "-s",
                                 "1000x1000", "-o", "out/%d.bmp"});
    head.join();
    EXPECT_EQ(run.signal, 0) << "SIGPIPE is ignored";
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.error, "tesvel-render: cannot write 'out/20.bmp': Broken pipe\n");
    std::set<std::string> expected;
    for (int image = 1; image <= 40; ++image) {
        expected.insert(std::to_string(image) + ".bmp");
    }
    EXPECT_EQ(namesIn(path("out")), expected) << "every image made, nothing hidden left";
    EXPECT_TRUE(fs::is_fifo(path("out/20.bmp")));
}

struct PipeCase {
    const char* what;
    std::vector<std::string> arguments;
    std::string error;
};

void PrintTo(const PipeCase& c, std::ostream* out) { *out << c.what; }

class PipeTest : public BatchTest, public testing::WithParamInterface<PipeCase> {};

// Standard output into a pipe whose reader has gone, as `| head -c 0`: the write fails with the
// reason instead of the process dying of SIGPIPE.
TEST_P(PipeTest, APipeWhoseReaderLeftFailsWithTheReason) {
    int ends[2] = {-1, -1};
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    const Finished run = test::runRenderer(folder_, GetParam().arguments, [&] {
        asFromAShell();
        dup2(ends[1], STDOUT_FILENO);
    });
    close(ends[1]);
    EXPECT_EQ(run.signal, 0) << "SIGPIPE is ignored";
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.error, GetParam().error);
    EXPECT_TRUE(fs::is_empty(folder_));
}

INSTANTIATE_TEST_SUITE_P(
    Pipes, PipeTest,
    testing::Values(
        PipeCase{"an image", with(Small, {"-o", "-"}),
                 "tesvel-render: cannot write to standard output: Broken pipe\n"},
        PipeCase{"the colours of many", with(Small, {"--print-colours", "--count", "100000"}),
                 "tesvel-render: cannot write the colours to standard output: Broken pipe\n"}));

// Names that land on one file, through `..`, a link to a file or a link to a folder, are
// refused before anything is made, naming the first two.
struct SharedCase {
    const char* what;
    std::function<void(const fs::path& folder)> prepare;
    std::string names;
    std::string error;  // empty: every image is made
};

void PrintTo(const SharedCase& c, std::ostream* out) { *out << c.what; }

class SharedFileTest : public BatchTest, public testing::WithParamInterface<SharedCase> {};

TEST_P(SharedFileTest, NamesThatLandOnOneFileAreRefusedBeforeAnyWork) {
    const SharedCase& c = GetParam();
    c.prepare(folder_);
    const std::set<std::string> before = namesIn(folder_);
    const Finished run = render(with(Small, {"--count", "3", "-o", c.names}));
    if (!c.error.empty()) {
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.error, "tesvel-render: " + c.error +
                                 ": give each image a file of its own (see 'tesvel-render "
                                 "--help')\n");
        EXPECT_EQ(namesIn(folder_), before) << "nothing is made";
        return;
    }
    EXPECT_EQ(run.exitCode, 0) << run.error;
    std::set<ino_t> files;
    for (int image = 1; image <= 3; ++image) {
        std::string name = c.names;
        name.replace(name.find("%d"), 2, std::to_string(image));
        struct stat status {};
        ASSERT_EQ(stat(path(name).c_str(), &status), 0) << name;
        files.insert(status.st_ino);
    }
    EXPECT_EQ(files.size(), 3U) << "three files of their own";
}

INSTANTIATE_TEST_SUITE_P(
    Names, SharedFileTest,
    testing::Values(
        SharedCase{"through ..",
                   [](const fs::path& folder) {
                       for (const char* sub : {"x1", "x2", "x3"}) {
                           fs::create_directory(folder / sub);
                       }
                   },
                   "x%d/../same.bmp",
                   "'x1/../same.bmp' and 'x2/../same.bmp' are one file, so image 2 would "
                   "replace image 1"},
        SharedCase{"a link, not yet leading anywhere, to a later image's file",
                   [](const fs::path& folder) { fs::create_symlink("3.bmp", folder / "1.bmp"); },
                   "%d.bmp", "'1.bmp' and '3.bmp' are one file, so image 3 would replace image 1"},
        SharedCase{"a link to another image's folder",
                   [](const fs::path& folder) {
                       fs::create_directory(folder / "d1");
                       fs::create_directory_symlink("d1", folder / "d2");
                       fs::create_directory(folder / "d3");
                   },
                   "d%d/a.bmp",
                   "'d1/a.bmp' and 'd2/a.bmp' are one file, so image 2 would replace image 1"},
        SharedCase{".. after a link, which leads from where the link leads",
                   [](const fs::path& folder) {
                       fs::create_directory(folder / "x1");
                       fs::create_directories(folder / "sub" / "inner");
                       fs::create_directories(folder / "sub" / "other");
                       fs::create_directory_symlink("sub/inner", folder / "x2");
                       fs::create_directory_symlink("sub/other", folder / "x3");
                   },
                   "x%d/../same.bmp",
                   "'x2/../same.bmp' and 'x3/../same.bmp' are one file, so image 3 would "
                   "replace image 2"},
        SharedCase{"hard links, which the written files part",
                   [](const fs::path& folder) {
                       std::ofstream(folder / "1.bmp") << "old";
                       fs::create_hard_link(folder / "1.bmp", folder / "2.bmp");
                   },
                   "%d.bmp", ""},
        SharedCase{"a link to a file of no image",
                   [](const fs::path& folder) {
                       std::ofstream(folder / "other.bmp") << "old";
                       fs::create_symlink("other.bmp", folder / "2.bmp");
                   },
                   "%d.bmp", ""}));

// Whether the text is the pattern, each # in it one or more digits.
bool matches(std::string_view text, std::string_view pattern) {
    while (!pattern.empty() && !text.empty()) {
        if (pattern.front() != '#') {
            if (pattern.front() != text.front()) {
                return false;
            }
            pattern.remove_prefix(1);
            text.remove_prefix(1);
            continue;
        }
        pattern.remove_prefix(1);
        const std::size_t digits = std::min(text.find_first_not_of("0123456789"), text.size());
        if (digits == 0) {
            return false;
        }
        text.remove_prefix(digits);
    }
    return text.empty() && pattern.empty();
}

struct FailingCase {
    const char* what;
    std::function<void(const fs::path& folder)> prepare;
    std::vector<std::string> arguments;
    std::string error;  // the whole of standard error, where # stands for an image's number
    std::vector<std::string> made;
};

void PrintTo(const FailingCase& c, std::ostream* out) { *out << c.what; }

class FailingTest : public BatchTest, public testing::WithParamInterface<FailingCase> {};

// Each failure is told once: a folder that takes no files stops the batch with one line, while
// folders of their own fail only their images.
TEST_P(FailingTest, EachFailureIsToldOnce) {
    const FailingCase& c = GetParam();
    c.prepare(folder_);
    const Finished run = render(with(Small, c.arguments));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(matches(run.error, c.error)) << run.error;
    for (const std::string& name : c.made) {
        EXPECT_TRUE(fs::is_regular_file(path(name))) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailingTest,
    testing::Values(
        FailingCase{"a missing folder for every image",
                    [](const fs::path&) {},
                    {"--count", "100000", "-o", "missing/w-%d.bmp"},
                    "tesvel-render: cannot write 'missing/w-#.bmp': No such file or "
                    "directory; the folder 'missing' takes no files, so the other images are "
                    "not made\n",
                    {}},
        FailingCase{"the same one after another",
                    [](const fs::path&) {},
                    {"--count", "100000", "--threads", "1", "-o", "missing/w-%d.bmp"},
                    "tesvel-render: cannot write 'missing/w-1.bmp': No such file or "
                    "directory; the folder 'missing' takes no files, so the other images are "
                    "not made\n",
                    {}},
        FailingCase{"a missing folder of one image's own",
                    [](const fs::path& folder) {
                        fs::create_directory(folder / "d1");
                        fs::create_directory(folder / "d3");
                    },
                    {"--count", "3", "-o", "d%d/w.bmp"},
                    "tesvel-render: cannot write 'd2/w.bmp': No such file or directory\n",
                    {"d1/w.bmp", "d3/w.bmp"}}));

// Interrupted part-way, a batch has told each failure so far, and holds the first images, each
// whole, and after them only images made while those in flight were: it can go on from there.
TEST_F(BatchTest, AnInterruptedBatchHasToldItsFailuresAndHoldsTheFirstImages) {
    constexpr int AtOnce = 4;  // the threads asked for, the most images side by side
    fs::create_directory(path("w-3.bmp"));
    const test::Running running = test::startRenderer(
        folder_,
        with(Small, {"--threads", std::to_string(AtOnce), "--count", "100000", "-o", "w-%d.bmp"}),
        asFromAShell);
    bool underWay = false;
    while (!underWay && !ended(running.pid)) {
        underWay = namesIn(folder_).size() >= 200;
    }
    ASSERT_TRUE(underWay) << "it ended before it could be interrupted";
    kill(running.pid, SIGINT);
    const Finished run = test::finish(running);
    EXPECT_EQ(run.signal, SIGINT);
    EXPECT_EQ(run.error, "tesvel-render: cannot write 'w-3.bmp': Is a directory\n");
    EXPECT_EQ(hiddenIn(folder_), 0);
    std::set<int> made;
    for (const std::string& name : namesIn(folder_)) {
        made.insert(std::stoi(name.substr(2)));
    }
    int first = 0;  // images 1 to `first` are all there
    while (made.contains(first + 1)) {
        ++first;
    }
    EXPECT_GE(first, 1);
    // Only the images in flight when it ended are missing before the last one made: one for
    // each thread but the last one's.
    std::vector<int> missing;
    for (int image = first + 1; image < *made.rbegin(); ++image) {
        if (!made.contains(image)) {
            missing.push_back(image);
        }
    }
    EXPECT_LT(missing.size(), static_cast<std::size_t>(AtOnce))
        << "images 1 to " << first << " and others up to " << *made.rbegin() << ", "
        << missing.size() << " missing";
}

struct GoOnCase {
    std::uint32_t seed;
    int count;
    int made;  // the images an interrupted batch holds
};

void PrintTo(const GoOnCase& c, std::ostream* out) {
    *out << "--seed " << c.seed << " --count " << c.count << ", " << c.made << " made";
}

class GoOnTest : public BatchTest, public testing::WithParamInterface<GoOnCase> {};

// As the README says: image k + 1 of a batch from seed S is what a batch from S + k (wrapping
// past 4294967295 to 0) makes first, and so on to the end.
TEST_P(GoOnTest, ABatchGoesOnFromTheSeedPlusTheImagesMade) {
    const GoOnCase& c = GetParam();
    const std::vector<std::string> image{"--preset", "randomwp", "-s", "24x16", "--seed"};
    const Finished whole = render(
        with(image, {std::to_string(c.seed), "--count", std::to_string(c.count), "-o", "a%d.bmp"}));
    ASSERT_EQ(whole.exitCode, 0) << whole.error;
    const std::uint32_t next = c.seed + static_cast<std::uint32_t>(c.made);
    const Finished rest = render(with(image, {std::to_string(next), "--count",
                                              std::to_string(c.count - c.made), "-o", "b%d.bmp"}));
    ASSERT_EQ(rest.exitCode, 0) << rest.error;
    for (int image = c.made + 1; image <= c.count; ++image) {
        const std::string again = "b" + std::to_string(image - c.made) + ".bmp";
        EXPECT_TRUE(test::contentOf(path("a" + std::to_string(image) + ".bmp")) ==
                    test::contentOf(path(again)))
            << "image " << image << " and " << again;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, GoOnTest,
                         testing::Values(GoOnCase{5, 6, 3}, GoOnCase{4294967294U, 4, 1},
                                         GoOnCase{4294967290U, 9, 7}));

}  // namespace
}  // namespace tesvel
