// brenwick-tune as a function of its inputs: the front end passes the
// registry the settings are read from, the file system, the two sinks
// (standard output for the report, standard error for errors and progress)
// and how the platform writes a registry change.
#pragma once

namespace brenwick {

class Clock;
class FileSystem;
class OutputSink;
class Registry;

// Exit statuses: the usual conventions, unlike brenwick's fixed one.
inline constexpr int TuneSucceeded = 0;
inline constexpr int TuneFailed = 1;
inline constexpr int TuneUsageError = 2;

struct TuneEnvironment {
  const Registry& registry;
  FileSystem& files;
  Clock& clock;
  OutputSink& out;
  OutputSink& errors;
  // Whether errors is a terminal, where a progress line may be rewritten.
  bool showProgress = false;
  // The command that applies a registry value: "reg" on Windows,
  // "brenwick-reg" elsewhere.
  const char* registryCommand = "brenwick-reg";
  // Threads when -j is not given.
  int defaultJobs = 1;
};

int RunTune(int argc, char** argv, const TuneEnvironment& environment);

}  // namespace brenwick
