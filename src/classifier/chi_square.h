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
//   I = (1 + H − S) / 2, the score; 1/2 when no token is left.
// Spam tokens (f near 1) make Σ ln f small, H near 1 and S near 0: I near 1;
// ham tokens the reverse; a message with strong evidence both ways has H and
// S both near 0 or both near 1 and ends near 1/2, where the naive product of
// modes 0 to 2 ends at 0 or 1 by whichever side has one more token.
#pragma once

#include <cstdint>

#include "classifier/score_combination.h"

namespace brenwick {

// The parameters were chosen by 5-fold cross-validation (brenwick-tune's
// folds, every other setting at its default) on training mail alone: spam-1
// (500) against easy-ham-1 and the odd-numbered half of hard-ham-1 (2,625) of
// the public corpus; never on the mail the accuracy benchmark tests. Of the
// grid s in {0.03, 0.1, 0.2, 0.45, 1, 2} x x in {0.4, 0.45, 0.5, 0.52, 0.55,
// 0.6} x d in {0, 0.02, 0.05, 0.1, 0.15, 0.2, 0.3}, the settings within two
// spam messages of the best sum of spam caught at 0.1% and 0.5% of ham lost
// were about equal (the best: 80.6% + 93.8%); of those, these have the
// largest area under the curve: 80.2%, 93.8%, 97.2% at 1%, AUC 0.9965.
inline constexpr double ChiSquareStrength = 0.45;           // s
inline constexpr double ChiSquareAssumedProbability = 0.6;  // x
inline constexpr double ChiSquareMinimumDeviation = 0.15;   // d: tokens nearer 1/2 say little

// f(w) of a token with these counts, as above. Counts are widened to double,
// so no sum overflows; the result lies strictly between 0 and 1.
double SmoothedProbability(int32_t spamCount, int32_t hamCount, int32_t spamMessages,
                           int32_t hamMessages);

// As BuildProbabilityList (the same words found and last frequencies), but
// every found token's probability is SmoothedProbability of its counts and an
// unknown token's is the assumed probability.
void BuildSmoothedProbabilityList(const TokenEvidence* tokens, int32_t count, int32_t hamMessages,
                                  int32_t spamMessages, ProbabilityList& list, ScoreResult& result);

// ln Q(statistic, 2·halfDegrees): the natural logarithm of the probability
// that a chi-square variable of 2·halfDegrees degrees of freedom exceeds
// statistic. For even degrees of freedom, with m = statistic / 2,
//   Q = e^(−m) · Σ_{i=0}^{halfDegrees−1} m^i / i!,
// summed term by term with the sum rescaled before it could overflow, and
// the e^(−m) added as a logarithm, so that neither part overflows or
// underflows for any m and any number of terms. 0 (Q = 1) for a statistic
// of 0 or less or halfDegrees below 1; −infinity for an infinite statistic.
double LogChiSquareSurvival(double statistic, int32_t halfDegrees);

// Fisher's combination of the list's probabilities, as above: the score is
// I; both products are left at 0. Entries that are not a number are left
// out; others are taken as lying in [0, 1]. Returns 1.
int CombineChiSquare(ProbabilityList& list, ScoreResult& result);

}  // namespace brenwick
