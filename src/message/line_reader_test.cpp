#include "message/line_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace brenwick {
namespace {

// Every read of reader with lines of at most size - 1 bytes; each element is
// one read, with "|E" appended when the end-of-file flag was set after it.
std::vector<std::string> Drain(LineReader& reader, size_t size) {
  std::vector<std::string> reads;
  std::vector<char> buffer(size);
  size_t length;
  while ((length = reader.ReadLine(buffer.data(), size)) != 0) {
    EXPECT_EQ(buffer[length], '\0');
    reads.emplace_back(buffer.data(), length);
    if (reader.AtEnd()) reads.back() += "|E";
  }
  EXPECT_TRUE(reader.AtEnd());
  return reads;
}

// Reads content from a file and from memory; both must read alike.
std::vector<std::string> ReadAll(const std::string& content, size_t size) {
  std::FILE* file = std::tmpfile();
  std::fwrite(content.data(), 1, content.size(), file);
  std::rewind(file);
  LineReader fileReader(file);
  const std::vector<std::string> reads = Drain(fileReader, size);
  std::fclose(file);

  LineReader memoryReader{std::string_view(content)};
  EXPECT_EQ(Drain(memoryReader, size), reads) << "memory and file differ";
  return reads;
}

using Reads = std::vector<std::string>;

TEST(LineReader, TurnsCrLfIntoLfAndKeepsEveryOtherByte) {
  EXPECT_EQ(ReadAll("a\r\nb\n", 64), (Reads{"a\n", "b\n"}));
  EXPECT_EQ(ReadAll("a\rb\r\r\nc", 64), (Reads{"a\rb\r\n", "c|E"}));
  EXPECT_EQ(ReadAll("x\x1Ay\r\nz\r", 64), (Reads{"x\x1Ay\n", "z\r|E"}));
  EXPECT_EQ(ReadAll(std::string("n\0l\n", 4), 64), (Reads{std::string("n\0l\n", 4)}));
  EXPECT_EQ(ReadAll("", 64), (Reads{}));
}

TEST(LineReader, SplitsLongLinesLikeFgets) {
  // size 4 holds three bytes: the LF of "abc\n" arrives as a read of its own.
  EXPECT_EQ(ReadAll("abc\ndefgh\r\n", 4), (Reads{"abc", "\n", "def", "gh\n"}));
  // The translated LF counts as one byte.
  EXPECT_EQ(ReadAll("ab\r\ncd", 4), (Reads{"ab\n", "cd|E"}));
}

TEST(LineReader, HandlesACrLfAcrossItsBufferBoundary) {
  // The internal buffer holds 16384 bytes: put the CR last in it.
  std::string content(16383, 'q');
  content += "\r\nend\n";
  const Reads reads = ReadAll(content, 20000);
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0], std::string(16383, 'q') + "\n");
  EXPECT_EQ(reads[1], "end\n");
}

}  // namespace
}  // namespace brenwick
