/*
 * Checks how token counts become probabilities and how those are combined into a score, mostly
 * against products that can be worked out by hand. The fixture tests run the whole path: counts go
 * in through a small table, become a probability list, and the mode picks the method that combines
 * it. The later tests hand finished lists straight to one method, to pin down which entries it
 * takes, in what order, and what happens to ties and to keys that are not a number. The last test
 * compares three methods with a plain stable sort on generated lists.
 */
#include "classifier/score_combination.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "classifier/score_result.h"
#include "platform/fixed_text.h"

namespace brenwick {
namespace {

// Keeps the given order, since several tests depend on where an entry stands. Takes at most
// MessageTokenCapacity entries, the size of the array.
ProbabilityList MakeList(const std::vector<TokenProbability>& entries) {
  ProbabilityList list;
  for (const TokenProbability& entry : entries) list.entries[list.count++] = entry;
  return list;
}

// Stands in for BuildProbabilityList, which normally counts the found words. With wordsFound at 0
// the methods would still form the products but report NeutralScore instead of their quotient.
ScoreResult Found() {
  ScoreResult result;
  result.wordsFound = 1;
  return result;
}

// A message's tokens against a dictionary given as a table of counts.
class CalculateTest : public ::testing::Test {
 protected:
  struct Counts {
    int32_t ham;
    int32_t spam;
  };

  // A second call with the same text replaces its counts, but not those of tokens already added.
  void Entry(const char* text, int32_t ham, int32_t spam) { dictionary_[text] = {ham, spam}; }
  // Looks the text up at once, so Entry has to come before Token; otherwise the token stays
  // unknown. Calling it twice with one text gives two separate list entries.
  void Token(const char* text, int32_t occurrences) {
    const auto found = dictionary_.find(text);
    // The braces matter: TokenEvidence has no initializers, and the counts of an unknown token are
    // not set below.
    TokenEvidence token{};
    token.occurrences = occurrences;
    token.found = found != dictionary_.end();
    if (token.found) {
      token.hamCount = found->second.ham;
      token.spamCount = found->second.spam;
    }
    tokens_.push_back(token);
  }
  // The method the mode selects and the score with six decimals.
  std::string Calculate(ScoreResult& result, int32_t mode) {
    ProbabilityList list;
    // Adds to wordsFound rather than setting it, so each calculation needs a fresh result.
    BuildProbabilityList(tokens_.data(), static_cast<int32_t>(tokens_.size()), hamMessages_,
                         spamMessages_, list, result);
    const CombinationMethod method = MethodOfMode(mode);
    EXPECT_EQ(CombineProbabilities(list, method, result), 1);
    // Any method other than the first two shows as W, chi-square included.
    const char* name = method == CombinationMethod::Extremes   ? "R"
                       : method == CombinationMethod::Frequent ? "F"
                                                               : "W";
    return std::string(name) + " " + FixedText(result.score);
  }

