// Scoring a message held in memory gives what scoring a file of the same
// bytes gives, leaves the dictionary as it was, and may run on many threads
// at once against one dictionary.
#include "operations/message_score.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "message/parsed_message.h"
#include "operations/dictionary_run_test_support.h"
#include "test_support/scratch_folder.h"

namespace brenwick {
namespace {

namespace fs = std::filesystem;

const std::string Fixtures = BRENWICK_E2E_FIXTURES;

// A dictionary trained from a spam and a ham folder, under settings, and open.
struct TrainedDictionary : testing_support::DictionaryRun {
  TrainedDictionary(const std::string& spam, const std::string& ham, FilterSettings runSettings)
      : DictionaryRun(runSettings) {
    Create(spam, ham);
    Open();
  }
};

std::string ResultOf(const MessageScore& score) {
  return "<WC>" + std::to_string(score.wordCount) + "</WC><WF>" + std::to_string(score.wordsFound) +
         "</WF>" + "<SP>" + score.percentageText + "</SP>";
}

// The WC, WF and SP of a result text, as ResultOf gives them.
std::string FiguresOf(const std::string& result) {
  const auto cut = [&](const std::string& tag) {
    const size_t open = result.find("<" + tag + ">");
    const size_t close = result.find("</" + tag + ">");
    if (open == std::string::npos || close == std::string::npos) return std::string("(none)");
    return result.substr(open, close + tag.size() + 3 - open);
  };
  return cut("WC") + cut("WF") + cut("SP");
}

std::vector<std::string> MessagesIn(const fs::path& folder, size_t every) {
  std::vector<std::string> paths;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> sample;
  for (size_t i = 0; i < paths.size(); i += every) sample.push_back(paths[i]);
  return sample;
}

// Scores every path from memory and from its file, under every calculation
// mode, expecting the same figures and a dictionary left as it was.
void ExpectMemoryScoresAsFiles(const std::string& spam, const std::string& ham,
                               const std::vector<std::string>& paths) {
  for (int32_t mode : {0, 1, 2}) {
    FilterSettings settings;
    settings.calculationMode = mode;
    TrainedDictionary trained(spam, ham, settings);
    const WordGrouping grouping = trained.dictionary->grouping;
    auto message = std::make_unique<ParsedMessage>();
    for (const std::string& path : paths) {
      const std::string bytes = testing_support::ReadBytes(path);
      const MessageScore score = ScoreMessageText(*trained.dictionary, bytes, settings, *message);
      EXPECT_EQ(trained.dictionary->grouping.groupLimit, grouping.groupLimit);
      EXPECT_EQ(trained.dictionary->grouping.groupCount, grouping.groupCount);
      // -s scores one file per run, from the grouping of a freshly loaded
      // dictionary, and moves it on: put it back after each.
      EXPECT_EQ(ResultOf(score), FiguresOf(trained.Score(path)))
          << path << " under calculation mode " << mode;
      trained.dictionary->grouping = grouping;
      EXPECT_TRUE(score.combined);
      EXPECT_EQ(score.percentage, std::atof(score.percentageText.c_str()));
    }
  }
}

TEST(MessageScore, FromMemoryAsFromAFileOfTheSameBytes) {
  const std::string walk = Fixtures + "/walks/three-spam-two-ham";
  ExpectMemoryScoresAsFiles(walk + "/spam", walk + "/ham",
                            MessagesIn(Fixtures + "/score/messages", 1));
}

// The same on real mail held out from the training, when the corpus is there.
TEST(MessageScore, FromMemoryAsFromAFileOnHeldOutMail) {
  const char* corpus = std::getenv("BRENWICK_CORPUS");
  if (corpus == nullptr) GTEST_SKIP() << "BRENWICK_CORPUS names no corpus";
  const std::string root = corpus;
  std::vector<std::string> paths;
  for (const char* set : {"spam-2", "easy-ham-2", "hard-ham-1"}) {
    for (std::string& path : MessagesIn(root + "/" + set, 100)) paths.push_back(std::move(path));
  }
  ExpectMemoryScoresAsFiles(root + "/spam-1", root + "/easy-ham-1", paths);
}

TEST(MessageScore, WithoutALoadedDictionaryNothingIsCombined) {
  const auto empty = std::make_unique<TokenDictionary>();
  auto message = std::make_unique<ParsedMessage>();
  const MessageScore score = ScoreMessageText(*empty, "Subject: hello\r\n\r\nsome words here\r\n",
                                              FilterSettings(), *message);
  EXPECT_FALSE(score.combined);
  EXPECT_EQ(score.percentageText, "40.000000");
  EXPECT_EQ(score.wordsFound, 0);
}

// Threads scoring at once against one dictionary get what one thread gets
// (the ThreadSanitizer build runs this too).
TEST(MessageScore, ManyThreadsScoreAgainstOneDictionary) {
  const std::string walk = Fixtures + "/walks/three-spam-two-ham";
  FilterSettings settings;
  TrainedDictionary trained(walk + "/spam", walk + "/ham", settings);
  std::vector<std::string> texts;
  for (const std::string& path : MessagesIn(Fixtures + "/score/messages", 1)) {
    texts.push_back(testing_support::ReadBytes(path));
  }
  std::vector<std::string> expected;
  {
    auto message = std::make_unique<ParsedMessage>();
    for (const std::string& text : texts) {
      expected.push_back(ResultOf(ScoreMessageText(*trained.dictionary, text, settings, *message)));
    }
  }
  constexpr int Threads = 4;
  constexpr int Rounds = 20;
  std::vector<std::vector<std::string>> got(Threads);
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t) {
    threads.emplace_back([&, t] {
      auto message = std::make_unique<ParsedMessage>();
      for (int round = 0; round < Rounds; ++round) {
        for (const std::string& text : texts) {
          got[t].push_back(
              ResultOf(ScoreMessageText(*trained.dictionary, text, settings, *message)));
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < Threads; ++t) {
    ASSERT_EQ(got[t].size(), expected.size() * Rounds);
    for (size_t i = 0; i < got[t].size(); ++i) EXPECT_EQ(got[t][i], expected[i % expected.size()]);
  }
}

}  // namespace
}  // namespace brenwick
