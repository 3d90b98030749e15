// Reads every message of the public corpus (the folder named by the
// environment variable BRENWICK_CORPUS, as scripts/fetch-corpus prints it)
// with the reader and both tokenizers, checking what each leaves behind. Run
// under the sanitizers, it shows that real mail reads without a fault.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "message/message_reader.h"
#include "message/token_list.h"
#include "message/tokenizer.h"
#include "test_support/scratch_folder.h"

namespace brenwick {
namespace {

// Walks the folder and its subfolders and takes the regular files whose names do not start with a
// dot. The order is whatever the file system gives, so the class a file gets in the test below may
// differ between machines.
std::vector<std::string> CorpusFiles(const char* folder) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') {
      files.push_back(entry.path().string());
    }
  }
  return files;
}

// Holds for the list of either tokenizer. A failed ASSERT returns from this function only; the
// calling test goes on with its next step.
void CheckTokens(const ParsedMessage& message, const std::string& file) {
  ASSERT_GE(message.tokenCount, 0) << file;
  ASSERT_LE(message.tokenCount, MessageTokenCapacity) << file;
  for (int32_t i = 0; i < message.tokenCount; ++i) {
    const MessageToken& token = message.tokens[static_cast<size_t>(i)];
    ASSERT_EQ(token.textLength, static_cast<int32_t>(std::strlen(token.text))) << file;
    ASSERT_GE(token.textLength, 4) << file;
    ASSERT_LE(token.textLength, MaxTokenLength) << file;
    ASSERT_GE(token.hamCount + token.spamCount, 1) << file;
    ASSERT_EQ(std::strpbrk(token.text, "\r\n<>"), nullptr) << file << ": " << token.text;
  }
}

TEST(Corpus, ReadsAndTokenizesEveryMessage) {
  const char* folder = std::getenv("BRENWICK_CORPUS");
  if (folder == nullptr || *folder == '\0') {
    // FAIL returns from the test, so a missing corpus counts as a failure, not as a skipped test.
    FAIL() << "BRENWICK_CORPUS is not set. This test reads every message of the public "
              "corpus; run it with BRENWICK_CORPUS=\"$(scripts/fetch-corpus)\".";
  }
  const std::vector<std::string> files = CorpusFiles(folder);
  // Without this, an empty folder would show only as the failed 0 > 0 comparison at the end, which
  // does not name the folder.
  ASSERT_FALSE(files.empty()) << "no message files under " << folder;

  auto message = std::make_unique<ParsedMessage>();
  auto fromMemory = std::make_unique<ParsedMessage>();
  WordGrouping grouping{1, 0};
  int64_t totalText = 0;
  int64_t totalTokens = 0;
  int32_t count = 0;
  SystemFileSystem systemFiles;
  for (const std::string& file : files) {
    // Strictly less, because the strcpy below also writes the terminator.
    ASSERT_LT(file.size(), sizeof message->path) << file;
    std::strcpy(message->path, file.c_str());
    ASSERT_EQ(ReadMessage(*message, true, systemFiles), 1) << file;
    ASSERT_EQ(message->textLength, static_cast<int32_t>(std::strlen(message->messageText))) << file;
    ASSERT_LT(message->textLength, MessageTextLimit) << file;

    // A text in memory reads as the file does.
    const std::string content = testing_support::ReadBytes(file);
    LineReader reader{std::string_view(content)};
    ReadMessageLines(reader, *fromMemory, true);
    // The strlen check above has shown that the text holds no NUL inside, so this comparison
    // covers all of the file's text.
    ASSERT_STREQ(fromMemory->messageText, message->messageText) << file;

    message->tokenCount = 0;
    // The class alternates 0, 1, 0, ... from file to file, so training runs with both values.
    message->tokenClass = count % 2;
    TokenizeForTraining(*message, grouping);
    CheckTokens(*message, file);
    totalTokens += message->tokenCount;
    // The total is taken before the list is released; the same text is then tokenized afresh for
    // scoring.
    ReleaseTokenList(*message);

    const int32_t wordCount = TokenizeForScoring(*message, grouping);
    CheckTokens(*message, file);
    ASSERT_GE(wordCount, message->tokenCount) << file;
    ReleaseTokenList(*message);

    totalText += message->textLength;
    ++count;
  }
  std::printf("[ corpus   ] %d messages, %lld characters of text, %lld training tokens\n", count,
              static_cast<long long>(totalText), static_cast<long long>(totalTokens));
  EXPECT_GT(totalTokens, count);  // real mail gives tokens
}

}  // namespace
}  // namespace brenwick
