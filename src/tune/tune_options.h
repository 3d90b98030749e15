// The command line of brenwick-tune:
//
//   brenwick-tune [options] spampath hampath
//
// Options take their value as the next argument; the long ones also after "=".
#pragma once

#include <cstdint>
#include <string>

#include "tune/candidate.h"

namespace brenwick {

class OutputSink;

// Bounds of the numeric options.
inline constexpr int32_t DefaultFolds = 5;
inline constexpr int32_t MinFolds = 2;
inline constexpr int32_t MaxFolds = 1000;
inline constexpr int32_t MaxJobs = 256;
inline constexpr double DefaultMaxHamLoss = 0.005;
inline constexpr int32_t MaxMinimumTokenCount = 1000000;

struct TuneOptions {
  int32_t folds = DefaultFolds;
  // Threads; 0 for one per core.
  int32_t jobs = 0;
  // The share of ham the administrator accepts to lose, 0 to 1.
  double maxHamLoss = DefaultMaxHamLoss;
  // Where to write the SVG chart; empty for none.
  std::string chartPath;
  CandidateLists lists;
  std::string spamFolder;
  std::string hamFolder;
  // -h or --help: print the usage and stop.
  bool help = false;
};

// Reads argv into options. Returns an empty text when it could, otherwise
// what is wrong, as one line without its end.
std::string ParseTuneOptions(int argc, char** argv, TuneOptions& options);

// The usage text.
void PrintTuneUsage(OutputSink& out);

}  // namespace brenwick
