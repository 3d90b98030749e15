/*
 * Builds the console, registry, file system and clock of the running machine, hands them to
 * RunTune as one environment, and returns its status as the exit code once standard output has
 * been flushed.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/terminal.h"
#include "platform/usable_cores.h"
#include "registry/registry.h"
#include "tune/standard_error_sink.h"
#include "tune/tune_program.h"

int main(int argc, char** argv) {
  brenwick::Console console;
  brenwick::StandardErrorSink errors;
  brenwick::MachineRegistry registry;
  brenwick::SystemFileSystem files;
  brenwick::SystemClock clock;
  const brenwick::TuneEnvironment environment{registry,
                                              files,
                                              clock,
                                              console,
                                              errors,
                                              brenwick::StandardErrorIsTerminal(),
                                              brenwick::RegistryToolCommand(),
                                              brenwick::UsableCores()};
  // The status is held back until the flush below. ferror also catches a write that failed
  // earlier, which a last flush with an empty buffer would not report.
  const int status = brenwick::RunTune(argc, argv, environment);
  // A report that did not reach its file (a full disk, a closed pipe) is a
  // failure, not a success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    errors.Print("brenwick-tune: cannot write the report (%s)\n", std::strerror(errno));
    return brenwick::TuneFailed;
  }
  return status;
}
