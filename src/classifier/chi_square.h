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
//   D = ln H − ln S, the evidence: how many times likelier the tokens are
//       as spam's than as ham's, in logarithms; 0 when no token is left;
//   the score 1/2 + atan(D / ChiSquareEvidenceScale) / π.
// Spam tokens (f near 1) make Σ ln f small, H near 1 and S near 0: D large,
// the score near 1; ham tokens the reverse; a message with strong evidence
// both ways has H and S both small and ends near 1/2, on the side of the
// stronger, where the naive product of modes 0 to 2 ends at 0 or 1 by
// whichever side has one more token.
//
// Why D and the arctangent, not Fisher's indicator (1 + H − S) / 2: with
// hundreds of tokens, H and S reach e^−500 and beyond, and the indicator,
// held in a double, sets dozens of different messages on exactly 0, 1/2 or 1,
// where no threshold can part them. D is computed in logarithms and stays
// finite and distinct; the arctangent maps it into (0, 1) with tails that
// fall as 1/D, not e^−D, so that ChiSquarePercentageDecimals decimals of the
// percentage part any two messages whose D differ by a hundredth up to
// |D| = 10^4 (no message of 50,000 tokens comes near that). The score is
// monotone in D, so the ranking, every threshold's catch and the area under
// the curve are D's.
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
// together: 92.8% and 95.8% (97.8% at 1%, AUC 0.9954). The surface is flat
// there: a dozen settings lie within two spam messages of it. With d = 0
// every token counts, one never seen at x: a message of words the dictionary
// does not know leans, mildly, to ham.
inline constexpr double ChiSquareStrength = 1.0;            // s
inline constexpr double ChiSquareAssumedProbability = 0.4;  // x
inline constexpr double ChiSquareMinimumDeviation = 0.0;    // d: tokens nearer 1/2 say little

// The D at which the score is 3/4 (and −D 1/4): chosen so that a message
// whose tokens are 10 times likelier as spam's than as ham's (D = ln 10)
// scores 90%.
inline constexpr double ChiSquareEvidenceScale = 0.75;
// Decimals of mode 3's spam percentage wherever it is written.
inline constexpr int ChiSquarePercentageDecimals = 10;

// The score of evidence D, as above.
double ChiSquareScoreOf(double evidence);

// Fisher's sums over the tokens taken, and the evidence they give.
class ChiSquareSums {
 public:
  // Takes a token of probability f unless it lies within the minimum
  // deviation of 1/2 (or is not a number); f is taken as lying in [0, 1].
  void Add(double probability);
  int32_t Taken() const { return taken_; }
  // D of the tokens taken; 0 when none was.
  double Evidence() const;

 private:
  double logSpam_ = 0;  // Σ ln f
  double logHam_ = 0;   // Σ ln(1 − f)
  int32_t taken_ = 0;
};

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

// Fisher's combination of the list's probabilities, as above: the score of
// their evidence; both products are left at 0. Returns 1.
int CombineChiSquare(ProbabilityList& list, ScoreResult& result);

// Mode 3 over any number of tokens (a message read in full): the smoothed
// probability of each, combined as above, into the result's score, with the
// words found and the last frequencies as BuildProbabilityList sets them.
void CombineChiSquareEvidence(const TokenEvidence* tokens, size_t count, int32_t hamMessages,
                              int32_t spamMessages, ScoreResult& result);

}  // namespace brenwick
