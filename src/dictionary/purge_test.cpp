/*
 * Checks the purge's two passes through their printed counts and the inUse flag they clear, then
 * the significance formula by itself. The table-driven test runs one entry per case through a
 * single reused dictionary, with cases at the edges: zero message counts, sums beyond 32 bits and
 * differences that rounding decides.
 */
#include "dictionary/purge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "dictionary/token_dictionary.h"
#include "platform/output_sink.h"
#include "settings/filter_settings.h"

namespace brenwick {
namespace {

// Two of these sum to 4294967294 in 64 bits; wrapped to 32 bits the sum would be -2, below a
// minimum of 2.
constexpr int32_t Max = std::numeric_limits<int32_t>::max();

// Cases are filled in by position, ham before spam in both pairs. In "equal shares", 10/1000 and
// 1/100 differ by 0, so only the significance pass counts the entry.
struct PurgeCase {
  const char* what;
  int32_t hamCount, spamCount, hamMessages, spamMessages;
  int32_t minimumTokenCount;
  double purgeSignificance;
  bool totalPass, significancePass;  // whether each pass counts the entry
};

// Every entry is counted by a pass as the single-precision significance and
// the 64-bit sum decide; the double-precision results differ in the two
// "single precision" cases.
constexpr PurgeCase PurgeCases[] = {
    {"seen once", 1, 0, 100, 100, 2, 0.0005, true, false},
    {"seen twice", 1, 1, 100, 200, 2, 0.0005, false, false},
    {"equal shares", 10, 1, 1000, 100, 2, 0.0005, false, true},
    {"significance 0 purges nothing by significance", 10, 1, 1000, 100, 2, 0.0, false, false},
    {"minimum 0 keeps a sum of 0", 0, 0, 100, 100, 0, 0.0, false, false},
    {"minimum 0 takes a negative sum", -1, 0, 100, 100, 0, 0.0, true, false},
    {"counted by both passes", 1, 0, 5000, 5000, 2, 0.0005, true, true},
    {"no ham messages: not a number", 0, 0, 0, 5000, 2, 0.0005, true, false},
    {"no ham messages: infinite", 5, 5, 0, 5000, 2, 0.0005, false, false},
    {"no messages at all", 7, 7, 0, 0, 2, 0.0005, false, false},
    {"large counts do not wrap", Max, Max, 100, 100, 2, 0.0005, false, true},
    {"single precision purges", 1, 3, 1000, 2000, 2, 0.0005, false, true},
    {"single precision keeps", 5, 11, 1000, 2000, 2, 0.0005, false, false},
};

TEST(PurgeDictionary, EachPassCountsWhatItTakesOut) {
  auto dictionary = std::make_unique<TokenDictionary>();
  for (const PurgeCase& c : PurgeCases) {
    SCOPED_TRACE(c.what);
    // Without the reset, "token" would still be in the index, and AddLoadedEntry would keep the
    // counts of the previous case.
    ResetDictionary(*dictionary);
    StringSink out;
    AddLoadedEntry(*dictionary, "token", 5, c.hamCount, c.spamCount, out);
    // Set after the reset, which puts both message counts back to 0.
    dictionary->hamMessages = c.hamMessages;
    dictionary->spamMessages = c.spamMessages;
    FilterSettings settings;
    settings.minimumTokenCount = c.minimumTokenCount;
    settings.purgeSignificance = c.purgeSignificance;

    EXPECT_EQ(PurgeDictionary(*dictionary, settings, out), 1);
    char expected[200];
    std::snprintf(expected, sizeof expected,
                  "Purged %d items (Total Sum < %d)\nPurged %d items (Significance < %f)\n",
                  c.totalPass ? 1 : 0, c.minimumTokenCount, c.significancePass ? 1 : 0,
                  c.purgeSignificance);
    EXPECT_EQ(out.Text(), expected);
    // Either pass is enough to clear the flag, and neither sets it again.
    EXPECT_EQ(dictionary->entries[0].inUse, c.totalPass || c.significancePass ? 0 : 1);
    // Nothing but the flags changes.
    EXPECT_EQ(dictionary->slotsUsed, 1);
    EXPECT_EQ(dictionary->entries[0].hamCount, c.hamCount);
    EXPECT_EQ(dictionary->entries[0].spamCount, c.spamCount);
    EXPECT_STREQ(dictionary->entries[0].text, "token");
    EXPECT_EQ(dictionary->hamMessages, c.hamMessages);
    // A purged token can still be found by its text; its node stays until the index is emptied.
    EXPECT_EQ(IndexFind(dictionary->indexRoot, "token"), 0);
  }
  ResetDictionary(*dictionary);
}

TEST(PurgeDictionary, PassesExamineEntriesAlreadyOutOfUse) {
  auto dictionary = std::make_unique<TokenDictionary>();
  ResetDictionary(*dictionary);
  StringSink out;
  AddLoadedEntry(*dictionary, "gone", 4, 0, 1, out);
  // The sum of 1 is below 2 and the significance of 1/5000 = 0.0002 is below 0.0005. Both passes
  // count the entry although it is already out of use, so the printed numbers are not a count of
  // newly purged tokens.
  dictionary->entries[0].inUse = 0;
  dictionary->hamMessages = 5000;
  dictionary->spamMessages = 5000;
  PurgeDictionary(*dictionary, FilterSettings(), out);
  EXPECT_EQ(out.Text(),
            "Purged 1 items (Total Sum < 2)\nPurged 1 items (Significance < 0.000500)\n");
}

TEST(Significance, IsComputedInSinglePrecision) {
  // The exact difference is 0.0005. Rounding in float lands just below it, so an entry with these
  // counts is purged at that threshold.
  const float expected = std::fabs(1.0f / 1000.0f - 3.0f / 2000.0f);
  EXPECT_EQ(Significance(1, 3, 1000, 2000), expected);
  EXPECT_LT(static_cast<double>(expected), 0.0005);
  EXPECT_TRUE(std::isnan(Significance(0, 0, 0, 0)));
  // 1/0 counts as infinite and 0/10 as 0, so the difference stays infinite and is below no
  // threshold.
  EXPECT_TRUE(std::isinf(Significance(1, 0, 0, 10)));
  EXPECT_EQ(Significance(-10, 0, 100, 100), 0.1f);  // shares are absolute values
}

}  // namespace
}  // namespace brenwick
