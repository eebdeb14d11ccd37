#include "machine/Budget.h"

#include "machine/StartableThreads.h"

#include <oneapi/tbb/global_control.h>

#include <algorithm>
#include <new>
#include <utility>

#include <malloc.h>

namespace tesvel::machine {

namespace {

// Places left free for another job's own thread, which may start while this one's workers do.
constexpr int KeptFree = 1;

using oneapi::tbb::global_control;

}  // namespace

struct ThreadBudget::Controls {
    // Held from the first job, so that the workers can be ended after the last.
    oneapi::tbb::task_scheduler_handle scheduler{oneapi::tbb::attach{}};
    global_control stack{global_control::thread_stack_size, static_cast<std::size_t>(WorkerStack)};
    std::unique_ptr<global_control> parallelism;
};

ThreadBudget& ThreadBudget::process() {
    static ThreadBudget budget;
    return budget;
}

ThreadBudget::ThreadBudget() = default;
ThreadBudget::~ThreadBudget() = default;

int ThreadBudget::lend(int wanted, bool limitedMemory) {
    const std::lock_guard guard(lock_);
    if (limitedMemory) {
        mallopt(M_ARENA_MAX, 1);
    }
    if (!controls_) {
        controls_ = std::make_unique<Controls>();
    }
    const int threads = wanted > 1 && workers_ == 0
                            ? std::clamp(startableThreads(wanted + KeptFree) - KeptFree, 1, wanted)
                            : 1;
    // The new cap is in place before the old one goes, so that oneTBB never sees none.
    const auto cap = static_cast<std::size_t>(1 + workers_ + threads - 1);
    auto next = std::make_unique<global_control>(global_control::max_allowed_parallelism, cap);
    std::swap(controls_->parallelism, next);
    ++jobs_;
    workers_ += threads - 1;
    return threads;
}

void ThreadBudget::giveBack(int threads) noexcept {
    const std::lock_guard guard(lock_);
    --jobs_;
    workers_ -= threads - 1;
    if (jobs_ == 0 && endWorkers_) {
        // oneTBB's workers would otherwise keep their places in the process limit for good,
        // where the window's own threads and the next job's probe need them.
        oneapi::tbb::task_scheduler_handle scheduler = std::move(controls_->scheduler);
        controls_.reset();
        oneapi::tbb::finalize(scheduler, std::nothrow);
    }
    // Otherwise the cap stays: every arena is no larger than its job's threads.
}

void ThreadBudget::leaveWorkersToExit() {
    const std::lock_guard guard(lock_);
    endWorkers_ = false;
}

}  // namespace tesvel::machine
