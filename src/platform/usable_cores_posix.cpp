/*
 * Counts the cores in the calling thread's affinity mask, falling back to the machine's count,
 * then to 1, when the mask is unavailable.
 */
#include <sched.h>

#include <thread>

#include "platform/usable_cores.h"

namespace brenwick {

int UsableCores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
    const int count = CPU_COUNT(&cores);
    if (count > 0) return count;
  }
  const unsigned machine = std::thread::hardware_concurrency();
  return machine > 0 ? static_cast<int>(machine) : 1;
}

}  // namespace brenwick
