#include "operations/training.h"

#include <memory>

#include "dictionary/dictionary_store.h"
#include "dictionary/purge.h"
#include "dictionary/saturating_count.h"
#include "dictionary/token_dictionary.h"
#include "message/message_reader.h"
#include "message/parsed_message.h"
#include "message/token_list.h"
#include "message/tokenizer.h"
#include "operations/dictionary_update.h"
#include "operations/folder_walk.h"
#include "operations/operation_context.h"
#include "operations/proportional_walk.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "platform/system_error.h"
#include "settings/filter_settings.h"

namespace brenwick {
namespace {

// One side of the walk: a folder, its enumeration and what it added.
struct FolderSide {
  const char* folder;
  int32_t addMode;
  std::unique_ptr<DirectoryEnumeration> enumeration;
  int32_t added = 0;
};

// Reads one message file into the dictionary in the class of addMode.
// Returns whether the message was read (and counted).
bool TrainFile(TokenDictionary& dictionary, ParsedMessage& message, const FolderSide& side,
               const DirectoryEntry& entry, const OperationContext& context) {
  if (!EntryPath(message.path, side.folder, entry, context.out)) return false;
  message.tokenCount = 0;
  message.tokenClass = dictionary.addMode;
  SystemError failure;
  if (ReadMessage(message, context.settings.processHtml == 1, context.files, &failure) == 0) {
    // The message is not trained, neither whole nor in part.
    context.out.Print("Message not read, skipped: %s (%s)\n", message.path, failure.text.c_str());
    return false;
  }
  TokenizeForTraining(message, dictionary.grouping);
  AddTrainedMessage(dictionary, message, context.ForDictionary());
  ReleaseTokenList(message);
  return true;
}

// Fetches the side's next entry for the walk and trains it when it is a
// message.
WalkStep TrainNextEntry(TokenDictionary& dictionary, ParsedMessage& message, FolderSide& side,
                        const OperationContext& context) {
  DirectoryEntry entry;
  dictionary.addMode = side.addMode;
  if (!side.enumeration->Next(entry)) return WalkStep::End;
  if (!IsMessageEntry(entry)) return WalkStep::PassedOver;
  if (TrainFile(dictionary, message, side, entry, context)) ++side.added;
  return WalkStep::Taken;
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

int32_t CountFolderEntries(FileSystem& files, const char* folder) {
  if (!FolderFitsPattern(folder)) return 0;
  DirectoryEntry entry;
  std::unique_ptr<DirectoryEnumeration> enumeration = files.OpenDirectory(folder, entry);
  if (!enumeration) return 0;
  int32_t count = 0;
  do {
    if (IsMessageEntry(entry)) ++count;
  } while (enumeration->Next(entry));
  return count;
}

int TrainFromFolders(TokenDictionary& dictionary, const char* spamFolder, const char* hamFolder,
                     const OperationContext& context) {
  OutputSink& out = context.out;
  dictionary.cleanseCount = 0;
  FolderSide spam{spamFolder, SpamClass, nullptr};
  FolderSide ham{hamFolder, HamClass, nullptr};
  // The first entry of each enumeration is the folder's own "." and is
  // passed over unseen.
  DirectoryEntry first;
  const int32_t spamTotal = CountFolderEntries(context.files, spamFolder);
  spam.enumeration = OpenFolderWalk(context.files, spamFolder, first, out);
  if (!spam.enumeration) {
    out.PrintText("\n");
    return 1;
  }
  const int32_t hamTotal = CountFolderEntries(context.files, hamFolder);
  ham.enumeration = OpenFolderWalk(context.files, hamFolder, first, out);
  if (!ham.enumeration) {
    spam.enumeration.reset();
    out.PrintText("\n");
    return 1;
  }
  auto message = std::make_unique<ParsedMessage>();
  WalkProportionally(
      spamTotal, hamTotal, [&] { return TrainNextEntry(dictionary, *message, spam, context); },
      [&] { return TrainNextEntry(dictionary, *message, ham, context); },
      [&] { out.Print("Ham added=%d, Spam added=%d\n", ham.added, spam.added); });

  spam.enumeration.reset();
  ham.enumeration.reset();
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

  const int64_t start = context.clock.Milliseconds();
  TrainFromFolders(dictionary, spamFolder, hamFolder, context);
  const int64_t end = context.clock.Milliseconds();

  PurgeDictionary(dictionary, context.settings, out);
  SaveDictionary(dictionary, context.ForDictionary());
  ReleaseDictionary(dictionary, context.ForDictionary());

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
  // A refused file is not released either: in training mode that would save.
  if (!OpenDictionaryForUpdate(dictionary, dictionaryPath, "Merge", context)) return 1;
  TrainFromFolders(dictionary, spamFolder, hamFolder, context);
  SaveDictionary(dictionary, context.ForDictionary());
  ReleaseDictionary(dictionary, context.ForDictionary());
  return 1;
}

}  // namespace brenwick
