// Several dictionaries, each with settings of its own, in one process: what
// one of them prints and keeps must not depend on what the others do.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "operations/dictionary_run_test_support.h"

namespace brenwick {
namespace {

const std::string Walk = std::string(BRENWICK_E2E_FIXTURES) + "/walks/three-spam-two-ham";
const std::string Messages = std::string(BRENWICK_E2E_FIXTURES) + "/score/messages";

// Each run creates its dictionary from the same walk and scores its messages.
struct DictionaryRun : testing_support::DictionaryRun {
  using testing_support::DictionaryRun::DictionaryRun;
  void Create() { testing_support::DictionaryRun::Create(Walk + "/spam", Walk + "/ham"); }
  std::string Score(const std::string& name) {
    return testing_support::DictionaryRun::Score(Messages + "/" + name);
  }
};

FilterSettings Settings(int32_t calculationMode, int32_t minimumTokenCount) {
  FilterSettings settings;
  settings.calculationMode = calculationMode;
  settings.minimumTokenCount = minimumTokenCount;
  return settings;
}

TEST(SideBySide, TwoDictionariesTrainAndScoreUnderTheirOwnSettings) {
  // Each alone first.
  DictionaryRun aloneFirst(Settings(0, 1));
  aloneFirst.Create();
  aloneFirst.Open();
  const std::string firstResult = aloneFirst.Score("01-spam.eml");
  DictionaryRun aloneSecond(Settings(1, 5));
  aloneSecond.Create();
  aloneSecond.Open();
  const std::string secondResult = aloneSecond.Score("01-spam.eml");

  // Then both at once, every step interleaved.
  DictionaryRun first(Settings(0, 1));
  DictionaryRun second(Settings(1, 5));
  first.Create();
  second.Create();
  first.Open();
  second.Open();
  EXPECT_EQ(second.Score("01-spam.eml"), secondResult);
  EXPECT_EQ(first.Score("01-spam.eml"), firstResult);

  EXPECT_EQ(first.out.Text(), aloneFirst.out.Text());
  EXPECT_EQ(second.out.Text(), aloneSecond.out.Text());
  EXPECT_EQ(first.store.Stored("dict.txt")->entries, aloneFirst.store.Stored("dict.txt")->entries);
  EXPECT_EQ(second.store.Stored("dict.txt")->entries,
            aloneSecond.store.Stored("dict.txt")->entries);

  // The settings made a difference: fewer tokens kept, another combination.
  EXPECT_LT(second.store.Stored("dict.txt")->entries.size(),
            first.store.Stored("dict.txt")->entries.size());
  EXPECT_NE(first.out.Text().find("\nR: "), std::string::npos);
  EXPECT_NE(second.out.Text().find("\n F: "), std::string::npos);
  EXPECT_EQ(first.out.Text().find(" F: "), std::string::npos);
}

TEST(SideBySide, ACreateRunPrintsItsWholeReportToItsOwnSink) {
  DictionaryRun run(Settings(2, 2));
  run.clock.TickEachReading(5);
  run.Create();
  const std::string& text = run.out.Text();
  // The walk's progress, the purge, the release listing, then the summary
  // with the time the clock gave.
  EXPECT_EQ(text.rfind("Ham added=1, Spam added=", 0), 0u) << text;
  EXPECT_NE(text.find("\nPurged "), std::string::npos);
  EXPECT_NE(text.find("\nReleasing Dictionary...\nElement: Z\n"), std::string::npos);
  const std::string summary =
      "\nDictionary Creation Completed:\nTime Taken: 5 milliseconds\nFiles Parsed: 5\n";
  EXPECT_NE(text.find(summary), std::string::npos) << text;
}

}  // namespace
}  // namespace brenwick
