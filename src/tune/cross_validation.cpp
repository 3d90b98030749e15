#include "tune/cross_validation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

#include "classifier/calculation_modes.h"
#include "classifier/chi_square.h"
#include "classifier/score_combination.h"
#include "classifier/score_result.h"
#include "dictionary/purge.h"
#include "dictionary/token_dictionary.h"
#include "message/message_reading.h"
#include "message/parsed_message.h"
#include "operations/message_score.h"
#include "operations/proportional_walk.h"
#include "operations/scoring.h"
#include "operations/training.h"
#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/event_log.h"
#include "platform/output_sink.h"
#include "platform/path.h"
#include "storage/storage_selection.h"
#include "tune/labelled_mail.h"

namespace brenwick {
namespace {

// One piece of work: a fold under one reading and HTML setting.
struct FoldTask {
  int32_t fold;
  MessageReading reading;
  bool stripHtml;
  // Candidates (by index) of this reading and HTML setting, grouped by purge
  // setting: each group shares one list of token probabilities.
  std::vector<std::vector<size_t>> purgeGroups;
};

// The tasks of the candidates of one reading and HTML setting, one per fold.
void PlanTasksOf(const std::vector<Candidate>& candidates, MessageReading reading, bool strip,
                 int32_t folds, std::vector<FoldTask>& tasks) {
  std::vector<std::vector<size_t>> groups;
  for (size_t c = 0; c < candidates.size(); ++c) {
    if ((candidates[c].processHtml == 1) != strip ||
        ReadingOfMode(candidates[c].calculationMode) != reading) {
      continue;
    }
    auto same = [&](const std::vector<size_t>& group) {
      const Candidate& first = candidates[group.front()];
      return first.minimumTokenCount == candidates[c].minimumTokenCount &&
             first.purgeSignificance == candidates[c].purgeSignificance;
    };
    auto group = std::find_if(groups.begin(), groups.end(), same);
    if (group == groups.end()) {
      groups.push_back({c});
    } else {
      group->push_back(c);
    }
  }
  if (groups.empty()) return;
  for (int32_t fold = 0; fold < folds; ++fold) tasks.push_back({fold, reading, strip, groups});
}

// Whether the scoring of the saved dictionary finds entry (null when the
// index has none) once the purge of `purge` is applied: a purged entry is
// not saved.
bool Kept(const TokenEntry* entry, const TokenDictionary& dictionary, const FilterSettings& purge) {
  return entry != nullptr && entry->inUse == 1 &&
         !IsTooRare(entry->hamCount, entry->spamCount, purge) &&
         !IsTooWeak(entry->hamCount, entry->spamCount, dictionary.hamMessages,
                    dictionary.spamMessages, purge);
}

// The tasks of the mail read in full come first: they take the longest, and
// the threads end together when those start first.
std::vector<FoldTask> PlanTasks(const std::vector<Candidate>& candidates, int32_t folds) {
  std::vector<FoldTask> tasks;
  for (const MessageReading reading : {MessageReading::Full, MessageReading::Specified}) {
    for (const bool strip : {false, true}) {
      PlanTasksOf(candidates, reading, strip, folds, tasks);
    }
  }
  return tasks;
}

// What one thread works with; the table is large, so each thread has one.
class FoldWorker {
 public:
  FoldWorker(const LabelledMail& mail, const std::vector<Candidate>& candidates,
             const CrossValidationSetup& setup, const Registry& registry, FileSystem& files)
      : mail_(mail),
        candidates_(candidates),
        setup_(setup),
        files_(files),
        dictionary_(std::make_unique<TokenDictionary>()),
        message_(std::make_unique<ParsedMessage>()),
        counted_(std::make_unique<ParsedMessage>()),
        store_(registry, eventLog_, clock_, files) {
    counted_->readInFull = true;
  }

