// The administrator's mail as the tuning program works on it: the messages of
// the spam folder and of the ham folder, each read and tokenized once per
// reading and HTML setting that the candidates need and kept as token lists,
// so that every fold and candidate trains and scores from memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tune/candidate.h"
#include "tune/token_lists.h"

namespace brenwick {

class FileSystem;
class OutputSink;
struct ParsedMessage;
struct WordGrouping;

// One message's place: its path and its class.
struct MailItem {
  std::string path;
  bool spam = false;
};

// The messages tokenized under one HTML setting, in the order of `items`.
struct TokenizedMail {
  // Read the specified way (calculation modes 0 to 2): by the training
  // tokenizer once its word grouping has settled (every run but its first
  // message or two).
  TokenLists training;
  // By the scoring tokenizer, as a text dictionary scores: no grouping.
  TokenLists scoring;
  // Read in full (calculation mode 3): every token as it is, with no word
  // grouping, so that one list serves training and scoring.
  TokenLists full;
};

// The readings that candidates need, by HTML setting ([stripHtml]).
struct ReadingsNeeded {
  bool specified[2] = {false, false};
  bool full[2] = {false, false};
};

// What the candidates read: each the way its calculation mode reads, under
// its HTML setting.
ReadingsNeeded ReadingsOf(const std::vector<Candidate>& candidates);

struct LabelledMail {
  // Spam first, then ham, each in the order training reads its folder.
  std::vector<MailItem> items;
  size_t spamCount = 0;
  // [stripHtml]: the lists of the readings asked for, empty otherwise.
  TokenizedMail tokenized[2];
  size_t HamCount() const { return items.size() - spamCount; }
  // Whether item i is spam, and its place in its own folder's order.
  bool IsSpam(size_t i) const { return i < spamCount; }
  size_t PositionInFolder(size_t i) const { return IsSpam(i) ? i : i - spamCount; }
};

// Lists the message files of folder in the order training reads them into
// paths. False, with one line naming the folder to errors, when it cannot be
// listed.
bool ListMessages(FileSystem& files, const char* folder, std::vector<std::string>& paths,
                  OutputSink& errors);

// Lists both folders and reads every message in each reading and HTML
// setting that needs asks for, on `jobs` threads (at least 1; the result is
// the same for any number). A message that cannot be read is left out of
// every list with one line to errors ("Message not read, skipped: PATH
// (REASON)"), as training skips it; the lines come in the folders' order.
// False when a folder cannot be listed.
bool ReadLabelledMail(FileSystem& files, const char* spamFolder, const char* hamFolder,
                      const ReadingsNeeded& needs, int32_t jobs, LabelledMail& mail,
                      OutputSink& errors);

// Reads the message at path afresh the specified way and tokenizes it for
// training with grouping, as the first messages of a training run are
// (their grouping has not settled). False when it cannot be read.
bool TokenizeAtRunStart(FileSystem& files, const std::string& path, bool stripHtml,
                        int32_t tokenClass, WordGrouping& grouping, ParsedMessage& message);

}  // namespace brenwick
