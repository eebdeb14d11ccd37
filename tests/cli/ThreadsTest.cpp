/*
 * Checks how planThreads turns a wanted thread count, an image's size and an optional limit on
 * spare memory into a thread count and a verdict on whether the image fits. The first test gives
 * no limit, so the bands and the wanted count decide. The second gives one, and checks fixed
 * answers at both ends and a climb without steps back between them.
 */
#include "cli/Threads.h"

#include <gtest/gtest.h>

namespace tesvel::cli {
namespace {

constexpr std::uint64_t MiB = std::uint64_t{1} << 20;

TEST(ThreadsTest, ImagesUnderAMebipixelTakeOneThreadAndOthersNoMoreThanTheirBands) {
    struct Case {
        int wanted;
        Job job;
        int threads;
    };
    // Bands of 256 rows at 1024 wide, 136 at 1920, 64 at 4096 and 16 from 16384 on.
    for (const Case& c :
         {Case{16, {1024, 1023, false}, 1}, Case{1024, {1, 1'048'575, true}, 1},
          Case{16, {1024, 1024, false}, 4}, Case{3, {1024, 1024, false}, 3},
          Case{15, {1920, 1080, true}, 8}, Case{15, {1920, 1089, true}, 9},
          Case{1, {4096, 4096, false}, 1}, Case{15, {4096, 4096, false}, 15},
          Case{1024, {65535, 65535, true}, 1024}, Case{64, {65535, 16, false}, 1}}) {
        // 1080 rows at 136 a band make 8 bands, the last one short; 1089 is one more than 8 x 136
        // = 1088 and so makes a ninth. 65535 x 16 is 16 pixels short of 1,048,576, hence one
        // thread.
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
                          Case{streamed, 20 * MiB, 1, false}, Case{raster, 150 * MiB, 1, false},
                          Case{raster, 4096 * MiB, 15, true}}) {
        const ThreadPlan plan = planThreads(15, c.job, c.spare);
        EXPECT_EQ(plan.threads, c.threads) << c.spare / MiB << " MiB";
        EXPECT_EQ(plan.fits, c.fits) << c.spare / MiB << " MiB";
    }
    // Between those, every further mebibyte may add a thread, never take one away.
    int last = 1;
    for (std::uint64_t spare = 150 * MiB; spare <= 600 * MiB; spare += MiB) {
        const int threads = planThreads(15, raster, spare).threads;
        EXPECT_GE(threads, last) << spare / MiB << " MiB";
        last = threads;
    }
    // The loop alone would pass if the plan stayed at one thread throughout.
    EXPECT_GT(last, 1);
    EXPECT_LT(planThreads(15, raster, 200 * MiB).threads, 15);
}

}  // namespace
}  // namespace tesvel::cli
