#include "operations/training.h"

#include <memory>
#include <string>
#include <vector>

#include "dictionary/dictionary_store.h"
#include "dictionary/purge.h"
#include "dictionary/saturating_count.h"
#include "dictionary/token_dictionary.h"
#include "message/message_reader.h"
#include "message/parsed_message.h"
#include "message/token_list.h"
#include "message/tokenizer.h"
#include "operations/dictionary_reading.h"
#include "operations/dictionary_update.h"
#include "operations/folder_walk.h"
#include "operations/message_read_ahead.h"
#include "operations/operation_context.h"
#include "operations/proportional_walk.h"
#include "operations/walk_plan.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "platform/system_error.h"
#include "settings/filter_settings.h"

namespace brenwick {
namespace {

// One side of the walk while it is planned: a folder, its listing (read
// once: it gives both the side's share of the walk and its entries), the
// class of its messages and the next entry to plan.
struct PlannedSide {
  PlannedSide(const char* sideFolder, int32_t sideAddMode)
      : folder(sideFolder), addMode(sideAddMode) {}

  const char* folder;
  int32_t addMode;
  std::vector<DirectoryEntry> entries;
  int32_t messages = 0;  // entries that are messages, the first one included
  size_t next = 0;
};

// Lists the side's folder; false when it cannot be listed. The first entry
// of a listing is the folder's own "." and is passed over unseen, though
// counted like any other.
bool ListSide(PlannedSide& side, FileSystem& files, OutputSink& said) {
  DirectoryEntry entry;
  const std::unique_ptr<DirectoryEnumeration> enumeration =
      OpenFolderWalk(files, side.folder, entry, said);
  if (!enumeration) return false;
  if (IsMessageEntry(entry)) ++side.messages;
  while (enumeration->Next(entry)) {
    if (IsMessageEntry(entry)) ++side.messages;
    side.entries.push_back(std::move(entry));
  }
  return true;
}

// Takes the side's next entry for the plan and plans it when it is a
// message.
WalkStep PlanNextEntry(WalkPlan& plan, std::vector<PlannedRead>& reads, PlannedSide& side) {
  if (side.next == side.entries.size()) return WalkStep::End;
  DirectoryEntry& entry = side.entries[side.next++];
  if (!IsMessageEntry(entry)) return WalkStep::PassedOver;
  PlanEntry(plan, reads, side.folder, entry, side.addMode);
  return WalkStep::Taken;
}

// Trains the message of the read-ahead's next slot into the dictionary in
// the class of addMode. Returns whether the message was read (and counted).
bool TrainNextMessage(TokenDictionary& dictionary, MessageReadAhead& reads,
                      const OperationContext& context) {
  // The message comes tokenized in the class of its side, which is addMode.
  ReadSlot& slot = reads.Next(dictionary.grouping);
  ParsedMessage& message = slot.message;
  if (!slot.read) {
    // The message is not trained, neither whole nor in part.
    context.out.Print("Message not read, skipped: %s (%s)\n", message.path,
                      slot.failure.text.c_str());
    return false;
  }
  AddTrainedMessage(dictionary, message, context.ForDictionary());
  ReleaseTokenList(message);
  return true;
}

// Refuses a run whose plan could not list a folder, after what the listing
// said, in place of its walk. Nothing is saved or released (a release in
// training mode saves): a creation would put an empty dictionary at
// dictionaryPath, which a filter loads and then passes every message with,
// and a merge would rewrite the file for nothing. A mistyped folder name
// leaves the disk as it was, whether or not a file is there.
void RefuseUnlisted(const WalkPlan& plan, const char* command, const char* dictionaryPath,
                    OutputSink& out) {
  out.PrintText(plan.listingOutput);
  out.Print("%s abandoned: cannot list the folder %s (%s); %s is left unchanged.\n", command,
            plan.unlistedFolder.c_str(), plan.unlistedReason.c_str(), dictionaryPath);
}

}  // namespace

void AddTrainedMessage(TokenDictionary& dictionary, const ParsedMessage& message,
                       const DictionaryContext& context) {
  // Counted before the tokens go in, so that a cleanse in the middle of the
  // message saves a dictionary that already counts it.
  if (dictionary.addMode == SpamClass) {
    dictionary.spamMessages = AddSaturating(dictionary.spamMessages, 1);
  } else {
    dictionary.hamMessages = AddSaturating(dictionary.hamMessages, 1);
  }
  AddMessageTokens(message, dictionary, context);
}

WalkPlan PlanTraining(const char* spamFolder, const char* hamFolder,
                      const OperationContext& context) {
  WalkPlan plan;
  StringSink said;
  PlannedSide spam{spamFolder, SpamClass};
  PlannedSide ham{hamFolder, HamClass};
  plan.listed = true;
  for (PlannedSide* side : {&spam, &ham}) {
    if (ListSide(*side, context.files, said)) continue;
    plan.listed = false;
    plan.unlistedFolder = side->folder;
    plan.unlistedReason = ListingFailureReason(context.files, side->folder);
    break;
  }
  plan.listingOutput = said.Take();
  if (!plan.listed) return plan;
  // Every message entry is a step, and most are reads; the passes' ends
  // come on top.
  const size_t entries = spam.entries.size() + ham.entries.size();
  plan.steps.reserve(entries);
  std::vector<PlannedRead> reads;
  reads.reserve(entries);
  WalkProportionally(
      spam.messages, ham.messages, [&] { return PlanNextEntry(plan, reads, spam); },
      [&] { return PlanNextEntry(plan, reads, ham); },
      [&] {
        plan.steps.push_back({PlannedStep::Kind::PassEnd, 0, {}});
      });
  StartReads(plan, std::move(reads), Tokenizer::Training, context);
  return plan;
}

int TrainFromFolders(TokenDictionary& dictionary, WalkPlan& plan, const OperationContext& context) {
  OutputSink& out = context.out;
  dictionary.cleanseCount = 0;
  // A plan that could not list its folders has nothing to walk; its
  // callers refuse it first (RefuseUnlisted).
  if (!plan.listed) return 1;
  out.PrintText(plan.listingOutput);
  int32_t spamAdded = 0;
  int32_t hamAdded = 0;
  for (const PlannedStep& step : plan.steps) {
    switch (step.kind) {
      case PlannedStep::Kind::Message:
        dictionary.addMode = step.addMode;
        if (TrainNextMessage(dictionary, *plan.reads, context)) {
          ++(step.addMode == SpamClass ? spamAdded : hamAdded);
        }
        break;
      case PlannedStep::Kind::PathTooLong:
        ReportPathTooLong(step.name, out);
        break;
      case PlannedStep::Kind::PassEnd:
        out.Print("Ham added=%d, Spam added=%d\n", hamAdded, spamAdded);
        break;
    }
  }
  plan.reads.reset();
  out.PrintText("\n");
  return 1;
}

int CreateDictionary(TokenDictionary& dictionary, const char* spamFolder, const char* hamFolder,
                     const char* dictionaryPath, const OperationContext& context) {
  OutputSink& out = context.out;
  dictionary.grouping = WordGrouping{1, 0};
  if (SetDictionaryPath(dictionary, dictionaryPath, out) != 1) return 1;
  ResetDictionary(dictionary);
  dictionary.addMode = 0;
  dictionary.reading = RunReading(context.settings);

  const int64_t start = context.clock.Milliseconds();
  WalkPlan plan = PlanTraining(spamFolder, hamFolder, context);
  if (!plan.listed) {
    RefuseUnlisted(plan, "Creation", dictionaryPath, out);
    return 1;
  }
  TrainFromFolders(dictionary, plan, context);
  const int64_t end = context.clock.Milliseconds();

  PurgeDictionary(dictionary, context.settings, out);
  SaveAndReleaseDictionary(dictionary, context);

  out.PrintText("\nDictionary Creation Completed:\n");
  out.Print("Time Taken: %ld milliseconds\n", static_cast<long>(end - start));
  out.Print("Files Parsed: %ld\n",
            static_cast<long>(dictionary.hamMessages) + static_cast<long>(dictionary.spamMessages));
  out.Print("Dictionary Size: %ld tokens\n", static_cast<long>(dictionary.slotsUsed));
  return 1;
}

int MergeDictionary(TokenDictionary& dictionary, const char* spamFolder, const char* hamFolder,
                    const char* dictionaryPath, const OperationContext& context) {
  dictionary.grouping = WordGrouping{1, 0};
  // The messages are read while the dictionary loads.
  WalkPlan plan = PlanTraining(spamFolder, hamFolder, context);
  // A refused file is not released either: in training mode that would save.
  if (!OpenDictionaryForUpdate(dictionary, dictionaryPath, "Merge", context)) return 1;
  // Tokens of the other reading would stay in the dictionary for good.
  const MessageReading reading = RunReading(context.settings);
  if (ReadingDiffers(dictionary, reading)) {
    context.out.Print("Merge abandoned: %s; it is left unchanged.\n",
                      ReadingMismatch(dictionaryPath, dictionary.reading, reading).c_str());
    return 1;
  }
  if (!plan.listed) {
    RefuseUnlisted(plan, "Merge", dictionaryPath, context.out);
    return 1;
  }
  dictionary.reading = reading;
  TrainFromFolders(dictionary, plan, context);
  SaveAndReleaseDictionary(dictionary, context);
  return 1;
}

}  // namespace brenwick