  // Scores the fold's messages for every candidate of the task into scores.
  // False, with the reason in error, when a message could not be read.
  bool Run(const FoldTask& task, std::vector<HeldOutScores>& scores, std::string& error) {
    if (!Train(task, SettingsOf(candidates_[task.purgeGroups.front().front()], setup_.current),
               error)) {
      return false;
    }
    // Without a cleanse the purge setting did not touch the training, and
    // the table serves every group at once.
    if (dictionary_->cleanseCount == 0) {
      Score(task, task.purgeGroups, scores);
      return true;
    }
    for (const std::vector<size_t>& group : task.purgeGroups) {
      if (&group != &task.purgeGroups.front() &&
          !Train(task, SettingsOf(candidates_[group.front()], setup_.current), error)) {
        return false;
      }
      Score(task, {group}, scores);
    }
    return true;
  }

 private:
  const TokenizedMail& Tokenized(const FoldTask& task) const {
    return mail_.tokenized[task.stripHtml];
  }

  void Score(const FoldTask& task, const std::vector<std::vector<size_t>>& groups,
             std::vector<HeldOutScores>& scores) {
    if (task.reading == MessageReading::Full) {
      ScoreFoldInFull(task, groups, scores);
    } else {
      ScoreFold(task, groups, scores);
    }
  }

  // Trains the dictionary from every message outside the task's fold, in the
  // order, with the reading and the word grouping of `brenwick -c`.
  bool Train(const FoldTask& task, const FilterSettings& settings, std::string& error) {
    TokenDictionary& dictionary = *dictionary_;
    // Where a cleanse saves and reloads the table, as `brenwick -c` does at
    // its dictionary's path.
    const std::string name = "fold-" + std::to_string(task.fold) +
                             (task.reading == MessageReading::Full ? "-full" : "") +
                             (task.stripHtml ? "-html" : "") + ".txt";
    char path[PathSize] = {};
    JoinPath(path, sizeof path, setup_.scratchFolder.c_str(), name.c_str());
    SetDictionaryPath(dictionary, path, sink_);
    ResetDictionary(dictionary);
    dictionary.reading = task.reading;
    dictionary.grouping = WordGrouping{1, 0};
    dictionary.cleanseCount = 0;
    const DictionaryContext context{store_, settings, sink_};

    std::vector<size_t> spam;
    std::vector<size_t> ham;
    for (size_t i = 0; i < mail_.items.size(); ++i) {
      if (FoldOf(mail_.PositionInFolder(i), setup_.folds) != task.fold) {
        (mail_.IsSpam(i) ? spam : ham).push_back(i);
      }
    }
    bool read = true;
    auto fetch = [&](const std::vector<size_t>& items, size_t& next, int32_t addMode) {
      dictionary.addMode = addMode;
      if (!read || next == items.size()) return WalkStep::End;
      read = TrainMessage(task, items[next++], context, error);
      return WalkStep::Taken;
    };
    size_t nextSpam = 0;
    size_t nextHam = 0;
    WalkProportionally(
        static_cast<int32_t>(spam.size()), static_cast<int32_t>(ham.size()),
        [&] { return fetch(spam, nextSpam, SpamClass); },
        [&] { return fetch(ham, nextHam, HamClass); }, [] {});
    return read;
  }

  bool TrainMessage(const FoldTask& task, size_t item, const DictionaryContext& context,
                    std::string& error) {
    TokenDictionary& dictionary = *dictionary_;
    if (task.reading == MessageReading::Full) {
      TrainInFull(task, item, context);
      return true;
    }
    ParsedMessage& message = *message_;
    message.readInFull = false;
    const int32_t tokenClass = dictionary.addMode;
    if (dictionary.grouping.groupCount < dictionary.grouping.groupLimit) {
      const std::string& path = mail_.items[item].path;
      if (!TokenizeAtRunStart(files_, path, task.stripHtml, tokenClass, dictionary.grouping,
                              message)) {
        error = "cannot read \"" + path + "\" again";
        return false;
      }
    } else {
      Tokenized(task).training.Restore(item, tokenClass, message);
    }
    AddTrainedMessage(dictionary, message, context);
    return true;
  }

