/*
 * Counts the set bits of the process affinity mask (binary 1011 gives 3); a failed call or zero
 * mask falls back to the machine's processor count, at least 1.
 */
#include <windows.h>

#include <bitset>

#include "platform/usable_cores.h"

namespace brenwick {

int UsableCores() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0) {
    return static_cast<int>(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

}  // namespace brenwick
