#include "machine/Budget.h"
#include "machine/Plan.h"
#include "tests/support/Unprivileged.h"

#include <gtest/gtest.h>
#include <oneapi/tbb/enumerable_thread_specific.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <array>
#include <filesystem>
#include <iterator>
#include <set>
#include <system_error>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tesvel::machine {
namespace {

// Root's threads are never refused, so every probe finds all it asks for.
TEST(BudgetTest, AJobBesideOneOnSeveralThreadsGetsItsOwnThreadAloneUntilTheyAreGivenBack) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root, whose threads no process limit refuses";
    }
    ThreadBudget budget;
    const int first = budget.lend(4, false);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(budget.lend(4, false), 1) << "its workers may still be starting";
    budget.giveBack(1);
    budget.giveBack(first);
    const int alone = budget.lend(1, false);
    EXPECT_EQ(alone, 1);
    EXPECT_EQ(budget.lend(6, false), 6) << "a job on its own thread starts no workers";
    budget.giveBack(6);
    budget.giveBack(alone);
}

// The distinct threads that take part in work spread over the plan's arena, once every one
// has: oneTBB starts its workers as the work asks for them.
int threadsAtWork(const Plan& plan) {
    int seen = 0;
    plan.run([&] {
        oneapi::tbb::enumerable_thread_specific<int> marks;
        for (int round = 0; round < 10'000 && seen < plan.threads(); ++round) {
            oneapi::tbb::parallel_for(0, 4096, [&](int) {
                marks.local() = 1;
                std::this_thread::yield();
            });
            seen = static_cast<int>(marks.size());
        }
    });
    return seen;
}

// In a child counted as a user of its own under a process limit: a job on every thread it was
// lent, and meanwhile a second job, whose own thread starts in the place left for it.
std::array<int, 3> twoJobsUnder(rlim_t processes) {
    const uid_t user = test::unusedUser();
    std::array<int, 2> pipe{};
    EXPECT_EQ(::pipe(pipe.data()), 0);
    const pid_t child = fork();
    if (child == 0) {
        const rlimit limit{processes, processes};
        if (setrlimit(RLIMIT_NPROC, &limit) != 0 || !test::becomeUser(user, user)) {
            _exit(1);
        }
        std::array<int, 3> found{-1, -1, -1};
        const Plan first({4096, 4096, false, 12});
        found[0] = first.threads();
        found[1] = threadsAtWork(first);
        try {
            std::thread([&] {
                const Plan second({4096, 4096, false, 12});
                found[2] = second.threads();
            }).join();
        } catch (const std::system_error&) {
            found[2] = 0;
        }
        _exit(write(pipe[1], found.data(), sizeof found) == sizeof found ? 0 : 1);
    }
    close(pipe[1]);
    std::array<int, 3> found{};
    const bool read = ::read(pipe[0], found.data(), sizeof found) == sizeof found;
    close(pipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(read && WIFEXITED(status) && WEXITSTATUS(status) == 0) << processes;
    return found;
}

// In a child, so that its oneTBB starts from nothing: the threads a job was lent and, once it
// has had them all at work and given them back, the threads of the process, its workers left
// to the exit or not.
std::array<int, 2> threadsAfterTheLastJob(bool leftToExit) {
    std::array<int, 2> pipe{};
    EXPECT_EQ(::pipe(pipe.data()), 0);
    const pid_t child = fork();
    if (child == 0) {
        ThreadBudget budget;
        if (leftToExit) {
            budget.leaveWorkersToExit();
        }
        const int lent = budget.lend(4, false);
        oneapi::tbb::task_arena(lent).execute([&] {
            oneapi::tbb::enumerable_thread_specific<int> marks;
            for (int round = 0; round < 10'000 && static_cast<int>(marks.size()) < lent; ++round) {
                oneapi::tbb::parallel_for(0, 4096, [&](int) {
                    marks.local() = 1;
                    std::this_thread::yield();
                });
            }
        });
        budget.giveBack(lent);
        const std::array found{
            lent, static_cast<int>(
                      std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}))};
        _exit(write(pipe[1], found.data(), sizeof found) == sizeof found ? 0 : 1);
    }
    close(pipe[1]);
    std::array<int, 2> found{-1, -1};
    const bool read = ::read(pipe[0], found.data(), sizeof found) == sizeof found;
    close(pipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(read && WIFEXITED(status) && WEXITSTATUS(status) == 0) << leftToExit;
    return found;
}

TEST(BudgetTest, TheLastJobEndsTheWorkersUnlessTheyAreLeftToTheExit) {
    const auto [lent, ended] = threadsAfterTheLastJob(false);
    EXPECT_GE(lent, 1);
    EXPECT_EQ(ended, 1) << "the workers are ended";
    const auto [lentAgain, left] = threadsAfterTheLastJob(true);
    if (lentAgain == 1) {
        GTEST_SKIP() << "no worker could start here, so none could be left";
    }
    EXPECT_EQ(left, lentAgain) << "the job's own thread and its workers";
}

TEST(BudgetTest, UnderAProcessLimitAJobLeavesAPlaceForTheNextJobsOwnThread) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root, to run as a user whose processes are counted from none";
    }
    // The child's own thread is the first of the user's processes.
    for (const rlim_t processes : {2, 3, 5, 8, 12}) {
        const int lent = std::max(1, static_cast<int>(processes) - 1);
        EXPECT_EQ(twoJobsUnder(processes), (std::array{lent, lent, 1})) << processes;
    }
}

}  // namespace
}  // namespace tesvel::machine
