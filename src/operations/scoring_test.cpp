/*
 * Checks GetTagValue on a result text: the copied value, the position returned, and refusals that
 * leave the buffer as it was.
 */
#include "operations/scoring.h"

#include <gtest/gtest.h>

namespace brenwick {
namespace {

TEST(GetTagValue, CopiesTheTextBetweenTheTags) {
  const char* text = "<RESULT><WC>3</WC><SP>97.058823</SP></RESULT>";
  char out[16] = "untouched";
  const char* next = GetTagValue(text, "<SP>", "</SP>", out, sizeof out);
  EXPECT_STREQ(out, "97.058823");
  EXPECT_STREQ(next, "</RESULT>");
  // With no opening tag the value starts at the text's first character, so it ends just before
  // <WC>.
  EXPECT_NE(GetTagValue(text, "", "<WC>", out, sizeof out), nullptr);
  EXPECT_STREQ(out, "<RESULT>");

  const struct {
    const char* open;
    const char* close;
    size_t size;
  } refused[] = {
      {"<SV>", "</SV>", 16},  // no opening tag
      {"<SP>", "</SV>", 16},  // no closing tag after it
      {"<sp>", "</sp>", 16},  // case-sensitive
      {"<SP>", "</SP>", 9},   // 9 bytes do not fit 8 plus the terminator
  };
  for (const auto& c : refused) {
    // Filled afresh for each case, so a stray write shows up in the case that made it.
    char kept[16] = "untouched";
    EXPECT_EQ(GetTagValue(text, c.open, c.close, kept, c.size), nullptr) << c.open;
    EXPECT_STREQ(kept, "untouched") << c.open;
  }
  EXPECT_EQ(GetTagValue("<RESULT>FAIL</RESULT>", "<SP>", "</SP>", out, sizeof out), nullptr);
}

}  // namespace
}  // namespace brenwick
