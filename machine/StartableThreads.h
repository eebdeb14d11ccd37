#pragma once

#include <cstdint>

namespace tesvel::machine {

// Stack reserved for each worker thread: the renderers and encoders keep their data on the heap.
inline constexpr std::uint64_t WorkerStack = std::uint64_t{1} << 20;

// How many threads can run at once now, the caller's among them, up to `wanted` and at least 1:
// the others are started with a worker's stack, held until the last has been tried, and ended.
// Only starting them tells for sure: the user's process limit counts threads this process
// cannot see and does not hold for root, and the cgroup's pids.max counts other users' threads.
// oneTBB ends the process where a worker fails to start, so it is never allowed more. A place
// freed here can still be taken by another process of the user before oneTBB starts its own.
int startableThreads(int wanted);

}  // namespace tesvel::machine