  // A message read in full has no word grouping: its stored list is what
  // `brenwick -c` reads from the file. It is counted in its class as
  // AddTrainedMessage counts one (counted_, read in full and with no token,
  // adds nothing else), then its tokens follow as AddMessageTokens adds them.
  void TrainInFull(const FoldTask& task, size_t item, const DictionaryContext& context) {
    TokenDictionary& dictionary = *dictionary_;
    AddTrainedMessage(dictionary, *counted_, context);
    const TokenLists& lists = Tokenized(task).full;
    for (size_t t = 0; t < lists.Count(item); ++t) {
      const TokenLists::Stored token = lists.At(item, t);
      AddTokenCounts(dictionary, token.text, token.hash, token.occurrences, context);
    }
  }

  // Looks every token of the fold's messages up once and combines for every
  // candidate of the groups, with the group's purge applied to what was found.
  void ScoreFold(const FoldTask& task, const std::vector<std::vector<size_t>>& groups,
                 std::vector<HeldOutScores>& scores) {
    const TokenDictionary& dictionary = *dictionary_;
    ParsedMessage& message = *message_;
    std::array<const TokenEntry*, MessageTokenCapacity> entries;
    std::array<TokenEvidence, MessageTokenCapacity> evidence;
    for (size_t i = 0; i < mail_.items.size(); ++i) {
      const bool isSpam = mail_.IsSpam(i);
      const size_t position = mail_.PositionInFolder(i);
      if (FoldOf(position, setup_.folds) != task.fold) continue;
      Tokenized(task).scoring.Restore(i, HamClass, message);
      const auto count = static_cast<size_t>(message.tokenCount);
      for (size_t t = 0; t < count; ++t) entries[t] = FindEntry(dictionary, message.tokens[t]);
      for (const std::vector<size_t>& group : groups) {
        const FilterSettings purge = SettingsOf(candidates_[group.front()], setup_.current);
        for (size_t t = 0; t < count; ++t) {
          const TokenEntry* entry = entries[t];
          const bool kept = Kept(entry, dictionary, purge);
          evidence[t] = {message.tokens[t].hamCount, kept, kept ? entry->hamCount : 0,
                         kept ? entry->spamCount : 0};
        }
        // One list for every method of the group (chi-square's candidates
        // read in full and are scored apart).
        ProbabilityList built;
        ScoreResult builtResult;
        BuildProbabilityList(evidence.data(), message.tokenCount, dictionary.hamMessages,
                             dictionary.spamMessages, built, builtResult);
        for (const size_t candidate : group) {
          const CombinationMethod method = MethodOfMode(candidates_[candidate].calculationMode);
          ProbabilityList list = built;
          ScoreResult result = builtResult;
          CombineProbabilities(list, method, result);
          std::vector<double>& percentages =
              isSpam ? scores[candidate].spam : scores[candidate].ham;
          percentages[position] = SpamPercentage(result.score, method);
        }
      }
    }
  }

