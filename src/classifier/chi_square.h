// Calculation mode 3: every token's probability smoothed towards an assumed
// one by how little the dictionary has seen of it (Robinson), the tokens
// that say little left out, and the rest combined by Fisher's inverse
// chi-square method into one indicator.
//
//   f(w) = (s·x + n·p(w)) / (s + n)
//     n     the token's spam count plus its ham count (each below 0 taken as 0)
//     p(w)  (b/B) / (b/B + g/G): b, g its spam and ham counts; B, G the
//           dictionary's spam and ham messages (each below 1 taken as 1)
//     s, x  ChiSquareStrength, ChiSquareAssumedProbability
//   tokens with |f − 1/2| < ChiSquareMinimumDeviation are left out; of the
//   k left, every distinct token once (occurrences do not count):
//   H = Q(−2 Σ ln f, 2k), S = Q(−2 Σ ln(1 − f), 2k), where Q(χ², ν) is the
//       probability that a chi-square variable of ν degrees of freedom
//       exceeds χ²
//   I = (1 + H − S) / 2, Fisher's indicator; 1/2 when no token is left.
// Spam tokens (f near 1) make Σ ln f small, H near 1 and S near 0: I near 1;
// ham tokens the reverse; a message with strong evidence both ways has H and
// S both near 0 or both near 1 and ends near 1/2, where the naive product of
// modes 0 to 2 ends at 0 or 1 by whichever side has one more token.
//
// The score is I, stretched where a double cannot hold it apart: with
// hundreds of tokens H and S reach e^−500 and beyond, and I, held in a
// double, would set dozens of different messages on exactly 0, 1/2 or 1,
// where no threshold can part them. With t = |2I − 1| = |H − S|, computed in
// logarithms (as 1 − t = (1 − H) + S, or (1 − S) + H, is),
//   score = 1/2 ± (1/4 + atan(ln(t / (1 − t))) / (2π)),  + when H > S,
// which is I itself at 1/4, 1/2 and 3/4, rises with I everywhere, and falls
// towards 0, 1/2 and 1 as 1/ln, not as e^−ln: ChiSquarePercentageDecimals
// decimals of the percentage part messages whose ln(t / (1 − t)) differ by a
// thousandth up to 10^4. The ranking, every threshold's catch and the area
// under the curve are I's.
#pragma once

#include <cstdint>

#include "classifier/score_combination.h"

namespace brenwick {

// The parameters were chosen by 5-fold cross-validation on training mail
// alone, messages read in full (message/full/), every other setting at its
// default: spam-1 (500) against easy-ham-1 and the odd-numbered half of
// hard-ham-1 (2,625) of the public corpus, each folder's messages dealt into
// the folds after a shuffle of fixed seed; never on the mail the accuracy
// benchmark's time-ordered split tests. Of the grid s in {0.0178, 0.05, 0.1,
// 0.2, 0.45, 1} x x in {0.4, 0.45, 0.5, 0.52, 0.55, 0.6} x d in {0, 0.1, 0.2,
// 0.3, 0.375, 0.45}, these catch the most spam at 0.1% and 0.5% of ham lost
// together: 91.6% and 98.0% (99.0% at 1%, AUC 0.9965). The surface is flat
// there: the next settings are within a spam message or two of it.
inline constexpr double ChiSquareStrength = 0.05;           // s
inline constexpr double ChiSquareAssumedProbability = 0.6;  // x
inline constexpr double ChiSquareMinimumDeviation = 0.1;    // d: tokens nearer 1/2 say little

// Decimals of mode 3's spam percentage wherever it is written.
inline constexpr int ChiSquarePercentageDecimals = 10;

// Fisher's sums over the tokens taken, and the score they give.
class ChiSquareSums {
 public:
  // Takes a token of probability f unless it lies within the minimum
  // deviation of 1/2 (or is not a number); f is taken as lying in [0, 1].
  void Add(double probability);
  int32_t Taken() const { return taken_; }
  // The score of the tokens taken, as above; 1/2 when none was.
  double Score() const;

 private:
  double logSpam_ = 0;  // Σ ln f
  double logHam_ = 0;   // Σ ln(1 − f)
  int32_t taken_ = 0;
};

// f(w) of a token with these counts, as above. Counts are widened to double,
// so no sum overflows; the result lies strictly between 0 and 1.
double SmoothedProbability(int32_t spamCount, int32_t hamCount, int32_t spamMessages,
                           int32_t hamMessages);

// ln Q(statistic, 2·halfDegrees): the natural logarithm of the probability
// that a chi-square variable of 2·halfDegrees degrees of freedom exceeds
// statistic. For even degrees of freedom, with m = statistic / 2,
//   Q = e^(−m) · Σ_{i=0}^{halfDegrees−1} m^i / i!,
// summed term by term with the sum rescaled before it could overflow, and
// the e^(−m) added as a logarithm, so that neither part overflows or
// underflows for any m and any number of terms. 0 (Q = 1) for a statistic
// of 0 or less or halfDegrees below 1; −infinity for an infinite statistic.
double LogChiSquareSurvival(double statistic, int32_t halfDegrees);

// ln(1 − Q(statistic, 2·halfDegrees)), the lower tail, exact where Q is near 1:
// there e^(−m) Σ_{i≥halfDegrees} m^i / i!, summed from its first term on (the
// terms fall, m being below halfDegrees); elsewhere from Q. −infinity for a
// statistic of 0 or less, 0 for an infinite one.
double LogChiSquareLowerTail(double statistic, int32_t halfDegrees);

// Fisher's combination of the list's probabilities, taken as they are, as
// above: their score; both products are left at 0. Returns 1. (Mode 3 reads
// its messages in full and combines through CombineChiSquareEvidence, which
// smooths the probabilities first; a list the specified way is never
// combined by chi-square.)
int CombineChiSquare(ProbabilityList& list, ScoreResult& result);

// Mode 3 over any number of tokens (a message read in full): the smoothed
// probability of each, combined as above, into the result's score, with the
// words found and the last frequencies as BuildProbabilityList sets them.
void CombineChiSquareEvidence(const TokenEvidence* tokens, size_t count, int32_t hamMessages,
                              int32_t spamMessages, ScoreResult& result);

}  // namespace brenwick
