#include "machine/Plan.h"

#include "machine/Budget.h"
#include "machine/Threads.h"

#include <oneapi/tbb/task_arena.h>

#include <algorithm>

namespace tesvel::machine {

struct Plan::Arena {
    oneapi::tbb::task_arena arena;
};

Plan::Plan(const Image& image) {
    const Job job{image.width, image.height, image.mayHoldRaster};
    const std::optional<std::uint64_t> spare = spareAddressSpace();
    const int wantedAtOnce = imagesAtOnce(image.threadsWanted, image.count, job, spare);
    const ThreadPlan plan = planThreads(wantedAtOnce > 1 ? 1 : image.threadsWanted, job, spare);
    if (!plan.fits) {
        fits_ = false;
        return;
    }
    const int lent =
        ThreadBudget::process().lend(std::max(plan.threads, wantedAtOnce), spare.has_value());
    // On one thread the work runs where it is called, and what of it uses oneTBB asks for an
    // arena of one then (onThreads).
    if (lent > 1) {
        try {
            arena_.reset(new Arena{oneapi::tbb::task_arena(lent)});
            // Nothing to do but to start the workers now, while the job prepares, rather than
            // when its first bands come: measured at 1920x1080, half of its 8 bands had waited
            // for theirs, and the process's median fell from 7.5 to 6.8 ms.
            arena_->arena.enqueue([] {});
        } catch (...) {
            ThreadBudget::process().giveBack(lent);
            throw;
        }
    }
    lent_ = lent;
    threads_ = std::min(plan.threads, lent);
    atOnce_ = std::min(wantedAtOnce, lent);
}

Plan::~Plan() {
    // The arena goes first, so that its threads are no longer the job's once they are given back.
    arena_.reset();
    if (lent_ > 0) {
        ThreadBudget::process().giveBack(lent_);
    }
}

void Plan::run(const std::function<void()>& work) const {
    if (arena_) {
        arena_->arena.execute(work);
    } else {
        work();
    }
}

}  // namespace tesvel::machine
