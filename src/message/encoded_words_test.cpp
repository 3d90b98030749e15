#include "message/encoded_words.h"

#include <gtest/gtest.h>

#include <string>

namespace brenwick {
namespace {

struct HeaderCase {
  std::string value;
  std::string decoded;
};

TEST(DecodeHeaderText, DecodesEncodedWordsAndKeepsTheRest) {
  const HeaderCase cases[] = {
      {"", ""},
      {"Plain ASCII subject", "Plain ASCII subject"},
      {"=?utf-8?B?Y2Fmw6k=?=", "caf\xC3\xA9"},
      {"=?UTF-8?b?Y2Fmw6k=?=", "caf\xC3\xA9"},
      {"=?utf-8?q?caf=C3=A9?=", "caf\xC3\xA9"},
      {"=?utf-8?Q?caf=c3=a9?=", "caf\xC3\xA9"},
      {"=?iso-8859-1?q?caf=E9?=", "caf\xC3\xA9"},
      {"=?ISO-8859-1?Q?a_b_=5F?=", "a b _"},
      {"=?iso-8859-1?b?Y2Fm6Q==?=", "caf\xC3\xA9"},
      {"=?koi8-r?b?8NLJ18XU?=", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {"=?utf-8*en?q?hi?=", "hi"},  // RFC 2231 language
      {"=?utf-8?q?"
       "?=",
       ""},  // (split: "??=" is a trigraph)
      {"Re: =?utf-8?q?caf=C3=A9?= today", "Re: caf\xC3\xA9 today"},
      {"Re:=?utf-8?q?caf=C3=A9?=!", "Re:caf\xC3\xA9!"},
      // Linear white space between two words goes; any other text stays.
      {"=?utf-8?q?a?= =?utf-8?q?b?=", "ab"},
      {"=?utf-8?q?a?=\r\n\t =?utf-8?q?b?=", "ab"},
      {"=?utf-8?q?a?==?utf-8?q?b?=", "ab"},
      {"=?utf-8?q?a?= and =?utf-8?q?b?=", "a and b"},
      {"=?utf-8?q?a?= , =?utf-8?q?b?=", "a , b"},
      {"x =?utf-8?q?a?= y", "x a y"},
      {"=?utf-8?q?a_?= =?utf-8?q?_b?=", "a  b"},  // spaces inside words are text
      {"=?iso-8859-1?q?=E9?= =?utf-8?q?=C3=A9?=", "\xC3\xA9\xC3\xA9"},
      // A character split between two words in one charset.
      {"=?shift_jis?b?gg==?= =?SHIFT_JIS?b?oA==?=", "\xE3\x81\x82"},
      // Malformed words stay as they are, and so does the space before them.
      {"=?utf-8?x?abc?=", "=?utf-8?x?abc?="},
      {"=?utf-8?qq?abc?=", "=?utf-8?qq?abc?="},
      {"=?utf-8?b?abc", "=?utf-8?b?abc"},
      {"=?utf-8?q?abc?", "=?utf-8?q?abc?"},
      {"=??q?abc?=", "=??q?abc?="},
      {"=?utf 8?q?abc?=", "=?utf 8?q?abc?="},
      {"=?utf-8?q?a b?=", "=?utf-8?q?a b?="},
      {"=?utf-8?b?Y2Fm*?=", "=?utf-8?b?Y2Fm*?="},
      {"=?utf-8?b?Y2Fm6Q?=", "=?utf-8?b?Y2Fm6Q?="},  // no padding
      {"=?utf-8?q?a?= =?utf-8?x?b?=", "a =?utf-8?x?b?="},
      {"=?", "=?"},
      {"=?=?utf-8?q?a?=", "=?a"},
      {"=?utf-8?q?a=?= =?utf-8?q?3D?=", "a=3D"},  // each word decodes on its own
      {"=?utf-8?q?=ZZ=4?=", "=ZZ=4"},
      // An unknown charset keeps the decoded bytes.
      {"=?x-unknown?q?caf=E9?=", "caf\xE9"},
      {"=?x-unknown?q?a?= =?x-unknown?q?b?=", "ab"},
      // Raw 8-bit bytes outside words stay as they are.
      {"caf\xE9 =?utf-8?q?x?= \xFF", "caf\xE9 x \xFF"},
      {std::string("a\0b =?utf-8?q?=00?=", 19), std::string("a\0b \0", 5)},
  };
  for (const HeaderCase& c : cases) {
    EXPECT_EQ(DecodeHeaderText(c.value), c.decoded) << c.value;
  }
}

TEST(DecodeHeaderText, LeavesWordsBeyondTheLimitAsTheyAre) {
  const std::string frame =
      "=?utf-8?q?"
      "?=";
  const std::string longest =
      "=?utf-8?q?" + std::string(MaxEncodedWordLength - frame.size(), 'a') + "?=";
  ASSERT_EQ(longest.size(), MaxEncodedWordLength);
  EXPECT_EQ(DecodeHeaderText(longest), std::string(MaxEncodedWordLength - frame.size(), 'a'));
  EXPECT_EQ(DecodeHeaderText("x " + longest + " y"),
            "x " + std::string(MaxEncodedWordLength - frame.size(), 'a') + " y");

  const std::string tooLong =
      "=?utf-8?q?" + std::string(MaxEncodedWordLength + 1 - frame.size(), 'a') + "?=";
  EXPECT_EQ(DecodeHeaderText(tooLong), tooLong);
  const std::string longCharset = "=?" + std::string(MaxEncodedWordLength, 'u') + "?q?a?=";
  EXPECT_EQ(DecodeHeaderText(longCharset), longCharset);

  const std::string longBase64 = "=?utf-8?b?" + std::string(1008, 'Q') + "?=";
  ASSERT_LE(longBase64.size(), MaxEncodedWordLength);
  EXPECT_EQ(DecodeHeaderText(longBase64).size(), 1008u / 4 * 3);
}

TEST(DecodeHeaderText, ReadsLongRunsOfWordsAndNearWords) {
  constexpr int Count = 20000;
  std::string words;
  std::string nearWords;
  for (int i = 0; i < Count; ++i) {
    words += "=?utf-8?q?ab?= ";
    nearWords += "=?utf-8?q?ab ";
  }
  std::string joined;
  for (int i = 0; i < Count; ++i) joined += "ab";
  EXPECT_EQ(DecodeHeaderText(words), joined + " ");
  EXPECT_EQ(DecodeHeaderText(nearWords), nearWords);
  EXPECT_EQ(DecodeHeaderText(std::string(2 * Count, '=') + std::string(Count, '?')),
            std::string(2 * Count, '=') + std::string(Count, '?'));
}

}  // namespace
}  // namespace brenwick
