// How many processor cores this process may run on: the cores of its
// affinity (what `taskset` or a job object leaves it), not all the machine's.
#pragma once

namespace brenwick {

// At least 1.
int UsableCores();

}  // namespace brenwick
