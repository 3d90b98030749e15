/*
 * Checks the search, prefix, equality, field and header-parameter helpers on short strings. A
 * small wrapper turns the search's pointer into an offset, so expected results read as positions.
 * The field and header tests put "unchanged" in the buffer before each call, which tells an output
 * left alone from one that was emptied. Bytes above 0x7F hold the folding to ASCII letters.
 */
#include "text/text_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace brenwick {
namespace {

// Position of FindNoCase's result in haystack, or -1.
int Find(const char* haystack, const char* needle, int32_t haystackLength = -1,
         int32_t needleLength = -1) {
  const char* found = FindNoCase(haystack, needle, haystackLength, needleLength);
  return found == nullptr ? -1 : static_cast<int>(found - haystack);
}

TEST(FindNoCase, FindsTheLeftmostMatchFoldingAsciiLettersOnly) {
  const char* line = "Content-Type: multipart/Mixed";
  // "Content-Type: " takes 14 bytes and "multipart/" ten more, hence 14 here and 24 below.
  EXPECT_EQ(Find(line, "MULTIPART"), 14);
  EXPECT_EQ(Find(line, "mixeD"), 24);
  EXPECT_EQ(Find(line, "Mixed"), 24);  // the match ends at the last byte
  EXPECT_EQ(Find("abab", "AB"), 0);
  EXPECT_EQ(Find(line, "alternative"), -1);
  // 0xC4 and 0xE4 differ by 0x20, just as 'A' and 'a' do, so a fold that merely cleared that bit
  // would match them.
  EXPECT_EQ(Find("\xC4", "\xE4"), -1);
  EXPECT_EQ(Find("x\xC4", "\xC4"), 1);
  EXPECT_EQ(Find("[", "{"), -1);  // 0x5B is not the folded 0x7B
  // A needle that starts with a byte folding leaves alone: later candidates
  // are tried after a failed one, and the rest still folds.
  EXPECT_EQ(Find("a-b--c", "--"), 3);
  // The candidates at 0 and 2 fail on their second byte; the one at 3 matches, with 'd' folded to
  // 'D'.
  EXPECT_EQ(Find("=2==3d", "=3D"), 3);
}

TEST(FindNoCase, RefusesEmptyNullAndTooShortInput) {
  EXPECT_EQ(Find("abc", ""), -1);
  // Null is refused before a length of -1 is measured, so strlen never gets a null pointer.
  EXPECT_EQ(FindNoCase("abc", nullptr, -1, -1), nullptr);
  EXPECT_EQ(FindNoCase(nullptr, "a", -1, -1), nullptr);
  EXPECT_EQ(Find("ab", "abc"), -1);
  // An explicit haystack length bounds the last start position.
  EXPECT_EQ(Find("xxab", "ab", 3), -1);
  // The last start is the haystack length less the needle length: 3 - 2 = 1 misses the match at 2,
  // while 4 - 2 = 2 reaches it.
  EXPECT_EQ(Find("xxab", "ab", 4), 2);
  // The same bound on the memchr path, which a needle beginning with a non-letter takes.
  EXPECT_EQ(Find("xx--", "--", 3), -1);
  EXPECT_EQ(Find("xx--", "--", 4), 2);
}

TEST(FolderAllBytes, FoldsExactlyTheAsciiLetters) {
  // Both loops start at 1 because 0 would make an empty string: an empty needle is never found,
  // though the two bytes are equal.
  for (int a = 1; a < 256; ++a) {
    for (int b = 1; b < 256; ++b) {
      const char left[2] = {static_cast<char>(a), 0};
      const char right[2] = {static_cast<char>(b), 0};
      // A fold of its own, on ints from 1 to 255, so the expectation does not lean on the FoldCase
      // being tested.
      const auto fold = [](int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; };
      ASSERT_EQ(Find(left, right) == 0, fold(a) == fold(b)) << a << " " << b;
    }
  }
}

TEST(StartsWithNoCase, ComparesOnlyThePrefixFoldingAsciiLetters) {
  EXPECT_TRUE(StartsWithNoCase("content-type: MULTIPART/x", "Content-Type: multipart", 23));
  EXPECT_TRUE(StartsWithNoCase("--b--\n", "--bX", 3));  // only prefixLength bytes count
  EXPECT_TRUE(StartsWithNoCase("", "", 0));
  EXPECT_FALSE(StartsWithNoCase("--", "--b", 3));  // a shorter text stops at its NUL
  // The blank at index 13 of the prefix counts; the text has 't' there.
  EXPECT_FALSE(StartsWithNoCase("Content-type:text/plain", "Content-Type: ", 14));
  EXPECT_FALSE(StartsWithNoCase("\xE4x", "\xC4x", 2));
}

TEST(EqualsNoCase, ComparesWholeViewsFoldingAsciiLettersOnly) {
  using namespace std::string_view_literals;
  const struct {
    // Rows with a NUL inside use the sv suffix, which keeps all three bytes; a plain literal would
    // be measured only up to the NUL.
    std::string_view left;
    std::string_view right;
    bool equal;
  } cases[] = {
      {"multipart/alternative", "MULTIPART/Alternative", true},
      {"hkey_local_machine", "HKEY_LOCAL_MACHINE", true},
      {"", "", true},
      {"text/plain", "text/plai", false},  // a prefix is not the whole
      {"text/plain", "", false},
      {"\xE4", "\xC4", false},  // bytes above 0x7F compare as they are
      {"[", "{", false},
      {"@", "`", false},
      {"a\0b"sv, "A\0B"sv, true},  // a NUL is a byte like any other
      {"a\0b"sv, "a", false},
  };
  for (const auto& c : cases) {
    // Each pair is compared both ways round, so a check that looked at one side's length alone
    // would fail on "text/plain" and "text/plai".
    EXPECT_EQ(EqualsNoCase(c.left, c.right), c.equal) << '"' << c.left << "\" \"" << c.right << '"';
    EXPECT_EQ(EqualsNoCase(c.right, c.left), c.equal) << '"' << c.right << "\" \"" << c.left << '"';
  }
}

struct FieldCase {
  const char* line;
  const char* separator;
  int32_t field;
  // Counts the NUL: "abcde" is refused at 5 and copied at 6.
  int32_t outSize;
  int result;
  const char* out;  // null: the output is left as it was ("unchanged")
};

TEST(GetField, CopiesTheNthField) {
  // With a quote as separator, field 2 of boundary="abc" is the value without its quotes; when the
  // closing quote is missing, it runs to the end of the line, CR and LF included.
  const FieldCase cases[] = {
      {"abc\tdef\tghi\n", "\t", 1, 1024, 1, "abc"},
      {"abc\tdef\tghi\n", "\t", 2, 1024, 1, "def"},
      {"abc\tdef\tghi\n", "\t", 3, 1024, 1, "ghi\n"},
      {"abc\tdef\tghi\n", "\t", 4, 1024, 1, "ghi\n"},
      {"abc\tdef\tghi\n", "\t", 0, 1024, 1, "abc"},
      {"abc", "\t", 2, 1024, 0, nullptr},
      {"abc", "\t", 1, 1024, 1, "abc"},
      {"abcde\tx", "\t", 1, 5, 0, ""},
      {"abcde\tx", "\t", 1, 6, 1, "abcde"},
      {"abcde", "\t", 1, 5, 0, ""},
      {"a\t\tb", "\t", 2, 1024, 1, ""},
      {"boundary=\"abc\"", "\"", 2, 2047, 1, "abc"},
      {"boundary=\"abc\r\n", "\"", 2, 2047, 1, "abc\r\n"},
      {"boundary=abc", "\"", 2, 2047, 0, nullptr},
      {"oneXtwoxthree", "x", 3, 64, 1, "three"},
  };
  for (const FieldCase& c : cases) {
    // Filled anew for each row, and larger than the largest outSize in the table, since GetField
    // knows the buffer only by the size it is given.
    char out[2048] = "unchanged";
    const int result = GetField(c.line, c.separator, c.field, out, c.outSize);
    EXPECT_EQ(result, c.result) << c.line << " field " << c.field;
    EXPECT_STREQ(out, c.out != nullptr ? c.out : "unchanged") << c.line << " field " << c.field;
  }
}

TEST(GetHeaderParameter, ReadsQuotedAndBareValues) {
  // A value cut to fit still returns 1: outSize 4 keeps "abc" of "abcdef". A CR LF right after the
  // name is skipped as white space, leaving an empty value and 1, whereas nothing at all after it
  // gives 0. A quote inside a bare value is kept, as is a trailing blank.
  struct Case {
    const char* text;
    int32_t outSize;
    int result;
    const char* out;
  } cases[] = {
      {"Content-Type: multipart/mixed; BOUNDARY= \"xy z\";x", 256, 1, "xy z"},
      {"boundary=ab cd;x", 256, 1, "ab cd"},
      {"boundary=", 256, 0, nullptr},
      {"boundary=\r\n", 256, 1, ""},
      {"boundary=abcdef", 4, 1, "abc"},
      {"boundary=\"abc", 256, 1, "abc"},
      {"boundary= a\"b\" \n", 256, 1, "a\"b\" "},
      {"no parameter here", 256, 0, nullptr},
  };
  for (const Case& c : cases) {
    char out[256] = "unchanged";
    // The name includes its '=', because the value is read from the byte just after the match.
    EXPECT_EQ(GetHeaderParameter(c.text, "boundary=", out, c.outSize), c.result) << c.text;
    EXPECT_STREQ(out, c.out != nullptr ? c.out : "unchanged") << c.text;
  }
}

}  // namespace
}  // namespace brenwick
