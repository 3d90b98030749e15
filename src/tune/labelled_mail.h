// The administrator's mail as the tuning program works on it: the messages of
// the spam folder and of the ham folder, each read and tokenized once per HTML
// setting and kept as token lists, so that every fold and candidate trains and
// scores from memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "message/parsed_message.h"

namespace brenwick {

class FileSystem;
class OutputSink;
struct WordGrouping;

// The token lists of many messages in one arena: each list as the tokenizer
// left it (distinct tokens in order of first occurrence, with their counts).
class TokenLists {
 public:
  // Appends the list of message, whose occurrences are in the count its
  // tokenClass selects.
  void Append(const ParsedMessage& message);
  size_t size() const { return starts_.size() - 1; }
  // Fills message's token list with list number `list`, its occurrences
  // counted as tokenClass (0 spam, 1 ham); the text is left alone.
  void Restore(size_t list, int32_t tokenClass, ParsedMessage& message) const;

 private:
  struct Token {
    uint32_t offset;  // into texts_
    uint32_t hash;
    int32_t occurrences;
    uint8_t length;
  };
  std::string texts_;
  std::vector<Token> tokens_;
  std::vector<size_t> starts_{0};
};

// One message's place: its path and its class.
struct MailItem {
  std::string path;
  bool spam = false;
};

// The messages tokenized under one HTML setting, in the order of `items`.
struct TokenizedMail {
  // By the training tokenizer once its word grouping has settled (every run
  // but its first message or two).
  TokenLists training;
  // By the scoring tokenizer, as a text dictionary scores: no grouping.
  TokenLists scoring;
};

struct LabelledMail {
  // Spam first, then ham, each in the order training reads its folder.
  std::vector<MailItem> items;
  size_t spamCount = 0;
  // [stripHtml]: filled for the settings asked for, empty otherwise.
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

// Lists both folders and reads every message under each HTML setting that
// needHtml[stripHtml] asks for. A message that cannot be read is left out
// with one line to errors ("Message not read, skipped: PATH (REASON)"), as
// training skips it. False when a folder cannot be listed.
bool ReadLabelledMail(FileSystem& files, const char* spamFolder, const char* hamFolder,
                      const bool (&needHtml)[2], LabelledMail& mail, OutputSink& errors);

// Reads the message at path afresh and tokenizes it for training with
// grouping, as the first messages of a training run are (their grouping has
// not settled). False when it cannot be read.
bool TokenizeAtRunStart(FileSystem& files, const std::string& path, bool stripHtml,
                        int32_t tokenClass, WordGrouping& grouping, ParsedMessage& message);

}  // namespace brenwick
