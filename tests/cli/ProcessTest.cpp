// tesvel-render as a process, seen from outside: the threads it starts, how it ends under an
// address-space, a process or a file-size limit, and what a signal leaves behind.
#include "generation/Raster.h"
#include "tests/cli/Runner.h"
#include "tests/support/FifoReader.h"
#include "tests/support/Files.h"
#include "tests/support/Protection.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/WithoutProc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tesvel {
namespace {

namespace fs = std::filesystem;
using test::Finished;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitizer = true;
#else
constexpr bool AddressSanitizer = false;
#endif

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Colours whose means never come out black, and the desktop program's start, which is
// mostly black and takes the whole raster.
const std::vector<std::string> Streamed{"#ff0000", "808080",  "#00FF00", "#808080", "#808080",
                                        "#808080", "#0000ff", "#808080", "#ffffff"};
const std::vector<std::string> Blackish{};

std::vector<std::string> with(std::vector<std::string> options,
                              const std::vector<std::string>& more) {
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

class ProcessTest : public testing::Test {
protected:
    test::TemporaryFolder temporary_{"render-process"};
    const fs::path& folder_ = temporary_.path();
};

// Whether the process has ended, leaving it to be waited for.
bool ended(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

// The most threads the process had at once while it wrote the image to a FIFO that is read
// slowly enough to see them. A writer that never opens or never closes the FIFO fails the test
// within half a minute instead of hanging it.
int mostThreadsWhileWriting(const fs::path& folder, const std::vector<std::string>& arguments) {
    const fs::path fifo = folder / "pipe.bmp";
    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Open before the writer starts, so that its opening never waits.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    const test::Running running = test::startRenderer(folder, with(arguments, {"-o", "pipe.bmp"}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int most = 0;
    bool opened = false;
    bool closed = false;
    std::vector<char> buffer(1 << 16);
    while (!closed && std::chrono::steady_clock::now() < deadline) {
        pollfd watched{reader, POLLIN, 0};
        if (poll(&watched, 1, 100) <= 0) {
            // Linux reports no hang-up before the first writer: one that ended without
            // opening the FIFO never will.
            if (!opened && ended(running.pid)) {
                break;
            }
            continue;
        }
        const ssize_t got = read(reader, buffer.data(), buffer.size());
        opened = opened || got > 0 || (watched.revents & POLLHUP) != 0;
        closed = got == 0 && opened;
        const fs::path tasks = "/proc/" + std::to_string(running.pid) + "/task";
        std::error_code gone;
        const auto count = std::distance(fs::directory_iterator(tasks, gone), {});
        most = std::max(most, static_cast<int>(count));
    }
    close(reader);
    EXPECT_TRUE(closed) << "the writer wrote the FIFO and closed it";
    if (!closed) {
        kill(running.pid, SIGKILL);
    }
    const Finished run = test::finish(running);
    EXPECT_EQ(run.exitCode, 0) << run.error;
    fs::remove(fifo);
    return most;
}

TEST_F(ProcessTest, ImagesUnder400000PixelsTakeOneThreadWhateverIsAsked) {
    EXPECT_EQ(mostThreadsWhileWriting(folder_, with({"-s", "800x499", "--threads", "8"}, Streamed)),
              1);
    EXPECT_EQ(mostThreadsWhileWriting(folder_, {"-s", "499x800", "--threads", "1000"}), 1);
    const int larger =
        mostThreadsWhileWriting(folder_, with({"-s", "1024x1024", "--threads", "4"}, Streamed));
    EXPECT_GE(larger, 2) << "a mebipixel may take more";
    EXPECT_LE(larger, 4) << "never more than asked";
}

// Under each address-space limit, on each thread count and format: the image as it is without
// a limit, or the one line about memory with nothing left behind; never a signal.
constexpr const char* LimitSize = "3000x3000";

struct LimitCase {
    std::uint64_t mebibytes;
    std::string threads;
    std::string format;
    bool streamed;
    std::string size = LimitSize;
    std::uint64_t enough = 512;  // the limit from which the image must be written
};

void PrintTo(const LimitCase& c, std::ostream* out) {
    *out << c.size << " under " << c.mebibytes << " MiB, " << c.threads << " threads, " << c.format
         << ", " << (c.streamed ? "streamed" : "whole raster");
}

// The image without a limit, rendered once for each set of arguments.
const std::string& unlimited(const std::vector<std::string>& arguments) {
    static std::map<std::vector<std::string>, std::string> images;
    auto [at, fresh] = images.try_emplace(arguments);
    if (fresh) {
        const test::TemporaryFolder folder("render-unlimited");
        const Finished run = test::runRenderer(folder.path(), with(arguments, {"-o", "-"}));
        EXPECT_EQ(run.exitCode, 0) << run.error;
        at->second = run.out;
    }
    return at->second;
}

class LimitTest : public testing::TestWithParam<LimitCase> {
protected:
    test::TemporaryFolder temporary_{"render-limit"};
    const fs::path& folder_ = temporary_.path();
};

TEST_P(LimitTest, WritesTheImageOrSaysThereIsNotEnoughMemory) {
    if (AddressSanitizer) {
        GTEST_SKIP() << "the address sanitizer reserves terabytes and cannot start under a limit";
    }
    const LimitCase& c = GetParam();
    const std::vector<std::string> image =
        with({"-s", c.size, "--format", c.format}, c.streamed ? Streamed : Blackish);
    const std::string& expected = unlimited(image);
    const std::string name = "out." + c.format;
    const Finished run = test::runRenderer(
        folder_, with(image, {"--threads", c.threads, "-o", name}), [bytes = c.mebibytes << 20] {
            const rlimit limit{bytes, bytes};
            setrlimit(RLIMIT_AS, &limit);
        });
    ASSERT_EQ(run.signal, 0) << "ended by signal " << run.signal << ": " << run.error;
    if (run.exitCode == 0) {
        EXPECT_EQ(run.error, "");
        EXPECT_EQ(namesIn(folder_), std::set<std::string>{name});
        EXPECT_TRUE(test::contentOf(folder_ / name) == expected) << "the image as without a limit";
    } else {
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.error, "tesvel-render: not enough memory for a " + c.size + " image\n");
        EXPECT_TRUE(namesIn(folder_).empty()) << "no file and no temporary";
    }
    if (c.mebibytes >= c.enough) {
        EXPECT_EQ(run.exitCode, 0) << "this much is enough";
    }
    if (c.mebibytes <= 16) {
        EXPECT_EQ(run.exitCode, 1) << "this little is not";
    }
}

std::vector<LimitCase> limitCases() {
    std::vector<LimitCase> cases;
    for (const std::uint64_t mebibytes : {16, 40, 64, 100, 160, 256, 512}) {
        for (const std::string threads : {"1", "4", "15", "1024"}) {
            for (const std::string format : {"bmp", "png"}) {
                for (const bool streamed : {true, false}) {
                    cases.push_back({mebibytes, threads, format, streamed});
                }
            }
        }
    }
    // Past the raster's limit, seeds that need the check stream in little memory: no raster
    // is counted that could never be made.
    for (const std::uint64_t mebibytes : {64, 100}) {
        for (const std::string threads : {"1", "15"}) {
            for (const std::string format : {"bmp", "png"}) {
                cases.push_back({mebibytes, threads, format, true, "20000x2000", 64});
            }
        }
    }
    // Where black may appear and its raster could not fit, the image is planned as streamed and
    // made as long as no black appears; where black is there, the raster is refused.
    for (const std::uint64_t mebibytes : {97, 128}) {
        for (const std::string threads : {"1", "15"}) {
            for (const std::string format : {"bmp", "png"}) {
                for (const bool streamed : {true, false}) {
                    cases.push_back({mebibytes, threads, format, streamed, "6000x5000",
                                     streamed ? 97U : 1024U});
                }
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Limits, LimitTest, testing::ValuesIn(limitCases()));

// Many images side by side under each address-space limit: every file as alone without a limit,
// or the one line about memory with nothing left behind.
TEST_F(ProcessTest, ManyImagesAtOnceFitTheAddressSpaceOrSaySo) {
    if (AddressSanitizer) {
        GTEST_SKIP() << "the address sanitizer reserves terabytes and cannot start under a limit";
    }
    const std::vector<std::string> image{"--preset", "random4", "-s", "1000x1000", "--seed"};
    std::vector<std::string> alone;
    for (const std::string seed : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}) {
        alone.push_back(test::runRenderer(folder_, with(image, {seed, "-o", "-"})).out);
    }
    for (const std::uint64_t mebibytes : {16, 56, 64, 80, 100, 160}) {
        const test::TemporaryFolder folder("render-count-limit");
        const Finished run =
            test::runRenderer(folder.path(), with(image, {"1", "--count", "10", "-o", "%d.bmp"}),
                              [bytes = mebibytes << 20] {
                                  const rlimit limit{bytes, bytes};
                                  setrlimit(RLIMIT_AS, &limit);
                              });
        ASSERT_EQ(run.signal, 0) << mebibytes << " MiB: " << run.error;
        if (run.exitCode == 0) {
            EXPECT_EQ(run.error, "") << mebibytes << " MiB";
            for (std::size_t i = 0; i < alone.size(); ++i) {
                EXPECT_TRUE(test::contentOf(folder.path() / (std::to_string(i + 1) + ".bmp")) ==
                            alone[i])
                    << mebibytes << " MiB, image " << i + 1;
            }
        } else {
            EXPECT_EQ(run.exitCode, 1) << mebibytes << " MiB";
            EXPECT_EQ(run.error, "tesvel-render: not enough memory for a 1000x1000 image\n");
            EXPECT_TRUE(namesIn(folder.path()).empty()) << "no file and no temporary";
        }
        if (mebibytes >= 100) {
            EXPECT_EQ(run.exitCode, 0) << mebibytes << " MiB is enough";
        }
    }
}

// In a container or a chroot without /proc, what the process holds cannot be read: a small
// image under a limit is made, replacing an old file, and the note says what was not measured.
TEST_F(ProcessTest, WithoutProcASmallImageIsMadeUnderALimitAndTheNoteSaysWhy) {
    if (AddressSanitizer) {
        GTEST_SKIP() << "the address sanitizer reserves terabytes and cannot start under a limit";
    }
    if (!test::withoutProc([] { return std::string(); })) {
        GTEST_SKIP() << "cannot hide /proc here (needs root)";
    }
    const std::vector<std::string> image{"--preset", "random4", "-s",       "100x100",
                                         "--seed",   "7",       "--format", "png"};
    const std::string expected = unlimited(image);
    std::ofstream(folder_ / "out.png") << "old";
    const Finished run = test::runRenderer(folder_, with(image, {"-o", "out.png"}), [] {
        const rlimit limit{std::uint64_t{512} << 20, std::uint64_t{512} << 20};
        if (!test::hideProc() || setrlimit(RLIMIT_AS, &limit) != 0) {
            _exit(99);
        }
    });
    ASSERT_EQ(run.exitCode, 0) << run.error;
    EXPECT_EQ(run.error,
              "tesvel-render: the memory in use cannot be measured without /proc: the whole limit "
              "is planned for\n");
    EXPECT_TRUE(test::contentOf(folder_ / "out.png") == expected) << "the image as without a limit";
    EXPECT_EQ(namesIn(folder_), std::set<std::string>{"out.png"});
}

// The folder turns read-only while the image is written: the rename fails, and so does the
// removal of the hidden file, which the failure's line names so that someone can remove it. The
// renderer is held still while the folder changes, so that it cannot finish first.
TEST_F(ProcessTest, AHiddenFileThatCannotBeRemovedIsNamedInTheFailure) {
    if (geteuid() != 0 || !test::UnprivilegedScope::user()) {
        GTEST_SKIP() << "needs root, to run as a user whom a read-only folder binds";
    }
    const uid_t user = *test::UnprivilegedScope::user();
    const gid_t group = *test::UnprivilegedScope::group();
    const fs::path out = folder_ / "out";
    fs::create_directory(out);
    ASSERT_EQ(chown(out.c_str(), user, group), 0);
    const test::Running running = test::startRenderer(
        out, {"--preset", "random4", "-s", "6000x6000", "--seed", "1", "-o", "x.png"},
        [user, group] {
            if (!test::becomeUser(user, group)) {
                _exit(126);
            }
        });
    const auto hidden = [&out] {
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(out)) {
            if (entry.path().filename().string().front() == '.') {
                found.push_back(entry.path().filename().string());
            }
        }
        return found;
    };
    while (hidden().empty() && !ended(running.pid)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(running.pid, SIGSTOP);
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec);
    kill(running.pid, SIGCONT);
    const Finished run = test::finish(running);
    const std::vector<std::string> left = hidden();
    fs::permissions(out, fs::perms::owner_all);
    ASSERT_EQ(left.size(), 1U) << "the hidden file was there while the folder changed: "
                               << run.error;
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.error.find("; the hidden file '" + left.front() +
                             "' is left behind: Permission denied\n"),
              std::string::npos)
        << run.error;
    EXPECT_FALSE(fs::exists(out / "x.png"));
}

// As another user in a shared folder, as /tmp is: the image is not handed to a FIFO of user
// 1002's, which `echo > shared/wall.png` would not open either.
TEST_F(ProcessTest, AnotherUsersFifoInASharedFolderIsRefusedAsTheShellIsRefused) {
    if (geteuid() != 0 || !test::UnprivilegedScope::user()) {
        GTEST_SKIP() << "needs root, to own a FIFO of another user and to run as a third";
    }
    const uid_t user = *test::UnprivilegedScope::user();
    const gid_t group = *test::UnprivilegedScope::group();
    fs::permissions(folder_, fs::perms::others_exec, fs::perm_options::add);
    const fs::path shared = folder_ / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    const fs::path fifo = shared / "wall.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(chmod(fifo.c_str(), 0666), 0);
    ASSERT_EQ(chown(fifo.c_str(), user == 1002 ? 1003 : 1002, static_cast<gid_t>(-1)), 0);
    const test::Protection protection("protected_fifos", "1");
    if (!protection.ok()) {
        GTEST_SKIP() << "fs.protected_fifos cannot be set here";
    }
    test::FifoReader reader(fifo);
    const Finished run = test::runRenderer(
        folder_, {"--preset", "random4", "-s", "8x8", "-o", "shared/wall.png"}, [user, group] {
            if (!test::becomeUser(user, group)) {
                _exit(126);
            }
        });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.error.find("cannot write 'shared/wall.png': Permission denied\n"),
              std::string::npos)
        << run.error;
    EXPECT_EQ(reader.received(), std::nullopt) << "the FIFO's reader got nothing";
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// A sticky folder lets only a file's owner replace it. The folder's name in the line is quoted as
// every other name the renderer prints, so that a quote in it cannot end the quoting early.
TEST_F(ProcessTest, AFolderThatRefusesTheRenameIsNamedQuotedAsTheShellQuotesIt) {
    if (geteuid() != 0 || !test::UnprivilegedScope::user()) {
        GTEST_SKIP() << "needs root, to own a file in a shared folder and to run as another user";
    }
    const uid_t user = *test::UnprivilegedScope::user();
    const gid_t group = *test::UnprivilegedScope::group();
    fs::permissions(folder_, fs::perms::others_exec, fs::perm_options::add);
    const fs::path shared = folder_ / "it's shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    std::ofstream(shared / "wall.png") << "root's";
    ASSERT_EQ(chmod((shared / "wall.png").c_str(), 0666), 0);
    const Finished run = test::runRenderer(
        folder_, {"--preset", "random4", "-s", "8x8", "-o", "it's shared/wall.png"}, [user, group] {
            if (!test::becomeUser(user, group)) {
                _exit(126);
            }
        });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.error.find(": the folder 'it'\\''s shared' lets only the file's owner replace "
                             "it,"),
              std::string::npos)
        << run.error;
    EXPECT_EQ(test::contentOf(shared / "wall.png"), "root's");
}

// Writes text to a file that exists, as the kernel's control files want it: in one write.
bool writeText(const std::string& file, const std::string& text) {
    const int fd = open(file.c_str(), O_WRONLY | O_CLOEXEC);
    const bool written =
        fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return (fd < 0 || close(fd) == 0) && written;
}

// A control group of its own with at most `most` processes, for children that join it; removed
// at the end. Made only by root, where the pids controller is mounted and may be written.
class PidsGroup {
public:
    explicit PidsGroup(int most) {
        for (const fs::path base : {"/sys/fs/cgroup/pids", "/sys/fs/cgroup"}) {
            const fs::path made = base / ("tesvel-test-" + std::to_string(getpid()));
            std::error_code error;
            if (!fs::create_directory(made, error)) {
                continue;
            }
            if (writeText(made / "pids.max", std::to_string(most))) {
                path_ = made;
                procs_ = made / "cgroup.procs";
                return;
            }
            fs::remove(made, error);
        }
    }
    ~PidsGroup() {
        std::error_code error;
        fs::remove(path_, error);
    }
    PidsGroup(const PidsGroup&) = delete;
    PidsGroup& operator=(const PidsGroup&) = delete;

    bool made() const { return !path_.empty(); }
    // In a child: moves it into the group.
    bool join() const { return writeText(procs_, "0"); }

private:
    fs::path path_;
    std::string procs_;
};

// Under each process limit, for seeds that stream after the check and for a whole raster: the
// image as without a limit, on the threads that could start; never a signal, and nothing left
// beside it. The user's limit is tried as a user whose processes are counted from none.
enum class Counted { ByUser, ByGroup };

struct ProcessLimitCase {
    Counted counted;
    int processes;
};

void PrintTo(const ProcessLimitCase& c, std::ostream* out) {
    *out << c.processes << (c.counted == Counted::ByUser ? " for the user" : " in the cgroup");
}

class ProcessLimitTest : public testing::TestWithParam<ProcessLimitCase> {
protected:
    test::TemporaryFolder temporary_{"render-processes"};
    const fs::path& folder_ = temporary_.path();
};

TEST_P(ProcessLimitTest, WritesTheExactImageOnTheThreadsThatCanStart) {
    const ProcessLimitCase& c = GetParam();
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root, to run as a user whose processes are counted from none, or "
                        "to make a control group";
    }
    const PidsGroup pids(c.processes);
    if (c.counted == Counted::ByGroup && !pids.made()) {
        GTEST_SKIP() << "no control group with a pids.max can be made here";
    }
    const uid_t user = test::unusedUser();
    ASSERT_EQ(chown(folder_.c_str(), user, user), 0);
    const std::function<void()> limited = [&] {
        const auto processes = static_cast<rlim_t>(c.processes);
        const rlimit limit{processes, processes};
        const bool done = c.counted == Counted::ByGroup ? pids.join()
                                                        : setrlimit(RLIMIT_NPROC, &limit) == 0 &&
                                                              test::becomeUser(user, user);
        if (!done) {
            _exit(126);
        }
        if (AddressSanitizer) {
            // Its leak check starts a process of its own at the end, which the limit refuses.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        }
    };
    for (const bool streamed : {true, false}) {
        const std::vector<std::string> image =
            with({"-s", "2000x2000", "--threads", "15", "--format", "png"},
                 streamed ? Streamed : Blackish);
        const Finished run = test::runRenderer(folder_, with(image, {"-o", "out.png"}), limited);
        const char* what = streamed ? "streamed" : "whole raster";
        ASSERT_EQ(run.signal, 0) << what << ": ended by signal " << run.signal << ": " << run.error;
        EXPECT_EQ(run.exitCode, 0) << what << ": " << run.error;
        EXPECT_EQ(run.error, "") << what;
        EXPECT_EQ(namesIn(folder_), std::set<std::string>{"out.png"}) << what;
        EXPECT_TRUE(test::contentOf(folder_ / "out.png") == unlimited(image)) << what;
        fs::remove(folder_ / "out.png");
    }
}

std::vector<ProcessLimitCase> processLimitCases() {
    std::vector<ProcessLimitCase> cases;
    for (const int processes : {1, 2, 3, 4, 6, 9, 12, 16}) {
        cases.push_back({Counted::ByUser, processes});
    }
    for (const int processes : {1, 2, 5, 16}) {
        cases.push_back({Counted::ByGroup, processes});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Processes, ProcessLimitTest, testing::ValuesIn(processLimitCases()));

// Interrupted while it writes, it removes its temporary and dies of the same signal; the older
// file is as it was.
TEST_F(ProcessTest, ASignalRemovesTheTemporaryAndEndsTheProcessWithThatSignal) {
    const std::string side = "16384";
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        std::ofstream(folder_ / "keep.png") << "an older picture";
        const test::Running running = test::startRenderer(
            folder_, with({"-s", side + "x" + side, "-o", "keep.png"}, Streamed));
        // Wait for the temporary beside keep.png, or for the process to end on its own.
        bool writing = false;
        int status = 0;
        while (!writing && waitpid(running.pid, &status, WNOHANG) == 0) {
            writing = namesIn(folder_).size() > 1;
            std::this_thread::yield();
        }
        ASSERT_TRUE(writing) << "it ended before it could be interrupted";
        kill(running.pid, signal);
        const Finished run = test::finish(running);
        EXPECT_EQ(run.signal, signal) << run.error;
        EXPECT_EQ(namesIn(folder_), std::set<std::string>{"keep.png"}) << "no temporary";
        EXPECT_EQ(test::contentOf(folder_ / "keep.png"), "an older picture");
    }
}

// Images made side by side each have their hidden file; a signal removes every one of them.
TEST_F(ProcessTest, ASignalAmongManyImagesAtOnceLeavesNoHiddenFile) {
    // More at once than the registry of hidden files holds, were they not kept to it, and each
    // long enough to be caught in the middle.
    const test::Running running =
        test::startRenderer(folder_, {"--preset", "randomwp", "-s", "1000x1000", "--threads", "32",
                                      "--count", "1000", "-o", "%04d.bmp"});
    const auto hidden = [&] {
        std::error_code changing;
        int count = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder_, changing)) {
            count += entry.path().filename().string().starts_with('.') ? 1 : 0;
        }
        return count;
    };
    // Once the first images are written, so that the rest are well under way.
    bool writing = false;
    while (!writing && !ended(running.pid)) {
        writing = namesIn(folder_).size() >= 40 && hidden() > 0;
    }
    ASSERT_TRUE(writing) << "it ended before it could be interrupted";
    kill(running.pid, SIGTERM);
    const Finished run = test::finish(running);
    EXPECT_EQ(run.signal, SIGTERM) << run.error;
    EXPECT_EQ(hidden(), 0) << "no hidden file is left";
}

// Whether the process holds the file open for writing: the one the test reads it with is open
// for reading only, and the child holds that too until it starts the program.
bool writing(pid_t pid, const fs::path& file) {
    const std::string process = "/proc/" + std::to_string(pid);
    std::error_code gone;
    for (const fs::directory_entry& fd : fs::directory_iterator(process + "/fd", gone)) {
        if (fs::read_symlink(fd.path(), gone) != file) {
            continue;
        }
        std::ifstream info(process + "/fdinfo/" + fd.path().filename().string());
        std::string field;
        int flags = 0;
        while (info >> field && field != "flags:") {
        }
        if (info >> std::oct >> flags && (flags & O_ACCMODE) == O_WRONLY) {
            return true;
        }
    }
    return false;
}

// Writing straight into a FIFO, it makes no file of its own. It opens the FIFO only after its
// handlers are in place, so the signal meets them rather than the default action.
TEST_F(ProcessTest, ASignalBeforeAnyFileEndsItWithThatSignalToo) {
    const fs::path fifo = folder_ / "pipe.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Never read: the writer waits on the full FIFO until the signal comes.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const test::Running running =
        test::startRenderer(folder_, with({"-s", "4000x4000", "-o", "pipe.png"}, Streamed));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool opened = false;
    while (!opened && !ended(running.pid) && std::chrono::steady_clock::now() < deadline) {
        opened = writing(running.pid, fs::canonical(fifo));
        std::this_thread::yield();
    }
    EXPECT_TRUE(opened) << "it opened the FIFO";
    kill(running.pid, opened ? SIGTERM : SIGKILL);
    // One that lives on after the signal fails the test within half a minute instead of
    // hanging it.
    while (!ended(running.pid) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended(running.pid)) {
        ADD_FAILURE() << "the signal did not end it";
        kill(running.pid, SIGKILL);
    }
    const Finished run = test::finish(running);
    close(reader);
    EXPECT_EQ(run.signal, SIGTERM) << run.error;
    EXPECT_EQ(namesIn(folder_), std::set<std::string>{"pipe.png"});
}

// Past a file-size limit (ulimit -f) the write fails as any other, instead of the process dying
// of SIGXFSZ with its hidden file left.
TEST_F(ProcessTest, AFileSizeLimitFailsTheWriteAndKeepsTheOldFile) {
    std::ofstream(folder_ / "keep.bmp") << "an older picture";
    const Finished run =
        test::runRenderer(folder_, with({"-s", "2000x2000", "-o", "keep.bmp"}, Streamed), [] {
            const rlimit limit{100 << 10, 100 << 10};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    EXPECT_EQ(run.signal, 0) << run.error;
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.error, "tesvel-render: cannot write 'keep.bmp': File too large\n");
    EXPECT_EQ(namesIn(folder_), std::set<std::string>{"keep.bmp"}) << "no temporary";
    EXPECT_EQ(test::contentOf(folder_ / "keep.bmp"), "an older picture");
}

// Started with SIGHUP ignored, as nohup starts it, it is not ended by one: it writes the whole
// image into a FIFO that is read only after the signal.
TEST_F(ProcessTest, ASignalIgnoredAtTheStartStaysIgnored) {
    const fs::path fifo = folder_ / "pipe.bmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const test::Running running =
        test::startRenderer(folder_, with({"-s", "512x512", "-o", "pipe.bmp"}, Streamed),
                            [] { signal(SIGHUP, SIG_IGN); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool opened = false;
    while (!opened && !ended(running.pid) && std::chrono::steady_clock::now() < deadline) {
        opened = writing(running.pid, fs::canonical(fifo));
        std::this_thread::yield();
    }
    ASSERT_TRUE(opened) << "it opened the FIFO";
    // The FIFO holds less than the image, so the writer is still at it.
    kill(running.pid, SIGHUP);
    std::size_t received = 0;
    bool closed = false;
    std::vector<char> buffer(1 << 16);
    while (!closed && std::chrono::steady_clock::now() < deadline) {
        pollfd watched{reader, POLLIN, 0};
        if (poll(&watched, 1, 100) > 0) {
            const ssize_t got = read(reader, buffer.data(), buffer.size());
            received += static_cast<std::size_t>(std::max<ssize_t>(got, 0));
            closed = got == 0;
        }
    }
    close(reader);
    if (!closed) {
        kill(running.pid, SIGKILL);
    }
    const Finished run = test::finish(running);
    EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal;
    EXPECT_EQ(run.exitCode, 0) << run.error;
    EXPECT_EQ(received, 54U + 512 * 512 * 3) << "the whole image";
}

// Another user's link in a sticky folder that anyone may write, as /tmp is, where the kernel
// protects such links: the kernel's answer, with nothing written and nothing left behind.
TEST_F(ProcessTest, AnotherUsersLinkInASharedFolderIsRefusedAsTheKernelRefusesIt) {
    const passwd* nobody = getpwnam("nobody");
    if (geteuid() != 0 || nobody == nullptr) {
        GTEST_SKIP() << "needs root and the user nobody to plant another user's link";
    }
    const uid_t user = nobody->pw_uid;
    const gid_t group = nobody->pw_gid;
    fs::permissions(folder_, fs::perms::all);
    const fs::path shared = folder_ / "s";
    const fs::path far = folder_ / "far";
    fs::create_directory(shared);
    fs::create_directory(far);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    fs::permissions(far, fs::perms::all);
    std::ofstream(far / "important.png") << "an older picture";
    ASSERT_EQ(chown((far / "important.png").c_str(), user, group), 0);
    fs::create_symlink(far / "important.png", shared / "out.png");
    fs::create_symlink(far / "created.png", shared / "new.png");
    const uid_t other = user == 1002 ? 1003 : 1002;
    ASSERT_EQ(lchown((shared / "out.png").c_str(), other, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(lchown((shared / "new.png").c_str(), other, static_cast<gid_t>(-1)), 0);
    const test::LinkProtection protection("1");
    if (!protection.ok()) {
        GTEST_SKIP() << "fs.protected_symlinks cannot be set here";
    }
    for (const std::string name : {"s/out.png", "s/new.png"}) {
        const Finished run =
            test::runRenderer(folder_, with({"-s", "4x4", "-o", name}, Streamed), [&] {
                if (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(user) != 0) {
                    _exit(126);
                }
            });
        EXPECT_EQ(run.exitCode, 1) << name;
        EXPECT_EQ(run.error, "tesvel-render: cannot write '" + name + "': Permission denied\n");
    }
    EXPECT_EQ(test::contentOf(far / "important.png"), "an older picture");
    EXPECT_EQ(namesIn(far), std::set<std::string>{"important.png"}) << "nothing made there";
    EXPECT_EQ(namesIn(shared), (std::set<std::string>{"new.png", "out.png"}));
}

}  // namespace
}  // namespace tesvel
