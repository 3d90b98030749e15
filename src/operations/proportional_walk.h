// The order in which training reads a spam and a ham collection: side by
// side, in proportion to their sizes, so that the two classes are mixed
// through the whole run. The folder walk of the commands and the tuning
// program's folds both read in this order, which decides the dictionary
// (a cleanse falls where the table fills).
#pragma once

#include <cstdint>

namespace brenwick {

// What one fetch from a side found.
enum class WalkStep {
  End,         // the side has no more entries; costs credit
  PassedOver,  // an entry that is not read (a folder, a pipe): costs none
  Taken,       // an entry that was read, trained or not; costs credit
};

namespace walk_detail {

struct Side {
  double step = 0.0;
  double credit = 0.0;
  bool more = false;  // whether the latest fetch found an entry
};

// Fetches from one side while its credit lasts.
template <class Fetch>
void Drain(Side& side, Fetch& fetch) {
  while (side.credit >= 1.0) {
    const WalkStep step = fetch();
    side.more = step != WalkStep::End;
    if (step != WalkStep::PassedOver) side.credit -= 1.0;
  }
}

}  // namespace walk_detail

// Walks both sides in passes: each pass adds spamTotal / hamTotal to the spam
// side's credit and 1 to the ham side's, fetches from each side while its
// credit is at least 1 (fetchSpam, fetchHam), then calls endOfPass. Passes go
// on while either side's latest fetch found an entry. With hamTotal 0 no
// credit is ever given: one pass, nothing fetched.
template <class FetchSpam, class FetchHam, class EndOfPass>
void WalkProportionally(int32_t spamTotal, int32_t hamTotal, FetchSpam&& fetchSpam,
                        FetchHam&& fetchHam, EndOfPass&& endOfPass) {
  walk_detail::Side spam;
  walk_detail::Side ham;
  if (hamTotal > 0) {
    ham.step = static_cast<double>(hamTotal) / static_cast<double>(hamTotal);
    spam.step = static_cast<double>(spamTotal) / static_cast<double>(hamTotal);
  }
  do {
    spam.credit += spam.step;
    ham.credit += ham.step;
    walk_detail::Drain(spam, fetchSpam);
    walk_detail::Drain(ham, fetchHam);
    endOfPass();
  } while (spam.more || ham.more);
}

}  // namespace brenwick
