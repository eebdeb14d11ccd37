#include "machine/Threads.h"
#include "tests/support/Unprivileged.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tesvel::machine {
namespace {

constexpr std::uint64_t MiB = std::uint64_t{1} << 20;

TEST(ThreadsTest, ImagesUnder400000PixelsTakeOneThreadAndOthersNoMoreThanTheirBands) {
    struct Case {
        int wanted;
        Job job;
        int threads;
    };
    // Bands of 327 rows at 800 wide, 256 at 1024, 136 at 1920, 64 at 4096 and 16 from 16384 on.
    for (const Case& c :
         {Case{16, {800, 499, false}, 1}, Case{1024, {6, 66'666, true}, 1},
          Case{16, {800, 500, false}, 2}, Case{16, {1024, 1023, false}, 4},
          Case{16, {1024, 1024, false}, 4}, Case{3, {1024, 1024, false}, 3},
          Case{15, {1920, 1080, true}, 8}, Case{15, {1920, 1089, true}, 9},
          Case{1, {4096, 4096, false}, 1}, Case{15, {4096, 4096, false}, 15},
          Case{1024, {65535, 65535, true}, 1024}, Case{64, {65535, 16, false}, 1}}) {
        const ThreadPlan plan = planThreads(c.wanted, c.job, std::nullopt);
        EXPECT_EQ(plan.threads, c.threads) << c.job.width << "x" << c.job.height;
        EXPECT_TRUE(plan.fits);
    }
}

TEST(ThreadsTest, UnderALimitTheThreadsLeaveRoomForTheImage) {
    const Job streamed{6000, 6000, false};
    const Job raster{6000, 6000, true};  // 137 MiB of pixels
    struct Case {
        Job job;
        std::uint64_t spare;
        int threads;
        bool fits;
    };
    for (const Case& c : {Case{streamed, 4096 * MiB, 15, true}, Case{streamed, 60 * MiB, 1, true},
                          Case{streamed, 20 * MiB, 1, false}, Case{raster, 20 * MiB, 1, false},
                          Case{raster, 200 * MiB, 1, true}, Case{raster, 4096 * MiB, 15, true}}) {
        const ThreadPlan plan = planThreads(15, c.job, c.spare);
        EXPECT_EQ(plan.threads, c.threads) << c.spare / MiB << " MiB";
        EXPECT_EQ(plan.fits, c.fits) << c.spare / MiB << " MiB";
    }
    // Beside a raster that fits, every further mebibyte may add a thread, never take one away.
    int last = 1;
    for (std::uint64_t spare = 200 * MiB; spare <= 600 * MiB; spare += MiB) {
        const int threads = planThreads(15, raster, spare).threads;
        EXPECT_GE(threads, last) << spare / MiB << " MiB";
        last = threads;
    }
    EXPECT_GT(last, 1);
    EXPECT_LT(planThreads(15, raster, 250 * MiB).threads, 15);
}

// Black may not appear after all, so a raster that could never fit takes nothing from the
// streamed image: it is refused only once black is found.
TEST(ThreadsTest, ARasterThatCannotFitIsNotCounted) {
    const Job streamed{6000, 6000, false};
    const Job raster{6000, 6000, true};
    for (const std::uint64_t spare : {60 * MiB, 100 * MiB, 150 * MiB, 190 * MiB}) {
        const ThreadPlan plan = planThreads(15, raster, spare);
        EXPECT_TRUE(plan.fits) << spare / MiB << " MiB";
        EXPECT_EQ(plan.threads, planThreads(15, streamed, spare).threads) << spare / MiB << " MiB";
    }
    EXPECT_GT(planThreads(15, raster, 190 * MiB).threads, 1);
}

// Run in a child that the kernel counts as an unprivileged user of its own, under a process
// limit: what startableThreads finds, twice in a row, so that the first's threads must have
// left the count by the second.
std::optional<std::pair<int, int>> startableUnder(rlim_t processes, int wanted) {
    const uid_t user = test::unusedUser();
    std::array<int, 2> pipe{};
    if (::pipe(pipe.data()) != 0) {
        return std::nullopt;
    }
    const pid_t child = fork();
    if (child == 0) {
        const rlimit limit{processes, processes};
        if (setrlimit(RLIMIT_NPROC, &limit) != 0 || !test::becomeUser(user, user)) {
            _exit(1);
        }
        const std::array found{startableThreads(wanted), startableThreads(wanted)};
        _exit(write(pipe[1], found.data(), sizeof found) == sizeof found ? 0 : 1);
    }
    close(pipe[1]);
    std::array<int, 2> found{};
    const bool read = ::read(pipe[0], found.data(), sizeof found) == sizeof found;
    close(pipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(read && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return std::pair{found[0], found[1]};
}

TEST(ThreadsTest, AsManyThreadsStartAsTheProcessLimitLeaves) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root, to run as a user whose processes are counted from none";
    }
    // The child's own thread is the first of the user's processes.
    for (const rlim_t processes : {1, 2, 3, 5, 8, 15}) {
        EXPECT_EQ(startableUnder(processes, 12),
                  std::pair(std::min<int>(processes, 12), std::min<int>(processes, 12)))
            << processes << " processes";
    }
    EXPECT_EQ(startableThreads(1), 1);
}

TEST(ThreadsTest, ImagesUnderAMebipixelGoSideBySideAsFarAsTheirMemoryAllows) {
    const Job small{320, 180, false};
    const Job mebipixel{1024, 1024, false};
    const Job raster{1000, 1000, true};  // 4 MiB of pixels each
    struct Case {
        int wanted;
        int images;
        Job job;
        std::optional<std::uint64_t> spare;
        int atOnce;
    };
    for (const Case& c :
         {Case{15, 1000, small, std::nullopt, 15}, Case{15, 3, small, std::nullopt, 3},
          Case{1, 1000, small, std::nullopt, 1}, Case{15, 1000, raster, 4096 * MiB, 15},
          Case{15, 1000, raster, 10 * MiB, 1}, Case{15, 1000, raster, 54 * MiB, 1},
          Case{15, 1000, {1024, 1023, false}, std::nullopt, 15},
          Case{15, 1000, mebipixel, std::nullopt, 1}, Case{15, 1000, mebipixel, 4096 * MiB, 1}}) {
        EXPECT_EQ(imagesAtOnce(c.wanted, c.images, c.job, c.spare), c.atOnce)
            << c.wanted << " wanted, " << c.images << " images";
    }
    int last = 1;
    for (std::uint64_t spare = 50 * MiB; spare <= 300 * MiB; spare += MiB) {
        const int atOnce = imagesAtOnce(15, 1000, raster, spare);
        EXPECT_GE(atOnce, last) << spare / MiB << " MiB";
        last = atOnce;
    }
    EXPECT_EQ(last, 15);
    EXPECT_LT(imagesAtOnce(15, 1000, raster, 80 * MiB),
              imagesAtOnce(15, 1000, {1000, 1000, false}, 80 * MiB))
        << "each holds its own raster";
}

}  // namespace
}  // namespace tesvel::machine
