// brenwick-learn's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "learn/learning_journal.h"

namespace brenwick {

inline constexpr char LearnUsage[] =
    "usage: brenwick-learn --spam | --ham | --forget [--sync] [-v] DICTIONARY [FILE...]\n"
    "       brenwick-learn --sync [-v] DICTIONARY\n";

struct LearnOptions {
  // None: --sync alone, which applies what is waiting.
  std::optional<LearnRequest> request;
  bool sync = false;
  bool verbose = false;
  std::string dictionary;
  // None: one message on standard input (with a request).
  std::vector<std::string> files;
};

// The options, or nullopt with problem saying what is wrong (one line, no
// line end). Options come before the dictionary; "--" ends them, so that a
// FILE may begin with a dash.
std::optional<LearnOptions> ParseLearnOptions(int argc, const char* const* argv,
                                              std::string& problem);

}  // namespace brenwick
