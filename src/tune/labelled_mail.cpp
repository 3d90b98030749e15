/*
 * Turns two folders of labelled messages into token lists held in memory. Both folders are listed
 * first; then each message is parsed once per requested HTML setting, run through the training and
 * the scoring tokenizer, and appended to flat arrays from which a list can be put back into a
 * message. Appending and restoring share one layout, so they must change together.
 */
#include "tune/labelled_mail.h"

#include <cstring>
#include <memory>

#include "dictionary/token_dictionary.h"
#include "message/message_reader.h"
#include "message/token_list.h"
#include "message/tokenizer.h"
#include "operations/folder_walk.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "platform/system_error.h"

namespace brenwick {
namespace {

bool ReadFile(FileSystem& files, const std::string& path, bool stripHtml, ParsedMessage& message,
              SystemError& failure) {
  // The buffer also holds the terminating zero, so a path as long as the buffer is already
  // refused.
  if (path.size() >= sizeof message.path) {
    failure.text = "path too long";
    return false;
  }
  std::memcpy(message.path, path.c_str(), path.size() + 1);
  return ReadMessage(message, stripHtml, files, &failure) != 0;
}

}  // namespace

// starts_ holds one entry more than there are lists, and list n covers the tokens from starts_[n]
// up to starts_[n + 1]: lists of 3 and 2 tokens leave it as 0, 3, 5.
void TokenLists::Append(const ParsedMessage& message) {
  for (int32_t i = 0; i < message.tokenCount; ++i) {
    const MessageToken& token = message.tokens[static_cast<size_t>(i)];
    const int32_t occurrences = message.tokenClass != 0 ? token.hamCount : token.spamCount;
    // The offset is the arena's size before this token's text goes in, so the entry is made ahead
    // of the append below.
    tokens_.push_back({static_cast<uint32_t>(texts_.size()), token.Hash(), occurrences,
                       static_cast<uint8_t>(token.textLength)});
    texts_.append(token.text, static_cast<size_t>(token.textLength));
  }
  // A message without tokens still adds a start, which keeps later lists at their numbers.
  starts_.push_back(tokens_.size());
}

void TokenLists::Restore(size_t list, int32_t tokenClass, ParsedMessage& message) const {
  message.tokenClass = tokenClass;
  message.tokenCount = 0;
  for (size_t i = starts_[list]; i < starts_[list + 1]; ++i) {
    const Token& stored = tokens_[i];
    MessageToken& token = message.tokens[static_cast<size_t>(message.tokenCount++)];
    std::memcpy(token.text, texts_.data() + stored.offset, stored.length);
    // The arena holds the texts back to back without terminators.
    token.text[stored.length] = '\0';
    token.textLength = stored.length;
    // The other count is zeroed, since the slot may still hold an earlier token.
    token.hamCount = tokenClass != 0 ? stored.occurrences : 0;
    token.spamCount = tokenClass != 0 ? 0 : stored.occurrences;
    token.inUse = 1;
    token.hash = stored.hash;
  }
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
                      const bool (&needHtml)[2], LabelledMail& mail, OutputSink& errors) {
  std::vector<std::string> spamPaths;
  std::vector<std::string> hamPaths;
  if (!ListMessages(files, spamFolder, spamPaths, errors) ||
      !ListMessages(files, hamFolder, hamPaths, errors)) {
    return false;
  }
  auto messages = std::make_unique<ParsedMessage[]>(2);
  auto take = [&](const std::string& path, bool spam) {
    // Both settings are read before either is kept, so that a message is in
    // every setting's lists or in none.
    for (const bool strip : {false, true}) {
      if (!needHtml[strip]) continue;
      ParsedMessage& message = messages[strip];
      SystemError failure;
      if (!ReadFile(files, path, strip, message, failure)) {
        errors.Print("Message not read, skipped: %s (%s)\n", path.c_str(), failure.text.c_str());
        // Leaves before anything is appended, so that list k of each requested setting still
        // belongs to items[k].
        return;
      }
    }
    for (const bool strip : {false, true}) {
      if (!needHtml[strip]) continue;
      ParsedMessage& message = messages[strip];
      TokenizedMail& tokenized = mail.tokenized[strip];
      message.tokenCount = 0;
      message.tokenClass = spam ? SpamClass : HamClass;
      // A fresh copy per message, so that no change to it reaches the next one.
      WordGrouping grouping = SettledGrouping;
      TokenizeForTraining(message, grouping);
      // Copied out now, because the scoring pass below works on the same message.
      tokenized.training.Append(message);
      WordGrouping scoring;
      TokenizeForScoring(message, scoring);
      tokenized.scoring.Append(message);
    }
    mail.items.push_back({path, spam});
  };
  for (const std::string& path : spamPaths) take(path, true);
  // Taken from the items and not from the paths, so skipped files do not count: 10 paths with one
  // unreadable give 9.
  mail.spamCount = mail.items.size();
  for (const std::string& path : hamPaths) take(path, false);
  return true;
}

bool TokenizeAtRunStart(FileSystem& files, const std::string& path, bool stripHtml,
                        int32_t tokenClass, WordGrouping& grouping, ParsedMessage& message) {
  SystemError failure;
  if (!ReadFile(files, path, stripHtml, message, failure)) return false;
  message.tokenCount = 0;
  message.tokenClass = tokenClass;
  // grouping is the caller's object, so its state can carry over from one call to the next.
  TokenizeForTraining(message, grouping);
  return true;
}

}  // namespace brenwick
