/*
 * Checks the ANSI and UTF-16 conversions in both directions, the sizes they report, and the length
 * a Bstr carries. Tests that rest on particular bytes skip themselves under any code page but
 * 1252; the others use plain ASCII or no text and run everywhere.
 */
#include "platform/code_page.h"

#include <gtest/gtest.h>

namespace brenwick {
namespace {

// The byte-level expectations below are those of code page 1252, the one
// every build here runs with (Windows tests pin it through LC_ALL).
#define SKIP_UNLESS_CODE_PAGE_1252() \
  if (AnsiCodePage() != 1252) GTEST_SKIP() << "ANSI code page " << AnsiCodePage()

TEST(CodePage, EveryByteRoundTrips) {
  SKIP_UNLESS_CODE_PAGE_1252();
  // Zero is left out because it is the terminator; each conversion returns 2, the character plus
  // that terminator.
  for (int value = 1; value < 256; ++value) {
    const char text[2] = {static_cast<char>(value), '\0'};
    char16_t wide[2] = {};
    ASSERT_EQ(AnsiToWideChars(text, -1, wide, 2), 2) << value;
    char back[2] = {};
    ASSERT_EQ(WideToAnsiChars(wide, -1, back, 2), 2) << value;
    EXPECT_EQ(static_cast<unsigned char>(back[0]), value) << value;
  }
}

TEST(CodePage, MapsTheEuroSignAndMarksMissingCharacters) {
  SKIP_UNLESS_CODE_PAGE_1252();
  char16_t wide[2] = {};
  AnsiToWideChars("\x80", -1, wide, 2);
  EXPECT_EQ(wide[0], u'\u20AC');
  char out[4] = {};
  // U+4E2D has no place in code page 1252, so a question mark stands in for it.
  EXPECT_EQ(WideToAnsiChars(u"\u4E2D", -1, out, 4), 2);
  EXPECT_STREQ(out, "?");
}

TEST(CodePage, MeasuresAndRefusesAShortOutput) {
  // A null output of size 0 asks for the size needed: three characters and the terminator make 4.
  EXPECT_EQ(AnsiToWideChars("abc", -1, nullptr, 0), 4);
  EXPECT_EQ(WideToAnsiChars(u"abc", -1, nullptr, 0), 4);
  char out[3] = {};
  EXPECT_EQ(WideToAnsiChars(u"abc", -1, out, 3), 0);
  EXPECT_EQ(std::string(out, 3), "abc");  // the unterminated prefix
}

TEST(CodePage, BstrKeepsItsLength) {
  Bstr text = AllocBstr(3);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(BstrLength(text), 3u);
  EXPECT_EQ(text[3], u'\0');
  FreeBstr(text);
  Bstr empty = AllocBstr(0);
  EXPECT_EQ(BstrLength(empty), 0u);
  FreeBstr(empty);
}

}  // namespace
}  // namespace brenwick
