#include "fileio/Interrupt.h"

#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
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

}  // namespace
}  // namespace tesvel::fileio
