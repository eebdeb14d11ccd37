#include "machine/Budget.h"

#include "machine/StartableThreads.h"

#include <oneapi/tbb/global_control.h>

#include <algorithm>
#include <utility>

#include <malloc.h>

namespace tesvel::machine {

namespace {

// Places left free for another job's own thread, which may start while this one's workers do.
constexpr int KeptFree = 1;

using oneapi::tbb::global_control;

}  // namespace

struct ThreadBudget::Controls {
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
    const int threads = wanted > 1 && workers_ == 0
                            ? std::clamp(startableThreads(wanted + KeptFree) - KeptFree, 1, wanted)
                            : 1;
    // A job on its own thread starts no workers and needs none of oneTBB's limits, but under an
    // address-space limit its worker stacks' size, held before any arena makes it oneTBB's for
    // as long as oneTBB runs. Otherwise oneTBB, its allocator and its thread server stay
    // unloaded until the job's work asks for an arena, which a small image's never does.
    if (threads == 1 && !limitedMemory) {
        ++jobs_;
        return 1;
    }
    if (!controls_) {
        controls_ = std::make_unique<Controls>();
    }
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
    if (jobs_ == 0 && controls_) {
        // oneTBB is let go, not finalized: it ends its workers once no arena and no thread of
        // the process uses it. finalize waits for that without bound, and a worker caught for
        // good on its way out of an arena (oneTBB 2021.8) held the caller there with it. Until
        // the workers end they hold their places, which the next job's probe counts as taken.
        controls_.reset();
    }
    // Otherwise the cap stays: every arena is no larger than its job's threads.
}

}  // namespace tesvel::machine
