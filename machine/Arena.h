#pragma once

#include <oneapi/tbb/task_arena.h>

namespace tesvel::machine {

// Runs work on up to `threads` threads: in the calling thread's arena where that has exactly as
// many, so that the stages of one job keep the same workers (moved to a new arena, they may be
// joined by freshly started threads while they leave the old one); otherwise in an arena of
// its own.
template <typename Work>
void onThreads(int threads, const Work& work) {
    if (oneapi::tbb::this_task_arena::max_concurrency() == threads) {
        work();
    } else {
        oneapi::tbb::task_arena(threads).execute(work);
    }
}

}  // namespace tesvel::machine
