/*
 * Holds the two line decoders, base64 and quoted-printable, to exact results on single lines. Each
 * gets a table of chosen inputs and a sweep over the byte values 1 to 255; 0 is left out because
 * it ends the input. Base64 is also checked by encoding bytes and decoding them back,
 * quoted-printable by comparison with a plain model on random lines. Where a test must show what
 * was written and what was not, it first fills the buffer with a marker character.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "message/base64.h"
#include "message/quoted_printable.h"

namespace brenwick {
namespace {

constexpr int32_t ReaderBufferSize = 2048;

// The output is compared as a C string while result counts bytes, so the two can differ: "AA=="
// has result 1 and an empty output.
struct Base64Case {
  const char* input;
  int32_t result;
  std::string output;
};

TEST(DecodeBase64, DecodesValidLinesAndRefusesMalformedOnes) {
  using namespace std::string_literals;
  const Base64Case cases[] = {
      {"SGVsbG8=\r\n", 5, "Hello"},
      {"SGVsbG8h", 6, "Hello!"},
      {"SGVs bG8h", 6, "Hello!"},
      {" S\tG\vV\fs\rbG8h\n", 6, "Hello!"},
      {"QQ==", 1, "A"},
      {"QQ= =\r\n", 1, "A"},
      {"QUI=", 2, "AB"},
      {"QUJD", 3, "ABC"},
      {"", 0, ""},
      {"\r\n", 0, ""},
      {"AA==", 1, ""},  // a decoded NUL: the string ends there
      // Malformed: an empty string, never part of the line.
      {"QR==", -1, ""},  // leftover bits of the last character not zero
      {"QUJ=", -1, ""},
      {"QQ=", -1, ""},  // second pad missing
      {"QQ=x", -1, ""},
      {"QQ==x", -1, ""},  // data after the pad
      {"QUI=QUI=", -1, ""},
      {"Q===", -1, ""},  // pad as second character
      {"=QQQ", -1, ""},  // pad as first character
      {"QUJD=", -1, ""},
      {"SGVsbG", -1, ""},    // group cut off by the end
      {"SGVsbG8*", -1, ""},  // stray character
      {"SGVs-bG8h", -1, ""},
      {"SGVs\x80"
       "bG8h",
       -1, ""},
  };
  for (const Base64Case& c : cases) {
    char output[ReaderBufferSize];
    // With the buffer full of 'z', a refused line passes only if the decoder itself wrote the
    // empty string.
    std::memset(output, 'z', sizeof output);
    EXPECT_EQ(DecodeBase64(c.input, output, ReaderBufferSize), c.result) << c.input;
    EXPECT_EQ(std::string(output), c.output) << c.input;
  }
}

TEST(DecodeBase64, ClassifiesEveryByteValue) {
  // "QUI" and one more byte: a fourth data character completes "AB?", a pad
  // gives "AB", anything else fails (white space leaves the group cut off).
  for (int byte = 1; byte < 256; ++byte) {
    const char input[] = {'Q', 'U', 'I', static_cast<char>(byte), '\0'};
    char output[16];
    // The limit of 128 keeps out letters that isalnum may accept above ASCII in some locales.
    const bool alphabet = std::isalnum(byte) != 0 && byte < 128;
    // The pad is accepted after "QUI" because 'I' has the value 8, whose two low bits, which no
    // byte takes, are zero.
    const int32_t expected = (alphabet || byte == '+' || byte == '/') ? 3 : byte == '=' ? 2 : -1;
    EXPECT_EQ(DecodeBase64(input, output, sizeof output), expected) << byte;
  }
}

TEST(DecodeBase64, RoundTripsEncodedBytes) {
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t length = 0; length <= 96; ++length) {
    std::string bytes;
    // The values run from 1 to 255 and are never 0, since a NUL would end the string compared
    // below too early.
    for (size_t i = 0; i < length; ++i) bytes += static_cast<char>(1 + (i * 97 + length) % 255);
    std::string encoded;
    for (size_t i = 0; i < length; i += 3) {
      // Bytes missing from the last group stay zero bits, as the decoder demands. For length 1 the
      // byte is 2 and the group 0x020000: its top six bits give 'A', the next six are 32 and give
      // 'g', and the line becomes "Ag==".
      uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
      if (i + 1 < length) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
      if (i + 2 < length) group |= static_cast<unsigned char>(bytes[i + 2]);
      encoded += alphabet[group >> 18];
      encoded += alphabet[(group >> 12) & 63];
      encoded += i + 1 < length ? alphabet[(group >> 6) & 63] : '=';
      encoded += i + 2 < length ? alphabet[group & 63] : '=';
    }
    encoded += "\r\n";
    char output[ReaderBufferSize];
    ASSERT_EQ(DecodeBase64(encoded.c_str(), output, ReaderBufferSize), static_cast<int32_t>(length))
        << encoded;
    EXPECT_EQ(std::string(output), bytes) << encoded;
  }
}

TEST(DecodeBase64, KeepsNothingOfAnEarlierLineAndRespectsTheOutputSize) {
  char output[ReaderBufferSize];
  ASSERT_EQ(DecodeBase64("SGVsbG8h", output, ReaderBufferSize), 6);
  // The buffer still holds "Hello!" here, so a terminator missing after the 'A' would show as
  // "Aello!".
  EXPECT_EQ(DecodeBase64("QQ==", output, ReaderBufferSize), 1);
  EXPECT_STREQ(output, "A");
  ASSERT_EQ(DecodeBase64("SGVsbG8h", output, ReaderBufferSize), 6);
  EXPECT_EQ(DecodeBase64("SGVsbG", output, ReaderBufferSize), -1);
  EXPECT_STREQ(output, "");

  // Six bytes need seven places with the terminator.
  char small[8];
  std::memset(small, 'z', sizeof small);
  EXPECT_EQ(DecodeBase64("SGVsbG8h", small, 7), 6);
  EXPECT_STREQ(small, "Hello!");
  std::memset(small, 'z', sizeof small);
  // Size 6 has room for five bytes: "Hello" is written before the sixth byte is refused, and the
  // failure then empties the string.
  EXPECT_EQ(DecodeBase64("SGVsbG8h", small, 6), -1);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(small[6], 'z');  // nothing written past the output size
  EXPECT_EQ(DecodeBase64("", small, 1), 0);
  EXPECT_EQ(DecodeBase64("QQ==", small, 0), -1);
  EXPECT_EQ(small[0], '\0');  // untouched by the last call
}

struct QuotedPrintableCase {
  const char* input;
  std::string output;
};

TEST(DecodeQuotedPrintable, DecodesEscapesAndDropsStrayEquals) {
  // An "=" without two hex digits after it is dropped and reading goes on right behind it: in
  // "==41" the first goes and the second starts the escape for 0x41.
  const QuotedPrintableCase cases[] = {
      {"caf=E9", "caf\xE9"},
      {"=3d", "="},
      {"=3D", "="},
      {"soft=\r\n", "soft\r\n"},  // a soft line break keeps its line end
      {"soft=\n", "soft\n"},
      {"a=", "a="},  // "=" as the very last byte stays
      {"a=4\n", "a4\n"},
      {"=ZZ", "ZZ"},
      {"==41", "A"},
      {"x=a", "xa"},
      {"a=00b", "a"},  // a decoded NUL ends the string
      {"plain text\n", "plain text\n"},
      {"", ""},
  };
  for (const QuotedPrintableCase& c : cases) {
    char output[ReaderBufferSize];
    EXPECT_EQ(DecodeQuotedPrintable(c.input, output, ReaderBufferSize), 1) << c.input;
    EXPECT_EQ(std::string(output), c.output) << c.input;
  }
}

TEST(DecodeQuotedPrintable, DecodesEveryByteInBothCases) {
  for (int byte = 1; byte < 256; ++byte) {
    for (const char* format : {"=%02X", "=%02x"}) {
      char input[8];
      std::snprintf(input, sizeof input, format, byte);
      char output[8];
      DecodeQuotedPrintable(input, output, sizeof output);
      EXPECT_EQ(std::string(output), std::string(1, static_cast<char>(byte))) << input;
    }
  }
}

// The decoding rules one byte at a time, to hold the decoder to.
void DecodeQuotedPrintableModel(const char* input, char* output, int32_t outputSize) {
  // Also the guard for the line that reserves the last place: the bytes stop there and the
  // terminator always fits.
  if (outputSize <= 0) return;
  char* out = output;
  char* const last = output + (outputSize - 1);
  const auto hex = [](char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) ? std::stoi(std::string(1, c), nullptr, 16)
                                                        : -1;
  };
  while (*input != '\0' && out < last) {
    const char c = *input++;
    if (c != '=' || *input == '\0') {
      *out++ = c;
      continue;
    }
    const int high = hex(input[0]);
    // The second digit is read only when the first is one; otherwise input[0] could be the
    // terminator's neighbour and input[1] lie beyond the string.
    const int low = high < 0 ? -1 : hex(input[1]);
    if (low >= 0) {
      *out++ = static_cast<char>((high << 4) | low);
      input += 2;
    }
  }
  *out = '\0';
}

TEST(DecodeQuotedPrintable, MatchesTheByteByByteRulesOnRandomLines) {
  // The fixed seed gives the same lines on every run, so a failing round can be repeated.
  std::mt19937 random(20261217);
  // Few characters, so that "=" often meets hex digits of both cases, line ends, or 'g', the first
  // letter that is no digit.
  const std::string alphabet = "=aF0 9g\r\n\xE9";
  for (int round = 0; round < 20000; ++round) {
    std::string line(random() % 40, ' ');
    for (char& c : line) c = alphabet[random() % alphabet.size()];
    // Sizes run from 1 to 48 and lines from 0 to 39 bytes, so some outputs are cut, even within
    // escapes, and others have room to spare.
    const int32_t size = static_cast<int32_t>(1 + random() % 48);
    char decoded[64];
    char expected[64];
    std::memset(decoded, '#', sizeof decoded);
    std::memset(expected, '#', sizeof expected);
    DecodeQuotedPrintable(line.c_str(), decoded, size);
    DecodeQuotedPrintableModel(line.c_str(), expected, size);
    // Compares all 64 places, not just the strings: behind the terminator both buffers must still
    // hold '#', so a stray write shows too.
    ASSERT_EQ(std::string(decoded, sizeof decoded), std::string(expected, sizeof expected))
        << line << " into " << size;
  }
}

TEST(DecodeQuotedPrintable, CutsAtTheOutputSize) {
  char output[8] = "zzzzzzz";
  DecodeQuotedPrintable("abcdef", output, 4);
  EXPECT_STREQ(output, "abc");
  // The terminator takes output[3], the last place of size 4; the place after it must keep its
  // marker.
  EXPECT_EQ(output[4], 'z');
}

}  // namespace
}  // namespace brenwick
