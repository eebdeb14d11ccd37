#include "fileio/Interrupt.h"

#include "fileio/SafeWrite.h"

#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tesvel::fileio {
namespace {

namespace fs = std::filesystem;

// Makes the file through the registry and closes it; it stays registered.
void make(const fs::path& path) {
    const int fd =
        openTemporary(AT_FDCWD, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << path;
    close(fd);
}

// Threads that register and forget files while others look for a file that is not there, as
// several writes at once do, free every slot they took and only their own: the signal that
// follows removes the one file still registered and none of those that were forgotten, as if
// renamed into place.
TEST(InterruptTest, FilesForgottenOnManyThreadsAtOnceSurviveTheSignal) {
    const test::TemporaryFolder temporary("interrupt");
    const fs::path& folder = temporary.path();
    constexpr int Owners = 4;
    constexpr int Rounds = 300;
    std::atomic<bool> done = false;
    std::vector<std::thread> searchers;
    for (int t = 0; t < 4; ++t) {
        searchers.emplace_back([&done] {
            while (!done) {
                forgetTemporary(AT_FDCWD, "never registered");
            }
        });
    }
    std::vector<std::thread> owners;
    for (int t = 0; t < Owners; ++t) {
        owners.emplace_back([&folder, t] {
            for (int round = 0; round < Rounds; ++round) {
                const fs::path kept = folder / (std::to_string(t) + "-" + std::to_string(round));
                make(kept);
                forgetTemporary(AT_FDCWD, kept.c_str());
            }
        });
    }
    for (std::thread& thread : owners) {
        thread.join();
    }
    done = true;
    for (std::thread& thread : searchers) {
        thread.join();
    }

    const fs::path pending = folder / "pending";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        removeTemporariesOnExit({SIGTERM});
        make(pending);
        raise(SIGTERM);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "it ended of its own accord";
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_FALSE(fs::exists(pending)) << "the registered file is removed";
    int survivors = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        survivors += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(survivors, Owners * Rounds) << "every forgotten file is left alone";
}

// How a child process ended: its exit code, or -signal.
int endOf(const std::function<void()>& child) {
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(30);  // a child that hangs fails the test instead of hanging it
        child();
        _exit(100);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
        return 1000;
    }
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

struct EndCase {
    const char* what;
    std::function<void()> end;
    int ended;  // the exit code, or -signal
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.what; }

class EndTest : public testing::TestWithParam<EndCase> {};

// However the program ends, as long as it runs on to the end, the registered file goes.
TEST_P(EndTest, EveryWayOutRemovesTheRegisteredFile) {
    const test::TemporaryFolder temporary("interrupt-end");
    const fs::path pending = temporary.path() / "pending";
    const int ended = endOf([&] {
        removeTemporariesOnExit({SIGTERM});
        make(pending);
        GetParam().end();
    });
    EXPECT_EQ(ended, GetParam().ended);
    EXPECT_FALSE(fs::exists(pending)) << "the registered file is removed";
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EndTest,
    testing::Values(
        EndCase{"exit(), as Qt calls it when the display goes", [] { std::exit(1); }, 1},
        EndCase{"std::terminate(), as an exception leaving a noexcept frame calls it",
                [] { std::terminate(); }, -SIGABRT},
        EndCase{"an uncaught exception on another thread",
                [] { std::thread([] { throw std::runtime_error("uncaught"); }).join(); }, -SIGABRT},
        EndCase{"a handled signal", [] { raise(SIGTERM); }, -SIGTERM}));

// A file forgotten before the end is left alone, and none is made once the end has begun: a
// thread that goes on writing while exit() runs makes no file that nothing would remove.
TEST(InterruptTest, ExitLeavesForgottenFilesAndMakesNoMore) {
    const test::TemporaryFolder temporary("interrupt-exit");
    const fs::path kept = temporary.path() / "kept";
    static fs::path late;
    late = temporary.path() / "late";
    const int ended = endOf([&] {
        // Registered before the removal, so run after it.
        std::atexit([] {
            const int fd = openTemporary(AT_FDCWD, late.c_str(), O_WRONLY | O_CREAT, 0600);
            _exit(fd < 0 && errno == ECANCELED ? 0 : 1);
        });
        removeTemporariesOnExit({});
        make(kept);
        forgetTemporary(AT_FDCWD, kept.c_str());
        std::exit(2);
    });
    EXPECT_EQ(ended, 0) << "no file is made once exit() has removed them";
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_FALSE(fs::exists(late));
}

// Waits until the thread of this process is blocked in the system call.
void waitUntilIn(pid_t thread, long call) {
    const std::string file = "/proc/self/task/" + std::to_string(thread) + "/syscall";
    for (long now = -1; now != call;) {
        std::ifstream(file) >> now;
        std::this_thread::yield();
    }
}

struct MakingCase {
    const char* what;
    std::vector<int> signals;  // raised while a thread is inside openTemporary, in order
    bool exits;                // then exit(3) is called while it is still inside
    int ended;                 // the exit code, or -signal
};

void PrintTo(const MakingCase& c, std::ostream* out) { *out << c.what; }

class MakingTest : public testing::TestWithParam<MakingCase> {};

// Signals and exit() while a thread is inside openTemporary, between making its file and
// registering it, which a FIFO without a reader holds open: the first signal waits for the
// thread to leave and then ends the process, a later one changes nothing, and exit() waits for
// the thread too; either way the file is registered first and so removed. The reader comes as
// exit() begins, usually before the thread has woken up.
TEST_P(MakingTest, WhatComesWhileAFileIsMadeWaitsForItsRegistration) {
    const MakingCase& c = GetParam();
    const test::TemporaryFolder temporary("interrupt-making");
    const fs::path fifo = temporary.path() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int ended = endOf([&] {
        removeTemporariesOnExit({SIGTERM, SIGHUP});
        std::atomic<pid_t> maker = 0;
        std::thread([&] {
            maker = gettid();
            // Blocked in the open until a reader comes; registered as it returns.
            if (openTemporary(AT_FDCWD, fifo.c_str(), O_WRONLY | O_CLOEXEC, 0) < 0) {
                _exit(101);
            }
            for (;;) {
                pause();
            }
        }).detach();
        while (maker == 0) {
            std::this_thread::yield();
        }
        waitUntilIn(maker, SYS_openat);
        for (const int signal : c.signals) {
            raise(signal);
        }
        const auto release = [&] { open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); };
        if (!c.exits) {
            release();
            for (;;) {
                pause();
            }
        }
        // Once exit() has begun: registered after the removal's, this runs just before it.
        static std::atomic<bool> exiting;
        exiting = false;
        std::atexit([] { exiting = true; });
        std::thread([&] {
            while (!exiting) {
                std::this_thread::yield();
            }
            release();
        }).detach();
        std::exit(3);
    });
    EXPECT_EQ(ended, c.ended);
    EXPECT_FALSE(fs::exists(fifo)) << "the file was registered, and removed";
}

INSTANTIATE_TEST_SUITE_P(
    Making, MakingTest,
    testing::Values(
        MakingCase{"a signal", {SIGTERM}, false, -SIGTERM},
        MakingCase{"the same signal twice", {SIGTERM, SIGTERM}, false, -SIGTERM},
        MakingCase{"another signal after the first", {SIGTERM, SIGHUP}, false, -SIGTERM},
        MakingCase{"exit()", {}, true, 3},
        MakingCase{"exit() after a signal, which still ends it", {SIGTERM}, true, -SIGTERM}));

// A signal that comes once exit() has removed the files, as from an atexit function run after
// the removal, still ends the process with its own default action.
TEST(InterruptTest, ASignalAfterTheExitsRemovalStillEndsTheProcess) {
    const test::TemporaryFolder temporary("interrupt-after-exit");
    static fs::path pending;
    pending = temporary.path() / "pending";
    const int ended = endOf([&] {
        // Registered before the removal, so run after it.
        std::atexit([] {
            raise(SIGTERM);
            _exit(fs::exists(pending) ? 1 : 0);
        });
        removeTemporariesOnExit({SIGTERM});
        make(pending);
        std::exit(2);
    });
    EXPECT_EQ(ended, -SIGTERM);
    EXPECT_FALSE(fs::exists(pending));
}

// A signal while other threads compare the slot of a registered file, holding it for that, still
// removes the file. Each try catches the slot held at a moment of its own; some among them meet
// it held.
TEST(InterruptTest, ASignalWhileOthersCompareTheFilesSlotStillRemovesIt) {
    const test::TemporaryFolder temporary("interrupt-checking");
    for (int attempt = 0; attempt < 40; ++attempt) {
        const fs::path pending = temporary.path() / ("pending-" + std::to_string(attempt));
        const int ended = endOf([&] {
            removeTemporariesOnExit({SIGTERM});
            make(pending);
            std::atomic<int> searching = 0;
            for (int t = 0; t < 4; ++t) {
                std::thread([&searching] {
                    ++searching;
                    for (;;) {
                        forgetTemporary(AT_FDCWD, "never registered");
                    }
                }).detach();
            }
            while (searching < 4) {
                std::this_thread::yield();
            }
            raise(SIGTERM);
        });
        ASSERT_EQ(ended, -SIGTERM);
        ASSERT_FALSE(fs::exists(pending)) << "try " << attempt;
    }
}

// nohup starts a program with SIGHUP ignored: it stays ignored, while the other signals are
// caught.
TEST(InterruptTest, ASignalIgnoredAtTheStartStaysIgnored) {
    const test::TemporaryFolder temporary("interrupt-ignored");
    const fs::path pending = temporary.path() / "pending";
    const int ended = endOf([&] {
        signal(SIGHUP, SIG_IGN);
        removeTemporariesOnExit({SIGHUP, SIGTERM});
        make(pending);
        raise(SIGHUP);
        if (!fs::exists(pending)) {
            _exit(1);
        }
        raise(SIGTERM);
    });
    EXPECT_EQ(ended, -SIGTERM) << "SIGHUP neither ended it nor removed the file";
    EXPECT_FALSE(fs::exists(pending)) << "SIGTERM removed it";
}

// Past a file-size limit the write fails as any other, instead of the process dying of SIGXFSZ.
TEST(InterruptTest, AWritePastTheFileSizeLimitFailsAndLeavesNothing) {
    const test::TemporaryFolder temporary("interrupt-size");
    const fs::path target = temporary.path() / "big.bmp";
    const int ended = endOf([&] {
        removeTemporariesOnExit({});
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::vector<std::uint8_t> bytes(8192, 'b');
        const WriteResult result = writeFile(target, bytes, FifoWithoutReader::Refuse);
        _exit(result.error == EFBIG ? 0 : 1);
    });
    EXPECT_EQ(ended, 0) << "the write failed with EFBIG";
    EXPECT_TRUE(fs::is_empty(temporary.path())) << "no hidden file is left";
}

// Into a FIFO whose reader reads a little and leaves, the write fails as any other, instead of
// the process dying of SIGPIPE.
TEST(InterruptTest, AWriteIntoAFifoWhoseReaderLeftFailsWithEpipe) {
    const test::TemporaryFolder temporary("interrupt-pipe");
    const fs::path fifo = temporary.path() / "pipe.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int ended = endOf([&] {
        removeTemporariesOnExit({});
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        std::thread leaving([reader] {
            char some[100];
            while (read(reader, some, sizeof some) <= 0) {
                std::this_thread::yield();
            }
            close(reader);
        });
        const std::vector<std::uint8_t> bytes(1 << 22, 'p');
        const WriteResult result = writeFile(fifo, bytes, FifoWithoutReader::Refuse);
        leaving.join();
        _exit(result.error == EPIPE ? 0 : 1);
    });
    EXPECT_EQ(ended, 0) << "the write failed with EPIPE";
    EXPECT_EQ(std::distance(fs::directory_iterator(temporary.path()), fs::directory_iterator()), 1)
        << "nothing but the FIFO";
}

}  // namespace
}  // namespace tesvel::fileio
