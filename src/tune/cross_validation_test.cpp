// The tuning program's cross-validation against the real commands: each
// held-out message's spam percentage must be what `brenwick -c` on the other
// folds' files, followed by `brenwick -s` of the message, prints.
#include "tune/cross_validation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "classifier/calculation_modes.h"
#include "classifier/chi_square.h"
#include "dictionary/token_dictionary.h"
#include "operations/operation_context.h"
#include "operations/scoring.h"
#include "operations/training.h"
#include "platform/event_log.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "storage/storage_selection.h"
#include "test_support/manual_clock.h"
#include "test_support/memory_registry.h"
#include "test_support/scratch_folder.h"
#include "tune/labelled_mail.h"

namespace brenwick {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchFolder;
using testing_support::WriteBytes;

constexpr int32_t Folds = 3;

// Messages drawn mostly from their own class's words and partly from the
// other's, so that most tokens are seen in both classes and every count
// shows in the percentages. The first
// spam has no word a token can be made of: the word grouping of a training
// run that starts with it settles only in the next message. One spam is
// HTML, whose tags count only when HTML is not processed.
void WriteMail(const fs::path& spam, const fs::path& ham) {
  const std::vector<std::string> spamWords = {"viagra", "offer",       "winner", "credit", "money",
                                              "click",  "unsubscribe", "free",   "meeting"};
  const std::vector<std::string> hamWords = {"meeting", "report", "lunch",   "schedule", "thanks",
                                             "review",  "offer",  "project", "friday"};
  std::mt19937 random(7);
  auto body = [&](const std::vector<std::string>& words) {
    const std::vector<std::string>& others = &words == &spamWords ? hamWords : spamWords;
    std::string text;
    const int count = 5 + static_cast<int>(random() % 20);
    for (int i = 0; i < count; ++i) {
      const std::vector<std::string>& from = random() % 10 < 7 ? words : others;
      text += from[random() % from.size()] + " ";
    }
    return text;
  };
  fs::create_directories(spam);
  fs::create_directories(ham);
  WriteBytes(spam / "00.eml", "Subject: a b\r\n\r\nab cd ef\r\n");
  for (int i = 1; i < 10; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%02d.eml", i);
    WriteBytes(spam / name, "Subject: " + body(spamWords) + "\r\n\r\n" + body(spamWords) + "\r\n");
  }
  WriteBytes(spam / "10.eml",
             "Subject: winner\r\nMIME-Version: 1.0\r\nContent-Type: text/html\r\n\r\n"
             "<html><font color=\"winner\">click money</font> <b>free credit</b></html>\r\n");
  for (int i = 0; i < 8; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%02d.eml", i);
    WriteBytes(ham / name, "Subject: " + body(hamWords) + "\r\n\r\n" + body(hamWords) + "\r\n");
  }
}

// Mode 3 is listed on every platform: where it is chi-square its list of
// smoothed probabilities must match the commands too, and on Windows it must
// score as mode 2.
std::vector<Candidate> SomeCandidates() {
  CandidateLists lists;
  lists.calculationModes = {0, 1, 2, 3};
  lists.minimumTokenCounts = {1, 3};
  lists.purgeSignificances = {0, 0.05};
  return BuildCandidates(lists, FilterSettings{});
}

struct TunedMail {
  LabelledMail mail;
  std::vector<HeldOutScores> scores;
};

void Tune(const std::string& spam, const std::string& ham, const std::vector<Candidate>& candidates,
          int32_t folds, int32_t jobs, const std::string& scratch, TunedMail& tuned) {
  SystemFileSystem files;
  testing_support::MemoryRegistry registry;
  StringSink errors;
  ASSERT_TRUE(ReadLabelledMail(files, spam.c_str(), ham.c_str(), ReadingsOf(candidates), jobs,
                               tuned.mail, errors));
  CrossValidationSetup setup;
  setup.folds = folds;
  setup.jobs = jobs;
  setup.scratchFolder = scratch;
  ASSERT_TRUE(CrossValidate(tuned.mail, candidates, setup, registry, files, tuned.scores, errors));
  EXPECT_EQ(errors.Text(), "");
}

// What `brenwick -s` prints as the spam percentage of a message against the
// dictionary that `brenwick -c` makes of two folders. The dictionary is
// loaded once for all the messages: scoring against a text dictionary keeps
// no state from one message to the next.
class RealCommands {
 public:
  RealCommands(const std::string& spam, const std::string& ham, const std::string& path,
               const FilterSettings& settings)
      : settings_(settings) {
    auto made = std::make_unique<TokenDictionary>();
    CreateDictionary(*made, spam.c_str(), ham.c_str(), path.c_str(), Context());
    OpenDictionary(*dictionary_, path.c_str(), store_, out_);
  }

