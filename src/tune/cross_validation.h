// k-fold cross-validation of many candidate settings at once, with the
// library's own training and scoring: for every fold, a dictionary is trained
// from the other folds' messages as `brenwick -c` trains one from folders
// holding just those files (the same proportional order, capacity, cleanses
// and final purge), and every message of the fold is scored as `brenwick -s`
// scores it against that dictionary saved as a text file.
//
// Each candidate reads the mail as its calculation mode does (mode 3 in full,
// the others the specified way), and one table serves every candidate of a
// reading and HTML setting: the purge only takes entries out of use, so each
// candidate's purge is applied as the entries are looked up. Only when a
// training run had to cleanse (the cleanse purges by the candidate's
// settings) is the fold trained again per purge setting.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "settings/filter_settings.h"
#include "tune/candidate.h"
#include "tune/held_out_scores.h"

namespace brenwick {

class FileSystem;
class OutputSink;
class Registry;
struct LabelledMail;

struct CrossValidationSetup {
  int32_t folds = 5;
  // Threads to spread the folds over; at least 1.
  int32_t jobs = 1;
  // The settings the candidates' own four are set into (the cleanse limit).
  FilterSettings current;
  // A folder where a fold's dictionary is saved when its training cleanses.
  std::string scratchFolder;
  // Called after each fold of each HTML setting, with the number done and
  // the total, from whichever thread finished it (one call at a time).
  std::function<void(int32_t done, int32_t total)> progress;
};

// The fold of a message: its position in its folder's reading order, modulo k.
inline int32_t FoldOf(size_t position, int32_t folds) {
  return static_cast<int32_t>(position % static_cast<size_t>(folds));
}

// Fills scores (one per candidate, as many percentages as mail has messages
// of each class). Returns false, with one line to errors, when a message that
// begins a training run can no longer be read (it is read again there).
bool CrossValidate(const LabelledMail& mail, const std::vector<Candidate>& candidates,
                   const CrossValidationSetup& setup, const Registry& registry, FileSystem& files,
                   std::vector<HeldOutScores>& scores, OutputSink& errors);

}  // namespace brenwick
