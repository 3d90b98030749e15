#include "cli/training.h"

#include <memory>

#include "cli/dictionary_update.h"
#include "cli/folder_walk.h"
#include "dictionary/purge.h"
#include "dictionary/token_dictionary.h"
#include "message/message_reader.h"
#include "message/parsed_message.h"
#include "message/token_list.h"
#include "message/tokenizer.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "storage/storage_selection.h"

namespace brenwick {
namespace {

constexpr int32_t SpamClass = 0;
constexpr int32_t HamClass = 1;

// One side of the walk: a folder, its enumeration and its running credit.
struct FolderSide {
  const char* folder;
  int32_t addMode;
  std::unique_ptr<DirectoryEnumeration> enumeration;
  double step = 0.0;
  double credit = 0.0;
  bool more = false;  // whether the latest fetch yielded an entry
  int32_t added = 0;
};

// Reads one message file into the dictionary in the class of addMode.
// Returns whether the message was read (and counted).
bool TrainFile(TokenDictionary& dictionary, ParsedMessage& message, const FolderSide& side,
               const DirectoryEntry& entry) {
  if (!EntryPath(message.path, side.folder, entry)) return false;
  message.tokenCount = 0;
  message.tokenClass = dictionary.addMode;
  if (ReadMessage(message) == 0) return false;
  // Counted before the tokens go in, so that a cleanse in the middle of the
  // message saves a dictionary that already counts it.
  if (side.addMode == SpamClass) {
    ++dictionary.spamMessages;
  } else {
    ++dictionary.hamMessages;
  }
  TokenizeForTraining(message, dictionary);
  AddMessageTokens(message, dictionary);
  ReleaseTokenList(message);
  return true;
}

// Reads from one folder while its credit lasts. An entry the walk passes over
// costs no credit; a fetch that finds no more entries does.
void TrainFromSide(TokenDictionary& dictionary, ParsedMessage& message, FolderSide& side) {
  DirectoryEntry entry;
  while (side.credit >= 1.0) {
    dictionary.addMode = side.addMode;
    side.more = side.enumeration->Next(entry);
    if (!side.more) {
      side.credit -= 1.0;
      continue;
    }
    if (!IsMessageEntry(entry)) continue;
    if (TrainFile(dictionary, message, side, entry)) ++side.added;
    side.credit -= 1.0;
  }
}

}  // namespace

int32_t CountFolderEntries(const char* folder) {
  if (!FolderFitsPattern(folder)) return 0;
  DirectoryEntry entry;
  std::unique_ptr<DirectoryEnumeration> enumeration = OpenDirectory(folder, entry);
  if (!enumeration) return 0;
  int32_t count = 0;
  do {
    if (IsMessageEntry(entry)) ++count;
  } while (enumeration->Next(entry));
  return count;
}

int TrainFromFolders(TokenDictionary& dictionary, const char* spamFolder, const char* hamFolder) {
  dictionary.cleanseCount = 0;
  FolderSide spam{spamFolder, SpamClass, nullptr};
  FolderSide ham{hamFolder, HamClass, nullptr};
  // The first entry of each enumeration is the folder's own "." and is
  // passed over unseen.
  DirectoryEntry first;
  const int32_t spamTotal = CountFolderEntries(spamFolder);
  spam.enumeration = OpenFolderWalk(spamFolder, first);
  if (!spam.enumeration) {
    PrintText("\n");
    return 1;
  }
  const int32_t hamTotal = CountFolderEntries(hamFolder);
  ham.enumeration = OpenFolderWalk(hamFolder, first);
  if (!ham.enumeration) {
    spam.enumeration.reset();
    PrintText("\n");
    return 1;
  }
  if (hamTotal > 0) {
    ham.step = static_cast<double>(hamTotal) / static_cast<double>(hamTotal);
    spam.step = static_cast<double>(spamTotal) / static_cast<double>(hamTotal);
  }

  auto message = std::make_unique<ParsedMessage>();
  do {
    spam.credit += spam.step;
    ham.credit += ham.step;
    TrainFromSide(dictionary, *message, spam);
    TrainFromSide(dictionary, *message, ham);
    Print("Ham added=%d, Spam added=%d\n", ham.added, spam.added);
  } while (spam.more || ham.more);

  spam.enumeration.reset();
  ham.enumeration.reset();
  PrintText("\n");
  return 1;
}

int CreateDictionary(const char* spamFolder, const char* hamFolder, const char* dictionaryPath) {
  TokenDictionary& dictionary = Dictionary();
  dictionary.groupLimit = 1;
  dictionary.groupCount = 0;
  if (SetDictionaryPath(dictionary, dictionaryPath) != 1) return 1;
  ResetDictionary(dictionary);
  dictionary.addMode = 0;

  const int64_t start = ClockMilliseconds();
  TrainFromFolders(dictionary, spamFolder, hamFolder);
  const int64_t end = ClockMilliseconds();

  PurgeDictionary(dictionary);
  SaveDictionary(dictionary);
  ReleaseDictionary(dictionary);

  PrintText("\nDictionary Creation Completed:\n");
  Print("Time Taken: %ld milliseconds\n", static_cast<long>(end - start));
  Print("Files Parsed: %ld\n",
        static_cast<long>(dictionary.hamMessages) + static_cast<long>(dictionary.spamMessages));
  Print("Dictionary Size: %ld tokens\n", static_cast<long>(dictionary.slotsUsed));
  return 1;
}

int MergeDictionary(const char* spamFolder, const char* hamFolder, const char* dictionaryPath) {
  TokenDictionary& dictionary = Dictionary();
  dictionary.groupLimit = 1;
  dictionary.groupCount = 0;
  // A refused file is not released either: in training mode that would save.
  if (!OpenDictionaryForUpdate(dictionary, dictionaryPath, "Merge")) return 1;
  TrainFromFolders(dictionary, spamFolder, hamFolder);
  SaveDictionary(dictionary);
  ReleaseDictionary(dictionary);
  return 1;
}

}  // namespace brenwick
