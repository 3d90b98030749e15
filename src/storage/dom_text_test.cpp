/*
 * Checks the conversions between UTF-16 and ANSI at their edges: cut, empty and null texts. The
 * expected bytes assume an ANSI code page in which E9 is U+00E9 and 80 is U+20AC, as in
 * Windows-1252.
 */
#include "storage/dom_text.h"

#include <gtest/gtest.h>

#include <string>

namespace brenwick {
namespace {

TEST(WideToAnsi, AlwaysTerminatesWithinTheOutput) {
  char out[31];
  EXPECT_STREQ(WideToAnsi(u"caf\u00E9", out, sizeof out), "caf\xE9");
  // Exactly 31 characters leave no byte for the NUL, so the last one is given up.
  const std::u16string exact(31, u'a');
  EXPECT_EQ(std::string(WideToAnsi(exact.c_str(), out, sizeof out)), std::string(30, 'a'));
  const std::u16string longer(100, u'b');
  EXPECT_EQ(std::string(WideToAnsi(longer.c_str(), out, sizeof out)), std::string(30, 'b'));
  EXPECT_STREQ(WideToAnsi(u"", out, sizeof out), "");
}

TEST(AnsiToBstr, ConvertsIntoANewString) {
  Bstr text = nullptr;
  ASSERT_EQ(AnsiToBstr(&text, ""), 0u);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(BstrLength(text), 0u);
  FreeBstr(text);

  ASSERT_EQ(AnsiToBstr(&text, "caf\xE9\x80"), 0u);
  EXPECT_EQ(BstrLength(text), 5u);
  EXPECT_EQ(std::u16string(text), u"caf\u00E9\u20AC");
  FreeBstr(text);

  Bstr untouched = nullptr;
  EXPECT_EQ(AnsiToBstr(&untouched, nullptr), StatusUnexpected);
  EXPECT_EQ(untouched, nullptr);
}

}  // namespace
}  // namespace brenwick
