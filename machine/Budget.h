#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace tesvel::machine {

// The threads of the whole process, lent to the jobs that run in it at once. oneTBB's limits
// are the process's: one cap on its workers for every arena and one stack size for each, held
// here while any job runs; and a worker that fails to start ends the process. So the threads
// that can start are counted (startableThreads) only while no job's workers may still be
// starting, and a job that comes while another runs on several threads gets its own thread
// alone; a place is always left for such a job's own thread to start. Once the last job has
// given its threads back, oneTBB is let go, and ends its workers when no thread uses it.
class ThreadBudget {
public:
    // The process's one budget.
    static ThreadBudget& process();

    ThreadBudget();
    ~ThreadBudget();
    ThreadBudget(const ThreadBudget&) = delete;
    ThreadBudget& operator=(const ThreadBudget&) = delete;

    // Up to `wanted` threads, the caller's among them, at least 1, until given back. Where the
    // address space is limited, every thread from now on shares one heap arena, where each
    // would otherwise reserve 64 MiB of its own.
    int lend(int wanted, bool limitedMemory);
    void giveBack(int threads) noexcept;

    // Runs `start`, which starts a job's own thread, never while a probe holds the places it
    // counts: a probe starts every thread that can start, and would leave this one none.
    // Whatever `start` throws reaches the caller.
    template <typename Start>
    void startOwnThread(Start&& start) {
        const std::lock_guard guard(lock_);
        std::forward<Start>(start)();
    }

private:
    struct Controls;

    std::mutex lock_;
    // Guarded by lock_: the jobs lent threads, and their threads beyond each one's own.
    int jobs_ = 0;
    int workers_ = 0;
    std::unique_ptr<Controls> controls_;  // from the first job that needs them until jobs_ is 0
};

}  // namespace tesvel::machine
