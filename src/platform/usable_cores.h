// How many processor cores this process may run on, and whether reading may
// go ahead on a second one.
#pragma once

namespace brenwick {

// The cores of the process's affinity (what `taskset` or a job object leaves
// it), not all the machine's. At least 1.
int UsableCores();

// Whether work that reads a file or a folder's messages runs on a thread of
// its own, ahead of the one that uses what is read. Off where one core is all
// the process has, and where the file-system calls must come in one order
// from one thread (the fault-injection tests count them).
enum class ReadAhead { Off, On };

// On with more than one usable core.
inline ReadAhead ReadAheadOfThisProcess() {
  return UsableCores() > 1 ? ReadAhead::On : ReadAhead::Off;
}

}  // namespace brenwick
