#include "tune/labelled_mail.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "classifier/calculation_modes.h"
#include "dictionary/token_dictionary.h"
#include "message/message_reader.h"
#include "message/message_reading.h"
#include "message/token_list.h"
#include "message/tokenizer.h"
#include "operations/folder_walk.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "platform/system_error.h"

namespace brenwick {
namespace {

// Messages a reading thread takes at a time: enough that taking them costs
// nothing beside reading them, few enough that the threads end together.
constexpr size_t MessagesPerBatch = 32;

bool ReadFile(FileSystem& files, const std::string& path, MessageReading reading, bool stripHtml,
              ParsedMessage& message, SystemError& failure) {
  if (path.size() >= sizeof message.path) {
    failure.text = "path too long";
    return false;
  }
  std::memcpy(message.path, path.c_str(), path.size() + 1);
  return ReadMessageAs(reading, message, stripHtml, files, &failure) != 0;
}

// What a run of consecutive messages gives: the items read, their lists,
// and the lines for those left out.
struct ReadBatch {
  std::vector<MailItem> items;
  TokenizedMail tokenized[2];
  StringSink skipped;
};

// One reading thread's working records, one per reading and HTML setting,
// reused message after message.
class BatchReader {
 public:
  BatchReader(FileSystem& files, const ReadingsNeeded& needs)
      : files_(files), needs_(needs), messages_(std::make_unique<ParsedMessage[]>(4)) {}

  void Read(const std::vector<MailItem>& items, size_t begin, size_t end, ReadBatch& batch) {
    for (size_t i = begin; i < end; ++i) Take(items[i], batch);
  }

 private:
  bool Needed(MessageReading reading, bool strip) const {
    return reading == MessageReading::Full ? needs_.full[strip] : needs_.specified[strip];
  }
  ParsedMessage& Message(MessageReading reading, bool strip) {
    return messages_[2 * static_cast<size_t>(reading) + (strip ? 1 : 0)];
  }

  void Take(const MailItem& item, ReadBatch& batch) {
    static constexpr MessageReading Readings[] = {MessageReading::Specified, MessageReading::Full};
    // Every reading is done before any is kept, so that a message is in
    // every list or in none.
    for (const MessageReading reading : Readings) {
      for (const bool strip : {false, true}) {
        if (!Needed(reading, strip)) continue;
        SystemError failure;
        if (!ReadFile(files_, item.path, reading, strip, Message(reading, strip), failure)) {
          batch.skipped.Print("Message not read, skipped: %s (%s)\n", item.path.c_str(),
                              failure.text.c_str());
          return;
        }
      }
    }
    for (const bool strip : {false, true}) {
      TokenizedMail& tokenized = batch.tokenized[strip];
      if (needs_.specified[strip]) {
        ParsedMessage& message = Message(MessageReading::Specified, strip);
        message.tokenCount = 0;
        message.tokenClass = item.spam ? SpamClass : HamClass;
        WordGrouping grouping = SettledGrouping;
        TokenizeForTraining(message, grouping);
        tokenized.training.Append(message);
        WordGrouping scoring;
        TokenizeForScoring(message, scoring);
        tokenized.scoring.Append(message);
      }
      if (needs_.full[strip]) {
        tokenized.full.Append(Message(MessageReading::Full, strip).full.tokens);
      }
    }
    batch.items.push_back(item);
  }

