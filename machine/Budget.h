#pragma once

#include <memory>
#include <mutex>

namespace tesvel::machine {

// The threads of the whole process, lent to the jobs that run in it at once. oneTBB's limits
// are the process's: one cap on its workers for every arena and one stack size for each, held
// here while any job runs; and a worker that fails to start ends the process. So the threads
// that can start are counted (startableThreads) only while no job's workers may still be
// starting, and a job that comes while another runs on several threads gets its own thread
// alone; a place is always left for such a job's own thread to start. Once the last job has
// given its threads back, oneTBB's workers are ended, so that their places are free again, unless
// they are left to the exit (leaveWorkersToExit).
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

    // For a process that ends after its last job: its workers are left to end with it. Ended
    // and waited for one by one, each freeing its memory first, they took a 1920x1080 PNG's
    // whole process from 15 to 12 ms.
    void leaveWorkersToExit();

private:
    struct Controls;

    std::mutex lock_;
    // Guarded by lock_: the jobs lent threads, and their threads beyond each one's own.
    int jobs_ = 0;
    int workers_ = 0;
    bool endWorkers_ = true;
    std::unique_ptr<Controls> controls_;  // while jobs_ > 0, or from the first while !endWorkers_
};

}  // namespace tesvel::machine
