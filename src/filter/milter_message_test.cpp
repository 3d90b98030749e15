#include "filter/milter_message.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "test_support/scratch_folder.h"

namespace brenwick {
namespace {

using testing_support::ScratchFolder;

TEST(MessageBytes, HeadersAsTheFileHeldThem) {
  const struct {
    const char* name;
    const char* value;
    bool leadingSpaceKept;
    const char* line;
  } cases[] = {
      {"Subject", "hello", false, "Subject: hello\r\n"},
      {"Subject", " hello", true, "Subject: hello\r\n"},
      {"Subject", "\thello", true, "Subject:\thello\r\n"},
      {"Subject", "hello", true, "Subject:hello\r\n"},
      {"Subject", "", false, "Subject: \r\n"},
      // Folded values: a bare LF, as agents pass the line ends, becomes CR LF;
      // a CR LF stays; a lone CR is no line end.
      {"To", "a,\n\tb", false, "To: a,\r\n\tb\r\n"},
      {"To", "a,\r\n b,\n c", false, "To: a,\r\n b,\r\n c\r\n"},
      {"To", "a\rb", false, "To: a\rb\r\n"},
      {"To", "\n x", true, "To:\r\n x\r\n"},
  };
  for (const auto& c : cases) {
    MessageBytes bytes;
    bytes.AppendHeader(c.name, c.value, c.leadingSpaceKept);
    EXPECT_EQ(bytes.View(), c.line) << c.value;
  }
}

TEST(MessageBytes, WholeMessageInOrder) {
  MessageBytes bytes;
  EXPECT_FALSE(bytes.HeadersEnded());
  bytes.AppendHeader("From", "a@example.test", false);
  bytes.AppendHeader("Subject", "hi", false);
  bytes.EndHeaders();
  bytes.EndHeaders();  // a second end adds nothing
  EXPECT_TRUE(bytes.HeadersEnded());
  bytes.AppendBody("line one\r\nline");
  bytes.AppendBody("");
  bytes.AppendBody(" two\r\n");
  EXPECT_EQ(bytes.View(), "From: a@example.test\r\nSubject: hi\r\n\r\nline one\r\nline two\r\n");
  EXPECT_FALSE(bytes.Incomplete());
  bytes.Clear();
  EXPECT_EQ(bytes.View(), "");
  EXPECT_FALSE(bytes.HeadersEnded());
}

// Every mapping up to the most held in memory, in chunks of libmilter's
// largest size: every byte kept where it was put while the mapping moves.
TEST(MessageBytes, GrowsWithoutLosingBytes) {
  MessageBytes bytes;
  bytes.EndHeaders();
  std::string expected = "\r\n";
  std::string chunk(65535, '\0');
  for (int round = 0; expected.size() + chunk.size() <= MessageBytes::SpillAbove; ++round) {
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>((i * 7 + round) & 0xFF);
    bytes.AppendBody(chunk);
    expected += chunk;
  }
  ASSERT_FALSE(bytes.Spilled());
  ASSERT_EQ(bytes.View().size(), expected.size());
  EXPECT_TRUE(bytes.View() == expected);
  EXPECT_FALSE(bytes.Incomplete());
}

// A connection keeps a small mapping for its next message, and gives a large
// message's memory back when it ends.
TEST(MessageBytes, KeepsOnlyASmallMappingBetweenMessages) {
  MessageBytes bytes;
  bytes.AppendBody("a small message");
  const size_t small = bytes.Capacity();
  ASSERT_GT(small, 0u);
  bytes.Clear();
  EXPECT_EQ(bytes.Capacity(), small);
  bytes.AppendBody("the next one");
  EXPECT_EQ(bytes.View(), "the next one");

  bytes.AppendBody(std::string(MessageBytes::RetainedCapacity, 'x'));
  EXPECT_GT(bytes.Capacity(), MessageBytes::RetainedCapacity);
  bytes.Clear();
  EXPECT_EQ(bytes.Capacity(), 0u);
  EXPECT_EQ(bytes.View(), "");
  bytes.AppendBody("after the large one");
  EXPECT_EQ(bytes.View(), "after the large one");
}

std::string ReadAll(OpenedFile& file) {
  std::string bytes;
  char buffer[65536];
  for (size_t got; (got = file.Read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, got);
  return bytes;
}

// Sets TMPDIR for one test, as the milter's environment would.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& folder) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolder() {
    if (old_) {
      setenv("TMPDIR", old_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

 private:
  std::optional<std::string> old_;
};

// A message larger than the buffer holds goes on to a temporary file and
// reads back whole, in order; the memory it keeps stays small; the file
// goes with the message.
TEST(MessageBytes, ALargeMessageGoesToATemporaryFileAndReadsBackWhole) {
  ScratchFolder folder;
  TemporaryFolder spill(folder.Folder().string());
  MessageBytes bytes;
  bytes.AppendHeader("Subject", "large", false);
  bytes.EndHeaders();
  std::string expected = "Subject: large\r\n\r\n";
  std::string chunk(65535, '\0');
  for (int round = 0; expected.size() <= MessageBytes::SpillAbove + 3 * chunk.size(); ++round) {
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>((i * 13 + round) & 0xFF);
    bytes.AppendBody(chunk);
    expected += chunk;
  }
  ASSERT_FALSE(bytes.Incomplete()) << bytes.Failure();
  ASSERT_TRUE(bytes.Spilled());
  EXPECT_EQ(bytes.Size(), expected.size());
  EXPECT_LE(bytes.Capacity(), MessageBytes::RetainedCapacity);
  EXPECT_TRUE(ReadAll(*bytes.ReadBack()) == expected);
  // Unnamed, or named and removed at once: nothing to see in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(folder.Folder()));

  bytes.Clear();
  EXPECT_FALSE(bytes.Spilled());
  bytes.AppendBody("the next message");
  EXPECT_EQ(bytes.View(), "the next message");
}

// Without a folder to hold it, a large message is incomplete, saying why,
// and the next message is held as usual.
TEST(MessageBytes, ALargeMessageWithoutATemporaryFolderIsIncomplete) {
  ScratchFolder folder;
  const std::string missing = folder.Path("missing");
  TemporaryFolder spill(missing);
  MessageBytes bytes;
  bytes.AppendBody(std::string(MessageBytes::SpillAbove, 'x'));
  EXPECT_FALSE(bytes.Incomplete());
  bytes.AppendBody("one byte too many");
  ASSERT_TRUE(bytes.Incomplete());
  EXPECT_EQ(bytes.Failure(),
            "cannot make a temporary file in " + missing + " (No such file or directory)");
  bytes.Clear();
  bytes.AppendBody("small");
  EXPECT_FALSE(bytes.Incomplete());
  EXPECT_EQ(bytes.View(), "small");
}

}  // namespace
}  // namespace brenwick
