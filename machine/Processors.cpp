/*
 * Counts the processors in the calling thread's affinity mask.
 */
#include "machine/Processors.h"

#include <algorithm>

#include <sched.h>

namespace tesvel::machine {

int availableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Fails, for one, where the kernel's mask is wider than cpu_set_t's 1024 processors.
    if (sched_getaffinity(0, sizeof(set), &set) != 0) {
        return 1;
    }
    return std::max(1, CPU_COUNT(&set));
}

}  // namespace tesvel::machine
