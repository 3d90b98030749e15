#include "xml/pugixml/text.h"

#include <gtest/gtest.h>

#include <string>

namespace brenwick {
namespace {

std::string Utf8(const std::string& ansi) {
  std::string storage;
  return std::string(Utf8Of(ansi, storage));
}

TEST(PugixmlDomText, EveryByteRoundTrips) {
  for (int value = 1; value < 256; ++value) {
    const std::string byte(1, static_cast<char>(value));
    EXPECT_EQ(AnsiOf(Utf8(byte)), byte) << value;
  }
}

TEST(PugixmlDomText, MapsCodePage1252ToUtf8) {
  struct Case {
    std::string ansi;
    std::string utf8;
  };
  const Case cases[] = {
      {"plain ascii", "plain ascii"},
      {"\x80", "\xE2\x82\xAC"},                                              // the euro sign
      {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // undefined: C1
      {"\x9F", "\xC5\xB8"},
      {"caf\xE9 \xA0\xFF", "caf\xC3\xA9 \xC2\xA0\xC3\xBF"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8(c.ansi), c.utf8) << c.ansi;
}

TEST(PugixmlDomText, MarksWhatTheCodePageLacks) {
  struct Case {
    std::string utf8;
    std::string ansi;
  };
  const Case cases[] = {
      {"\xE4\xB8\xAD", "?"},        // U+4E2D
      {"\xC4\x80", "?"},            // U+0100: no best fit off Windows
      {"\xF0\x9F\x98\x80", "??"},   // U+1F600: two UTF-16 units
      {"\xC2\x85", "\x85"},         // a C1 control keeps its own byte
      {"\xEF\xBF\xBD", "?"},        // U+FFFD
      {"bad\xFF\xC3(", "bad?\?("},  // not UTF-8: a mark per byte
      {"\xE2\x82", "??"},           // cut short
      {"\xED\xA0\x80", "???"},      // a surrogate is not UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(AnsiOf(c.utf8), c.ansi) << c.utf8;
}

}  // namespace
}  // namespace brenwick