  // The same over the mail read in full, as `brenwick -s` scores a message
  // read in full: any number of tokens, combined by chi-square (the only
  // method that reads in full, so one score serves the group).
  void ScoreFoldInFull(const FoldTask& task, const std::vector<std::vector<size_t>>& groups,
                       std::vector<HeldOutScores>& scores) {
    const TokenDictionary& dictionary = *dictionary_;
    const TokenLists& lists = Tokenized(task).full;
    for (size_t i = 0; i < mail_.items.size(); ++i) {
      const size_t position = mail_.PositionInFolder(i);
      if (FoldOf(position, setup_.folds) != task.fold) continue;
      const size_t count = lists.Count(i);
      fullEntries_.resize(count);
      fullEvidence_.resize(count);
      for (size_t t = 0; t < count; ++t) {
        const TokenLists::Stored token = lists.At(i, t);
        fullEntries_[t] = FindEntry(dictionary, token.text, token.hash);
        fullEvidence_[t].occurrences = token.occurrences;
      }
      for (const std::vector<size_t>& group : groups) {
        const FilterSettings purge = SettingsOf(candidates_[group.front()], setup_.current);
        for (size_t t = 0; t < count; ++t) {
          const TokenEntry* entry = fullEntries_[t];
          const bool kept = Kept(entry, dictionary, purge);
          TokenEvidence& evidence = fullEvidence_[t];
          evidence.found = kept;
          evidence.hamCount = kept ? entry->hamCount : 0;
          evidence.spamCount = kept ? entry->spamCount : 0;
        }
        ScoreResult result;
        CombineChiSquareEvidence(fullEvidence_.data(), count, dictionary.hamMessages,
                                 dictionary.spamMessages, result);
        for (const size_t candidate : group) {
          const CombinationMethod method = MethodOfMode(candidates_[candidate].calculationMode);
          std::vector<double>& percentages =
              mail_.IsSpam(i) ? scores[candidate].spam : scores[candidate].ham;
          percentages[position] = SpamPercentage(result.score, method);
        }
      }
    }
  }

  const LabelledMail& mail_;
  const std::vector<Candidate>& candidates_;
  const CrossValidationSetup& setup_;
  FileSystem& files_;
  std::unique_ptr<TokenDictionary> dictionary_;
  std::unique_ptr<ParsedMessage> message_;
  // A message read in full with no token (see TrainInFull).
  std::unique_ptr<ParsedMessage> counted_;
  // The entries and evidence of a message read in full, kept from message
  // to message.
  std::vector<const TokenEntry*> fullEntries_;
  std::vector<TokenEvidence> fullEvidence_;
  NullSink sink_;
  SystemClock clock_;
  SystemEventLog eventLog_;
  FileDictionaryStore store_;
};

}  // namespace

bool CrossValidate(const LabelledMail& mail, const std::vector<Candidate>& candidates,
                   const CrossValidationSetup& setup, const Registry& registry, FileSystem& files,
                   std::vector<HeldOutScores>& scores, OutputSink& errors) {
  scores.assign(candidates.size(), HeldOutScores{});
  for (size_t candidate = 0; candidate < candidates.size(); ++candidate) {
    HeldOutScores& score = scores[candidate];
    score.spam.assign(mail.spamCount, 0.0);
    score.ham.assign(mail.HamCount(), 0.0);
    score.unit =
        std::pow(10.0, -PercentageDecimals(MethodOfMode(candidates[candidate].calculationMode)));
  }
  const std::vector<FoldTask> tasks = PlanTasks(candidates, setup.folds);
  const int32_t total = static_cast<int32_t>(tasks.size());
  std::atomic<int32_t> next{0};
  std::mutex reporting;
  int32_t done = 0;
  // The first failure by task order, so that the line does not depend on
  // which thread got there first.
  size_t failedTask = tasks.size();
  std::string failure;

  auto work = [&] {
    FoldWorker worker(mail, candidates, setup, registry, files);
    for (int32_t task = next++; task < total; task = next++) {
      std::string error;
      const bool ok = worker.Run(tasks[static_cast<size_t>(task)], scores, error);
      const std::lock_guard<std::mutex> lock(reporting);
      if (!ok && static_cast<size_t>(task) < failedTask) {
        failedTask = static_cast<size_t>(task);
        failure = error;
      }
      ++done;
      if (setup.progress) setup.progress(done, total);
    }
  };
  const int32_t threads = std::clamp(setup.jobs, 1, std::max(total, 1));
  std::vector<std::thread> helpers;
  for (int32_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();

  if (failedTask < tasks.size()) {
    errors.Print("brenwick-tune: %s\n", failure.c_str());
    return false;
  }
  return true;
}

}  // namespace brenwick
