#pragma once

namespace tesvel::machine {

// The processors this process may run on (its CPU affinity), at least 1.
int availableProcessors();

}  // namespace tesvel::machine