  std::map<std::string, Counts> dictionary_;
  // Left at 0 unless a test sets them. They are divided by only for tokens with both counts
  // positive, so tests without such tokens need not care.
  int32_t hamMessages_ = 0;
  int32_t spamMessages_ = 0;
  std::vector<TokenEvidence> tokens_;
};

// 100 spam and 200 ham messages; tokens: spam-only (0.99), unknown (0.4),
// and spam 2 / ham 8 (frequencies 0.02 and 0.04, probability 1/3).
class WorkedExample : public CalculateTest {
 protected:
  void SetUp() override {
    CalculateTest::SetUp();
    spamMessages_ = 100;
    hamMessages_ = 200;
    // The dictionary is filled before the tokens are looked up.
    Entry("cheap", 0, 10);
    Entry("meeting", 8, 2);
    Token("cheap", 1);
    Token("unknown", 1);
    Token("meeting", 1);
  }
};

TEST_F(WorkedExample, WeightedMode) {
  ScoreResult result;
  EXPECT_EQ(Calculate(result, 2), "W 0.970588");
  // Only cheap and meeting count; the unknown token adds nothing here, though its 0.4 enters the
  // products.
  EXPECT_EQ(result.wordsFound, 2);
  EXPECT_DOUBLE_EQ(result.lastSpamFrequency, 0.02);
  EXPECT_DOUBLE_EQ(result.lastHamFrequency, 0.04);
  // Three entries are fewer than the seven per end, so one unsorted low-end pass takes them all:
  // 0.99 * 0.4 / 3 = 0.132 for spam and 0.01 * 0.6 * 2/3 = 0.004 for ham, giving 0.132 / 0.136.
  EXPECT_NEAR(result.spamProduct, 0.132, 1e-15);
  EXPECT_NEAR(result.hamProduct, 0.004, 1e-15);
  EXPECT_NEAR(result.score, 0.970588235294, 1e-12);
}

TEST_F(WorkedExample, FrequentModeRoundsTheHamProductToSinglePrecision) {
  ScoreResult result;
  EXPECT_EQ(Calculate(result, 1), "F 0.970588");
  // The pass runs backwards from meeting: 2/3 is rounded to single before * 0.6, and that product
  // is rounded to about 0.400000006 before * 0.01. The last product is not rounded itself.
  EXPECT_NEAR(result.hamProduct, 0.00400000006, 5e-12);
  // All in double the score would be 0.9705882352941...: the rounding shows.
  EXPECT_NEAR(result.score, 0.97058823487, 5e-12);
}

// Mode 3 is each platform's own (calculation_modes_*_test.cpp).
TEST_F(WorkedExample, OtherModesAreWeighted) {
  // Values past either end of the known modes fall to the default branch; nothing is clamped or
  // wrapped.
  for (int32_t mode : {4, -1, 2147483647}) {
    ScoreResult result;
    EXPECT_EQ(Calculate(result, mode), "W 0.970588") << mode;
  }
  ScoreResult result;
  // With so few tokens, extremes and weighted make the same single pass, so only the letter
  // differs.
  EXPECT_EQ(Calculate(result, 0), "R 0.970588");
}

TEST_F(CalculateTest, NoKnownTokenScoresNeutralAndKeepsTheFrequencies) {
  ScoreResult empty;
  // Without entries no step runs, so both products keep their starting 0 and the neutral score
  // avoids 0 / 0.
  EXPECT_EQ(Calculate(empty, 0), "R 0.400000");
  EXPECT_EQ(empty.spamProduct, 0);
  EXPECT_EQ(empty.hamProduct, 0);

  Token("nowhere", 2);
  Token("nothing", 1);
  ScoreResult result;
  EXPECT_EQ(Calculate(result, 2), "W 0.400000");
  // 0.4 * 0.4: the two occurrences of the first token do not multiply its probability in twice.
  EXPECT_NEAR(result.spamProduct, 0.16, 1e-15);  // products of the 0.4s are still formed
  EXPECT_EQ(result.wordsFound, 0);
  EXPECT_EQ(result.lastSpamFrequency, 0);
  EXPECT_EQ(result.lastHamFrequency, 0);
}

TEST_F(CalculateTest, ATokenWithoutCountsIsFoundWithTheLowProbability) {
  Entry("zeroes", 0, 0);
  Entry("hamonly", 5, 0);
  Token("zeroes", 3);
  Token("hamonly", 1);
  ScoreResult result;
  Calculate(result, 2);
  // Occurrences are summed, 3 + 1, and a token with both counts 0 is still found.
  EXPECT_EQ(result.wordsFound, 4);
  EXPECT_NEAR(result.spamProduct, 0.01 * 0.01, 1e-18);
}

TEST_F(CalculateTest, EmptyClassesFollowIeeeArithmetic) {
  Entry("both", 3, 3);  // no messages counted: infinite frequencies
  Token("both", 1);
  ScoreResult result;
  // x86-64 makes the default NaN negative, on both targets.
  EXPECT_EQ(Calculate(result, 2), "W -nan");
  EXPECT_TRUE(std::isinf(result.lastSpamFrequency));
}

TEST(CombineExtremes, EightEntriesRunTheLowEndOnlyNineRunBothEnds) {
  ProbabilityList eight =
      MakeList({{0.8, 1}, {0.1, 1}, {0.7, 1}, {0.2, 1}, {0.6, 1}, {0.3, 1}, {0.5, 1}, {0.4, 1}});
  ScoreResult result = Found();
  CombineExtremes(eight, result);
  EXPECT_NEAR(result.spamProduct, 0.1 * 0.2 * 0.3 * 0.4 * 0.5 * 0.6 * 0.7 * 0.8, 1e-15);
  EXPECT_EQ(eight.entries[0].probability, 0.1);  // sorted ascending

  // One entry more than perEnd starts the second pass. The low end takes 0.1 to 0.8 and the high
  // end 0.9 down to 0.2, so the seven values between are multiplied in twice.
  ProbabilityList nine = MakeList(
      {{0.9, 1}, {0.1, 1}, {0.2, 1}, {0.3, 1}, {0.4, 1}, {0.5, 1}, {0.6, 1}, {0.7, 1}, {0.8, 1}});
  result = Found();
  CombineExtremes(nine, result);
  const double low = 0.1 * 0.2 * 0.3 * 0.4 * 0.5 * 0.6 * 0.7 * 0.8;
  const double high = 0.9 * 0.8 * 0.7 * 0.6 * 0.5 * 0.4 * 0.3 * 0.2;
  // Compared as a ratio because the product is only about 1.5e-6, where an absolute tolerance
  // would say little.
  EXPECT_NEAR(result.spamProduct / (low * high), 1.0, 1e-12);
}

TEST(CombineFrequent, UnderEightEntriesWalkTheListBackwardsUnsorted) {
  // Sorting would move the entry with 9 occurrences to the end and make it the first step;
  // unsorted, it is the last.
  ProbabilityList seven =
      MakeList({{0.5, 9}, {0.2, 1}, {0.3, 1}, {0.4, 1}, {0.6, 1}, {0.7, 1}, {0.8, 1}});
  ScoreResult result = Found();
  CombineFrequent(seven, result);
  EXPECT_EQ(seven.entries[0].occurrences, 9);  // not sorted
  // The first step (entry 6) restarts the products; the ham product of the
  // later steps goes through single precision.
  double spam = 0.8, ham = 1 - 0.8;
  for (double p : {0.7, 0.6, 0.4, 0.3, 0.2, 0.5}) {
    spam *= p;
    ham = static_cast<double>(static_cast<float>(ham)) * (1 - p);
  }
  // Exact equality holds only if the factors are multiplied in the same order and rounded at the
  // same points.
  EXPECT_EQ(result.spamProduct, spam);
  EXPECT_EQ(result.hamProduct, ham);
}

TEST(CombineFrequent, EqualOccurrencesKeepTheirListOrder) {
  // Ten entries that all occur once: the eight used are the last eight of the list.
  std::vector<TokenProbability> entries;
  for (int i = 0; i < 10; ++i) entries.push_back({0.05 + 0.09 * i, 1});
  ProbabilityList list = MakeList(entries);
  ScoreResult result = Found();
  CombineFrequent(list, result);
  double expected = 1;
  // Entries 0 and 1 are the ones left out; all probabilities differ, so a wrong choice among the
  // ties would change the product.
  for (int i = 9; i >= 2; --i) expected *= 0.05 + 0.09 * i;
  EXPECT_NEAR(result.spamProduct / expected, 1.0, 1e-12);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(list.entries[i].probability, entries[i].probability);
}

TEST(CombineWeighted, KeysThatAreNotANumberSortFirst) {
  const double nan = std::nan("");
  // The weights are 1.0, NaN, 0.3, 0.9, 0.6, NaN and 0.1. Seven entries just reach perEnd, so the
  // list is ordered, and being shorter than two ends it is sorted whole.
  ProbabilityList list =
      MakeList({{0.5, 2}, {nan, 1}, {0.3, 1}, {0.9, 1}, {0.2, 3}, {nan, 2}, {0.1, 1}});
  ScoreResult result = Found();
  CombineWeighted(list, result);
  EXPECT_TRUE(std::isnan(list.entries[0].probability));
  EXPECT_TRUE(std::isnan(list.entries[1].probability));
  EXPECT_EQ(list.entries[1].occurrences, 2);  // ties keep list order
  EXPECT_EQ(list.entries[2].probability, 0.1);
  EXPECT_EQ(list.entries[6].probability, 0.5);  // weight 1.0
  // A key that is not a number is neither greater nor equal, so both directions give -1. The
  // ordering of the list therefore uses its own rule, not these comparisons.
  EXPECT_EQ(CompareWeight(list.entries[0], list.entries[2]), -1);
  EXPECT_EQ(CompareWeight(list.entries[2], list.entries[0]), -1);
  EXPECT_EQ(CompareOccurrences({0.1, 2}, {0.9, 1}), 1);
  EXPECT_EQ(CompareProbability({0.1, 2}, {0.1, 1}), 0);
}

TEST(CombineWeighted, FourteenEntriesMakeDisjointPasses) {
  std::vector<TokenProbability> entries;
  // Fourteen is exactly two ends of seven, the shortest list whose ends are picked without a full
  // sort. Each entry must enter the product once.
  for (int i = 1; i <= 14; ++i) entries.push_back({i / 20.0, 1});
  ProbabilityList list = MakeList(entries);
  ScoreResult result = Found();
  CombineWeighted(list, result);
  double expected = 1;
  for (int i = 1; i <= 14; ++i) expected *= i / 20.0;
  EXPECT_NEAR(result.spamProduct / expected, 1.0, 1e-12);
}

// The methods pick their ends without sorting the whole list; every product
// must still be the one a stable sort of the whole list gives. Random lists of
// every length up to the capacity, with many ties and some keys that are not
// a number.
TEST(CombineMethods, MatchAStableSortOfTheWholeList) {
  // What the reference needs to know of a method: its sort key, how many entries it takes per end,
  // and whether it has a low-end pass at all.
  struct Method {
    int (*combine)(ProbabilityList&, ScoreResult&);
    double (*key)(const TokenProbability&);
    int32_t perEnd;
    bool lowEnd;
  };
  const Method methods[] = {
      {CombineExtremes, [](const TokenProbability& e) { return e.probability; }, 8, true},
      {CombineFrequent, [](const TokenProbability& e) { return double(e.occurrences); }, 8, false},
      {CombineWeighted, [](const TokenProbability& e) { return e.occurrences * e.probability; }, 7,
       true},
  };
  std::mt19937 random(20261216);
  // Negative and infinite keys too, which no count gives but the order
  // takes as every other number.
  const double probabilities[] = {0.01, 0.4,  0.99, 0.25,     0.75,     std::nan(""),
                                  0.0,  -0.0, -0.5, HUGE_VAL, -HUGE_VAL};
  constexpr size_t Kinds = sizeof probabilities / sizeof probabilities[0];
  // Each length up to 40 covers lists below perEnd, between one and two ends, and beyond; after
  // that, steps of 17 keep the run short.
  for (int32_t count = 0; count <= MessageTokenCapacity; count += count < 40 ? 1 : 17) {
    for (const Method& method : methods) {
      ProbabilityList list;
      for (int32_t i = 0; i < count; ++i) {
        // Few distinct values make ties frequent. Zero occurrences times an infinite probability
        // also gives a weight that is not a number. Draws inside braces are evaluated left to
        // right, so the fixed seed gives the same lists each run.
        list.entries[size_t(i)] = {probabilities[random() % Kinds], int32_t(random() % 4)};
      }
      list.count = count;

      // The reference: a stable sort of everything, then the passes as stated.
      std::vector<TokenProbability> sorted(list.entries.begin(), list.entries.begin() + count);
      int32_t taken = count;
      if (count >= method.perEnd) {
        std::stable_sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) {
          const double x = method.key(a), y = method.key(b);
          // Puts keys that are not a number first and treats them as equal to each other, which
          // keeps this a valid ordering for the sort.
          return std::isnan(x) ? !std::isnan(y) : !std::isnan(y) && x < y;
        });
        taken = method.perEnd;
      }
      std::vector<double> steps;
      if (method.lowEnd) {
        for (int32_t i = 0; i < taken; ++i) steps.push_back(sorted[size_t(i)].probability);
      }
      // A method without a low-end pass runs the high end at every length; the others only when
      // the list is longer than perEnd.
      if (!method.lowEnd || count > method.perEnd) {
        for (int32_t i = count - 1; i >= count - taken; --i)
          steps.push_back(sorted[size_t(i)].probability);
      }

      ScoreResult result = Found();
      method.combine(list, result);
      double spam = 0;
      // Mirrors the restart in Step: a product of 0 is replaced by the next probability, so 0.4,
      // 0, 0.25 ends at 0.25, not 0.
      for (double p : steps) spam = spam == 0 ? p : spam * p;
      SCOPED_TRACE(testing::Message() << "count " << count << ", per end " << method.perEnd);
      if (std::isnan(spam)) {
        EXPECT_TRUE(std::isnan(result.spamProduct));
      } else {
        EXPECT_EQ(result.spamProduct, spam);
      }
      // The list is still the same entries.
      std::vector<TokenProbability> after(list.entries.begin(), list.entries.begin() + count);
      // Orders by bit pattern because NaN has no place under < and 0.0 equals -0.0; this way any
      // two different entries have a fixed order.
      const auto byBits = [](const TokenProbability& a, const TokenProbability& b) {
        uint64_t x, y;
        std::memcpy(&x, &a.probability, 8);
        std::memcpy(&y, &b.probability, 8);
        return x != y ? x < y : a.occurrences < b.occurrences;
      };
      std::sort(after.begin(), after.end(), byBits);
      // The reference order can be given up here, as steps already holds the probabilities taken
      // from it.
      std::sort(sorted.begin(), sorted.end(), byBits);
      EXPECT_TRUE(
          std::equal(after.begin(), after.end(), sorted.begin(), [](const auto& a, const auto& b) {
            // Compared as bytes, since NaN never equals itself and == would not tell -0.0 from
            // 0.0.
            return std::memcmp(&a.probability, &b.probability, 8) == 0 &&
                   a.occurrences == b.occurrences;
          }));
    }
  }
}

}  // namespace
}  // namespace brenwick
