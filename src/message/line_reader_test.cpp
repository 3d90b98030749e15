#include "message/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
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
  std::rewind(file);
  LineReader sizedReader(file, static_cast<int64_t>(content.size()));
  EXPECT_EQ(Drain(sizedReader, size), reads) << "a reader told the size differs";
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

TEST(LineReader, ReadsNoFurtherThanTheSizeItWasGiven) {
  // The size a file had when it was opened: what is appended later is not read.
  std::FILE* file = std::tmpfile();
  std::fputs("a\nb\n", file);
  std::rewind(file);
  LineReader grown(file, 2);
  EXPECT_EQ(Drain(grown, 64), (Reads{"a\n"}));
  // A file that shrank ends where its bytes end.
  std::rewind(file);
  LineReader shrunk(file, 40000);
  EXPECT_EQ(Drain(shrunk, 64), (Reads{"a\n", "b\n"}));
  std::fclose(file);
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
#ifdef __GLIBC__
// A stream that yields content and then fails every read with EIO.
std::FILE* FailingStream(std::string* content) {
  cookie_io_functions_t functions{};
  functions.read = [](void* cookie, char* buffer, size_t size) -> ssize_t {
    auto* rest = static_cast<std::string*>(cookie);
    if (rest->empty()) {
      errno = EIO;
      return -1;
    }
    const size_t count = std::min(size, rest->size());
    std::memcpy(buffer, rest->data(), count);
    rest->erase(0, count);
    return static_cast<ssize_t>(count);
  };
  return fopencookie(content, "r", functions);
}

TEST(LineReader, AFailedReadEndsTheLinesAndIsReported) {
  std::string content = "first\nsecond\npart";
  std::FILE* file = FailingStream(&content);
  ASSERT_NE(file, nullptr);
  std::setvbuf(file, nullptr, _IONBF, 0);
  {
    LineReader reader(file);
    EXPECT_EQ(Drain(reader, 64), (Reads{"first\n", "second\n", "part|E"}));
    EXPECT_TRUE(reader.Failed());
    EXPECT_EQ(reader.ErrorCode(), EIO);
  }
  std::fclose(file);
}
#endif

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
