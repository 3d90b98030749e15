#include "filter/milter_message.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace brenwick {
namespace {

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

// Many mappings' worth, in chunks of libmilter's largest size: every byte
// kept where it was put while the mapping moves.
TEST(MessageBytes, GrowsWithoutLosingBytes) {
  MessageBytes bytes;
  bytes.EndHeaders();
  std::string expected = "\r\n";
  std::string chunk(65535, '\0');
  for (int round = 0; round < 40; ++round) {
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>((i * 7 + round) & 0xFF);
    bytes.AppendBody(chunk);
    expected += chunk;
  }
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

}  // namespace
}  // namespace brenwick