  FileSystem& files_;
  const ReadingsNeeded& needs_;
  std::unique_ptr<ParsedMessage[]> messages_;
};

void AppendBatch(ReadBatch& batch, LabelledMail& mail, OutputSink& errors) {
  errors.PrintText(batch.skipped.Text());
  mail.items.insert(mail.items.end(), batch.items.begin(), batch.items.end());
  for (const bool strip : {false, true}) {
    TokenizedMail& to = mail.tokenized[strip];
    const TokenizedMail& from = batch.tokenized[strip];
    to.training.Append(from.training);
    to.scoring.Append(from.scoring);
    to.full.Append(from.full);
  }
}

}  // namespace

ReadingsNeeded ReadingsOf(const std::vector<Candidate>& candidates) {
  ReadingsNeeded needs;
  for (const Candidate& candidate : candidates) {
    const bool strip = candidate.processHtml == 1;
    if (ReadingOfMode(candidate.calculationMode) == MessageReading::Full) {
      needs.full[strip] = true;
    } else {
      needs.specified[strip] = true;
    }
  }
  return needs;
}

bool ListMessages(FileSystem& files, const char* folder, std::vector<std::string>& paths,
                  OutputSink& errors) {
  if (!FolderFitsPattern(folder)) {
    errors.Print("brenwick-tune: cannot list the folder \"%s\" (path too long)\n", folder);
    return false;
  }
  // The first entry of an enumeration is the folder's own "." and is passed
  // over unseen, as the training walk passes it over.
  DirectoryEntry entry;
  std::unique_ptr<DirectoryEnumeration> enumeration = files.OpenDirectory(folder, entry);
  if (!enumeration) {
    errors.Print("brenwick-tune: cannot list the folder \"%s\" (%s)\n", folder,
                 files.Status(folder) == PathStatus::Missing
                     ? "no such folder"
                     : "not a folder, or not one it may read");
    return false;
  }
  char path[PathSize];
  while (enumeration->Next(entry)) {
    // An entry whose path cannot be built is left out without failing the listing.
    if (IsMessageEntry(entry) && EntryPath(path, folder, entry, errors)) paths.emplace_back(path);
  }
  return true;
}

bool ReadLabelledMail(FileSystem& files, const char* spamFolder, const char* hamFolder,
                      const ReadingsNeeded& needs, int32_t jobs, LabelledMail& mail,
                      OutputSink& errors) {
  std::vector<std::string> spamPaths;
  std::vector<std::string> hamPaths;
  if (!ListMessages(files, spamFolder, spamPaths, errors) ||
      !ListMessages(files, hamFolder, hamPaths, errors)) {
    return false;
  }
  std::vector<MailItem> listed;
  listed.reserve(spamPaths.size() + hamPaths.size());
  for (std::string& path : spamPaths) listed.push_back({std::move(path), true});
  for (std::string& path : hamPaths) listed.push_back({std::move(path), false});

  // Batches are read in any order and joined to the mail in theirs, each as
  // soon as the ones before it are: the mail is the same for any number of
  // threads, and no more than a few batches wait beside it.
  const size_t batchCount = (listed.size() + MessagesPerBatch - 1) / MessagesPerBatch;
  std::vector<std::unique_ptr<ReadBatch>> batches(batchCount);
  std::atomic<size_t> next{0};
  std::mutex joining;
  size_t joined = 0;
  auto work = [&] {
    BatchReader reader(files, needs);
    for (size_t b = next++; b < batchCount; b = next++) {
      auto batch = std::make_unique<ReadBatch>();
      reader.Read(listed, b * MessagesPerBatch, std::min(listed.size(), (b + 1) * MessagesPerBatch),
                  *batch);
      const std::lock_guard<std::mutex> lock(joining);
      batches[b] = std::move(batch);
      for (; joined < batchCount && batches[joined]; ++joined) {
        AppendBatch(*batches[joined], mail, errors);
        batches[joined].reset();
      }
    }
  };
  const auto threads =
      static_cast<size_t>(std::clamp<int64_t>(jobs, 1, std::max<int64_t>(1, batchCount)));
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
  mail.spamCount = static_cast<size_t>(std::count_if(
      mail.items.begin(), mail.items.end(), [](const MailItem& item) { return item.spam; }));
  return true;
}

bool TokenizeAtRunStart(FileSystem& files, const std::string& path, bool stripHtml,
                        int32_t tokenClass, WordGrouping& grouping, ParsedMessage& message) {
  SystemError failure;
  if (!ReadFile(files, path, MessageReading::Specified, stripHtml, message, failure)) return false;
  message.tokenCount = 0;
  message.tokenClass = tokenClass;
  TokenizeForTraining(message, grouping);
  return true;
}

}  // namespace brenwick