  std::string Score(const std::string& message) {
    char result[ResultTextSize];
    ScoreMessage(*dictionary_, message.c_str(), result, sizeof result, Context());
    char percentage[64] = "(none)";
    GetTagValue(result, "<SP>", "</SP>", percentage, sizeof percentage);
    return percentage;
  }

 private:
  OperationContext Context() { return {store_, settings_, clock_, out_, files_}; }

  FilterSettings settings_;
  testing_support::MemoryRegistry registry_;
  CapturedEventLog events_;
  testing_support::ManualClock clock_;
  SystemFileSystem files_;
  FileDictionaryStore store_{registry_, events_, clock_, files_};
  NullSink out_;
  std::unique_ptr<TokenDictionary> dictionary_ = std::make_unique<TokenDictionary>();
};

// The files of one class outside fold, copied into folder.
void CopyOtherFolds(const LabelledMail& mail, bool spam, int32_t fold, int32_t folds,
                    const fs::path& folder) {
  fs::create_directories(folder);
  size_t position = 0;
  for (const MailItem& item : mail.items) {
    if (item.spam != spam) continue;
    if (FoldOf(position++, folds) != fold) {
      fs::copy_file(item.path, folder / fs::path(item.path).filename());
    }
  }
}

// Compares every held-out percentage of tuned with what the commands print
// for the same fold and candidate. Returns how many were compared.
size_t CompareWithCommands(const TunedMail& tuned, const std::vector<Candidate>& candidates,
                           int32_t folds, const fs::path& scratch) {
  size_t compared = 0;
  for (int32_t fold = 0; fold < folds; ++fold) {
    const fs::path without = scratch / ("without-" + std::to_string(fold));
    CopyOtherFolds(tuned.mail, true, fold, folds, without / "spam");
    CopyOtherFolds(tuned.mail, false, fold, folds, without / "ham");
    for (size_t c = 0; c < candidates.size(); ++c) {
      RealCommands commands((without / "spam").string(), (without / "ham").string(),
                            (without / "dict.txt").string(),
                            SettingsOf(candidates[c], FilterSettings{}));
      size_t positions[2] = {0, 0};
      for (const MailItem& item : tuned.mail.items) {
        const size_t position = positions[item.spam]++;
        if (FoldOf(position, folds) != fold) continue;
        const std::vector<double>& tunedClass =
            item.spam ? tuned.scores[c].spam : tuned.scores[c].ham;
        // The percentage as the result text writes it: chi-square's with
        // its own number of decimals.
        const int decimals =
            MethodOfMode(candidates[c].calculationMode) == CombinationMethod::ChiSquare
                ? ChiSquarePercentageDecimals
                : 6;
        char printed[64];
        std::snprintf(printed, sizeof printed, "%.*f", decimals, tunedClass[position]);
        EXPECT_EQ(printed, commands.Score(item.path))
            << item.path << " in fold " << fold << ", mode " << candidates[c].calculationMode
            << ", minimum " << candidates[c].minimumTokenCount << ", significance "
            << candidates[c].purgeSignificance << ", HTML " << candidates[c].processHtml;
        ++compared;
      }
    }
  }
  return compared;
}

TEST(CrossValidation, EveryHeldOutPercentageIsWhatTheCommandsPrint) {
  ScratchFolder scratch;
  WriteMail(scratch.Path("spam"), scratch.Path("ham"));
  const std::vector<Candidate> candidates = SomeCandidates();
  TunedMail tuned;
  Tune(scratch.Path("spam"), scratch.Path("ham"), candidates, Folds, 1, scratch.Folder().string(),
       tuned);
  ASSERT_EQ(tuned.mail.spamCount, 11u);
  ASSERT_EQ(tuned.mail.HamCount(), 8u);
  EXPECT_EQ(CompareWithCommands(tuned, candidates, Folds, scratch.Folder()),
            candidates.size() * 19);
}

// Training that fills the table cleanses it by the candidate's purge setting,
// so candidates that differ in it no longer share a table, in either reading.
// Each message holds tokens of its own beyond a few shared words, so that
// half of them fill the table.
TEST(CrossValidation, TrainingThatCleansesStillMatchesTheCommands) {
  ScratchFolder scratch;
  const fs::path spam = scratch.Folder() / "spam";
  const fs::path ham = scratch.Folder() / "ham";
  fs::create_directories(spam);
  fs::create_directories(ham);
  constexpr int OwnTokens = 390;
  constexpr int Messages = 2 * (DictionaryCapacity / OwnTokens + 10);
  const char* const shared[] = {"money", "offer", "meeting", "report", "click"};
  uint32_t next = 0;
  for (int m = 0; m < Messages; ++m) {
    const bool isSpam = m % 4 != 0;
    std::string text = "Subject: note\r\n\r\n";
    for (int s = 0; s < 5; ++s) {
      if ((s + m) % (isSpam ? 2 : 3) == 0) text += std::string(shared[s]) + " ";
    }
    for (int i = 0; i < OwnTokens; ++i, ++next) {
      char token[6];
      uint32_t value = next;
      for (int d = 4; d >= 0; --d, value /= 26) token[d] = static_cast<char>('a' + value % 26);
      text.append(token, 5).push_back(' ');
    }
    char name[16];
    std::snprintf(name, sizeof name, "%04d.eml", m);
    WriteBytes((isSpam ? spam : ham) / name, text + "\r\n");
  }
  CandidateLists lists;
  lists.calculationModes = {2, 3};
  lists.minimumTokenCounts = {1, 2};
  lists.purgeSignificances = {0};
  lists.processHtml = {1};
  const std::vector<Candidate> candidates = BuildCandidates(lists, FilterSettings{});
  constexpr int32_t TwoFolds = 2;
  TunedMail tuned;
  Tune(spam.string(), ham.string(), candidates, TwoFolds, 2, scratch.Folder().string(), tuned);
  // The cleanse saved the fold's table where the scratch folder keeps it.
  EXPECT_TRUE(fs::exists(scratch.Folder() / "fold-0-html.txt"));
  if (ReadingOfMode(3) == MessageReading::Full) {
    EXPECT_TRUE(fs::exists(scratch.Folder() / "fold-0-full-html.txt"));
  }
  EXPECT_EQ(CompareWithCommands(tuned, candidates, TwoFolds, scratch.Folder()),
            candidates.size() * Messages);
}

TEST(CrossValidation, ThreadsDoNotChangeAnyPercentage) {
  ScratchFolder scratch;
  WriteMail(scratch.Path("spam"), scratch.Path("ham"));
  const std::vector<Candidate> candidates = SomeCandidates();
  TunedMail one;
  TunedMail two;
  Tune(scratch.Path("spam"), scratch.Path("ham"), candidates, Folds, 1, scratch.Folder().string(),
       one);
  Tune(scratch.Path("spam"), scratch.Path("ham"), candidates, Folds, 2, scratch.Folder().string(),
       two);
  ASSERT_EQ(one.scores.size(), two.scores.size());
  for (size_t c = 0; c < one.scores.size(); ++c) {
    EXPECT_EQ(one.scores[c].spam, two.scores[c].spam);
    EXPECT_EQ(one.scores[c].ham, two.scores[c].ham);
  }
}

}  // namespace
}  // namespace brenwick
