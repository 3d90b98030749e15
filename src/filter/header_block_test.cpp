/*
 * Checks the header block editor by comparing whole messages, byte for byte. Most inputs go
 * through Edited, which joins the new head to the untouched rest of the input just as a caller
 * would, so a wrong body offset shows up as lost or doubled text. One table covers line ends,
 * folding, look-alike names and missing bodies; two further tests cover an empty list of added
 * fields and very long lines.
 */
#include "filter/header_block.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace brenwick {
namespace {

// Two fields to add, with values that no input holds, so that every place
// they land is plain in the expected text.
const std::vector<HeaderField> Added = {{"X-Brenwick-Score", "99.5"}, {"X-Spam-Flag", "YES"}};
// Both constants spell out Added, in its order, once for each line end; a change to Added must be
// made here too.
constexpr char OursLf[] = "X-Brenwick-Score: 99.5\nX-Spam-Flag: YES\n";
constexpr char OursCrlf[] = "X-Brenwick-Score: 99.5\r\nX-Spam-Flag: YES\r\n";

std::string Edited(std::string_view message) {
  const EditedHead edited = EditHeaderBlock(message, Added);
  // An offset equal to the size is valid and means that nothing follows the head. A larger one
  // would make substr throw.
  EXPECT_LE(edited.bodyStart, message.size());
  return edited.head + std::string(message.substr(edited.bodyStart));
}

// The texts are std::string and not C strings because one case holds a NUL byte.
struct Case {
  const char* what;
  std::string input;
  std::string expected;
};

TEST(EditHeaderBlock, RemovesOurFieldsAndAddsOursAtTheEndOfTheBlock) {
  const std::string lf = OursLf;
  const std::string crlf = OursCrlf;
  // The added fields follow the line end of the input's first line, even where the body uses the
  // other kind. The case with a NUL passes explicit lengths, 12 and 7 bytes, because a string
  // built from a bare literal would stop at the NUL. An empty input gets no empty line after the
  // fields, while a block without a body does.
  const Case cases[] = {
      {"LF message", "From: a\nSubject: s\n\nbody\n", "From: a\nSubject: s\n" + lf + "\nbody\n"},
      {"CR LF message", "From: a\r\nSubject: s\r\n\r\nbody\r\n",
       "From: a\r\nSubject: s\r\n" + crlf + "\r\nbody\r\n"},
      {"forged fields, folded, removed with their continuation lines",
       "X-Spam-Status: No,\n\tscore=0.0\n  required=5\nSubject: s\nX-Spam-Flag: NO\n\nb",
       "Subject: s\n" + lf + "\nb"},
      {"forged folded field last in a CR LF block",
       "Subject: s\r\nX-Brenwick-Score: 0\r\n 1\r\n\r\nbody", "Subject: s\r\n" + crlf + "\r\nbody"},
      {"names in any case", "x-spam-flag: no\nX-SPAM-STATUS: No\nx-BrEnWiCk-score: 0\nTo: t\n\nb",
       "To: t\n" + lf + "\nb"},
      {"blanks before the colon", "X-Spam-Flag : NO\nX-Spam-Status\t: No\nTo: t\n\nb",
       "To: t\n" + lf + "\nb"},
      {"names that only begin like ours stay",
       "X-Spam-Flagged: yes\nX-Spam-Level: ***\nX-Spam: 1\nX-Brenwick-Scores: 3\n\nb",
       "X-Spam-Flagged: yes\nX-Spam-Level: ***\nX-Spam: 1\nX-Brenwick-Scores: 3\n" + lf + "\nb"},
      {"a continuation of a kept field that looks like ours stays",
       "Subject: s\n X-Spam-Flag: NO\n\nb", "Subject: s\n X-Spam-Flag: NO\n" + lf + "\nb"},
      {"lines without a colon stay (an mbox From_ line)", "From a@b Mon Jan  1\nTo: t\n\nb",
       "From a@b Mon Jan  1\nTo: t\n" + lf + "\nb"},
      {"a field after a removed one is kept", "X-Spam-Flag: NO\nTo: t\n\nb",
       "To: t\n" + lf + "\nb"},
      {"no body, block ends with its line end", "Subject: s\n", "Subject: s\n" + lf + "\n"},
      {"no body, last line without its end", "Subject: s", "Subject: s\n" + lf + "\n"},
      {"no body, CR LF", "Subject: s\r\nTo: t", "Subject: s\r\nTo: t\r\n" + crlf + "\r\n"},
      {"no body and only forged fields", "X-Spam-Flag: YES\n", lf + "\n"},
      {"empty message", "", lf},
      {"no header, LF", "\nbody\n", lf + "\nbody\n"},
      {"no header, CR LF", "\r\nbody\r\n", crlf + "\r\nbody\r\n"},
      {"a body whose lines look like fields is not touched",
       "Subject: s\n\nX-Spam-Flag: NO\nX-Brenwick-Score: 0\n\nX-Spam-Status: No\n",
       "Subject: s\n" + lf + "\nX-Spam-Flag: NO\nX-Brenwick-Score: 0\n\nX-Spam-Status: No\n"},
      {"a body in CR LF after a block in LF keeps its line ends", "S: x\n\r\nb\r\n",
       "S: x\n" + lf + "\r\nb\r\n"},
      {"a body with NUL and high bytes", std::string("S: x\n\na\0b\xff\r\n", 12),
       "S: x\n" + lf + std::string("\na\0b\xff\r\n", 7)},
      {"a lone CR at the end ends the block", "S: x\n\r", "S: x\n" + lf + "\r"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Edited(c.input), c.expected) << c.what << "\ninput: " << c.input;
  }
}

TEST(EditHeaderBlock, AddsNothingWhenGivenNothingButStillRemovesForgedFields) {
  const EditedHead edited = EditHeaderBlock("X-Spam-Flag: YES\nTo: t\n\nb", {});
  EXPECT_EQ(edited.head, "To: t\n");
  // The offset counts in the original message, removed field included: 17 bytes for the
  // X-Spam-Flag line and 6 for the To line, which puts it on the empty line.
  EXPECT_EQ(edited.bodyStart, 23u);
}

TEST(EditHeaderBlock, ReadsALongHeaderLineOnce) {
  // A 10 MB field before a forged one and the body: a scan that restarted
  // from the top of the line for every byte would never end.
  const std::string longValue(10 << 20, 'a');
  // No time is measured here: a scan of quadratic cost would show only as a test that does not
  // finish.
  const std::string message = "X-Long: " + longValue + "\nX-Spam-Flag: NO\n\nbody";
  EXPECT_EQ(Edited(message), "X-Long: " + longValue + "\n" + OursLf + "\nbody");
  // The only line is removed, so the head is empty before the fields are added and no missing line
  // end is supplied. With no line end to copy, LF is used.
  const std::string noLineEnd = "X-Spam-Status: " + longValue;
  EXPECT_EQ(Edited(noLineEnd), std::string(OursLf) + "\n");
}

}  // namespace
}  // namespace brenwick
