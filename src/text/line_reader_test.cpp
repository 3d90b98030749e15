#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "test_support/memory_file.h"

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

// Reads content from a file, from one that gives it a few bytes at a time and
// from memory; all must read alike.
std::vector<std::string> ReadAll(const std::string& content, size_t size) {
  testing_support::MemoryFile file(content);
  LineReader fileReader(file);
  const std::vector<std::string> reads = Drain(fileReader, size);
  testing_support::MemoryFile sized(content);
  LineReader sizedReader(sized, static_cast<int64_t>(content.size()));
  EXPECT_EQ(Drain(sizedReader, size), reads) << "a reader told the size differs";
  testing_support::MemoryFile trickle(content, 3);
  LineReader trickleReader(trickle);
  EXPECT_EQ(Drain(trickleReader, size), reads) << "short reads differ";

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

TEST(LineReader, ReadsNoFurtherThanTheSizeItWasGiven) {
  // The size a file had when it was opened: what is appended later is not read.
  testing_support::MemoryFile file("a\nb\n");
  LineReader grown(file, 2);
  EXPECT_EQ(Drain(grown, 64), (Reads{"a\n"}));
  // A file that shrank ends where its bytes end.
  testing_support::MemoryFile again("a\nb\n");
  LineReader shrunk(again, 40000);
  EXPECT_EQ(Drain(shrunk, 64), (Reads{"a\n", "b\n"}));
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

// The reads of fgets on the text after its CR LF pairs became LF (without the
// end-of-file marks, which the tests above cover).
Reads FgetsOfTranslated(const std::string& content, size_t size) {
  std::string text;
  for (size_t i = 0; i < content.size(); ++i) {
    if (content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n') continue;
    text += content[i];
  }
  Reads reads;
  for (size_t start = 0; start < text.size();) {
    size_t end = start;
    while (end < text.size() && end - start < size - 1 && (end == start || text[end - 1] != '\n')) {
      ++end;
    }
    reads.push_back(text.substr(start, end - start));
    start = end;
  }
  return reads;
}

// Line ends at every offset from the start of a scan, against the plain model.
TEST(LineReader, AFailedReadEndsTheLinesAndIsReported) {
  testing_support::MemoryFile file("first\nsecond\npart of the rest", 4, 17);
  LineReader reader(file);
  EXPECT_EQ(Drain(reader, 64), (Reads{"first\n", "second\n", "part|E"}));
  EXPECT_TRUE(reader.Failed());
  EXPECT_EQ(reader.Error().code, EIO);
}

TEST(LineReader, FindsLineEndsWhereverTheyFall) {
  std::mt19937 random(20261216);
  for (int round = 0; round < 400; ++round) {
    // Dense line ends in even rounds, sparse ones in odd rounds.
    std::string content(random() % 120, 'x');
    for (char& c : content) {
      const uint32_t pick = random() % (round % 2 == 0 ? 10 : 40);
      c = pick == 0 ? '\r' : pick == 1 ? '\n' : static_cast<char>('a' + pick % 8);
    }
    for (const size_t size : {2u, 5u, 17u, 33u, 64u, 200u}) {
      Reads reads = ReadAll(content, size);
      if (!reads.empty() && reads.back().size() >= 2 &&
          reads.back().substr(reads.back().size() - 2) == "|E") {
        reads.back().resize(reads.back().size() - 2);
      }
      ASSERT_EQ(reads, FgetsOfTranslated(content, size)) << "round " << round << ", size " << size;
    }
  }
}

}  // namespace
}  // namespace brenwick
