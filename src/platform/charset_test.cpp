// Contract of the charset conversion, against the system's own converter
// (iconv here, the code pages on Windows).
#include "platform/charset.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "test_support/scratch_folder.h"

namespace brenwick {
namespace {

using testing_support::UnderWine;

// Whether text is well-formed UTF-8 (RFC 3629: no overlong form, no
// surrogate, nothing above U+10FFFF).
bool IsUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    uint32_t value = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      value = lead & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return false;
      value = (value << 6) | (byte(i + k) & 0x3F);
    }
    const uint32_t least = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

struct ConversionCase {
  const char* charset;
  std::string bytes;
  std::string utf8;
};

TEST(Charset, ConvertsTheCharsetsMailDeclares) {
  const ConversionCase cases[] = {
      {"utf-8", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"UTF-8", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"utf8", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"utf-8*en", "caf\xC3\xA9", "caf\xC3\xA9"},  // RFC 2231 charset*language
      {"iso-8859-1", "caf\xE9", "caf\xC3\xA9"},
      {"ISO-8859-1", "caf\xE9", "caf\xC3\xA9"},
      {" \"iso-8859-1\" ", "caf\xE9", "caf\xC3\xA9"},
      {"'latin1'", "caf\xE9", "caf\xC3\xA9"},
      {"iso-8859-1*fr", "caf\xE9", "caf\xC3\xA9"},
      // Read as Windows-1252: its quotation marks, not C1 controls.
      {"iso-8859-1", "\x93hi\x94", "\xE2\x80\x9Chi\xE2\x80\x9D"},
      {"windows-1252", "\x80", "\xE2\x82\xAC"},
      {"Windows-1252", "5\x80", "5\xE2\x82\xAC"},
      {"iso-8859-15", "\xA4", "\xE2\x82\xAC"},
      {"iso-8859-2", "\xB1", "\xC4\x85"},  // a with ogonek
      {"windows-1251", "\xCC\xE8\xF0", "\xD0\x9C\xD0\xB8\xD1\x80"},
      {"koi8-r", "\xF0\xD2\xC9\xD7\xC5\xD4",
       "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},  // Privet
      {"gb2312", "\xC4\xE3\xBA\xC3", "\xE4\xBD\xA0\xE5\xA5\xBD"},
      {"gb2312", "\x81\x40", "\xE4\xB8\x82"},  // read as GBK: outside GB2312
      {"gbk", "\xC4\xE3", "\xE4\xBD\xA0"},
      {"big5", "\xA4\xA4", "\xE4\xB8\xAD"},
      {"shift_jis", "\x82\xA0", "\xE3\x81\x82"},
      {"Shift_JIS", "A\x82\xA0", "A\xE3\x81\x82"},
      {"euc-kr", "\xC7\xD1", "\xED\x95\x9C"},
      {"ks_c_5601-1987", "\xC7\xD1", "\xED\x95\x9C"},
      // US-ASCII and UTF-8 take their bytes as they are, whatever they hold.
      {"us-ascii", "caf\xE9", "caf\xE9"},
      {"utf-8", "a\xC3(\xFF\xE2\x82", "a\xC3(\xFF\xE2\x82"},
      {"koi8-r", "", ""},
  };
  for (const ConversionCase& c : cases) {
    std::string out = "kept ";
    EXPECT_TRUE(AppendAsUtf8(c.charset, c.bytes, out)) << c.charset << ": " << c.bytes;
    EXPECT_EQ(out, "kept " + c.utf8) << c.charset << ": " << c.bytes;
    EXPECT_EQ(ToUtf8(c.charset, c.bytes), c.utf8) << c.charset << ": " << c.bytes;
  }
}

TEST(Charset, RefusesLabelsThatNameNoCharset) {
  const std::string longLabel(MaxCharsetLabelLength + 1, 'x');
  for (const std::string charset :
       {"x-no-such-charset", "", " ", "\"\"", "*en", "iso-8859-1//IGNORE", "utf-8/x", "koi8\xE9r",
        "koi8 r", longLabel.c_str()}) {
    std::string out = "kept";
    EXPECT_FALSE(AppendAsUtf8(charset, "caf\xE9", out)) << charset;
    EXPECT_EQ(out, "kept") << charset;
    EXPECT_EQ(ToUtf8(charset, "caf\xE9"), "caf\xE9") << charset;
  }
}

struct DamagedCase {
  const char* charset;
  std::string bytes;
  std::string first;  // the UTF-8 of the valid character it starts with
  std::string last;   // and of the one it ends with, if any
};

TEST(Charset, ReplacesInvalidSequencesAndConvertsTheRest) {
  const std::string a = "\xE3\x81\x82";  // hiragana a
  const std::string ni = "\xE4\xBD\xA0";
  const std::string zhong = "\xE4\xB8\xAD";
  const std::string han = "\xED\x95\x9C";
  const DamagedCase cases[] = {
      {"shift_jis", "\x82\xA0\x82\x20\x82\xA0", a, a},  // a lead byte, a bad trail byte
      {"shift_jis", "\x82\xA0\xFF\x82\xA0", a, a},
      {"shift_jis", "\x82\xA0\x82", a, ""},  // cut off by the end
      {"gbk", "\xC4\xE3\xFF\xC4\xE3", ni, ni},
      {"big5", "\xA4\xA4\x80\xA4\xA4", zhong, zhong},
      {"euc-kr", "\xC7\xD1\xC7", han, ""},
  };
  for (const DamagedCase& c : cases) {
    std::string out;
    EXPECT_TRUE(AppendAsUtf8(c.charset, c.bytes, out)) << c.charset;
    EXPECT_TRUE(IsUtf8(out)) << c.charset << ": " << out;
    // Something stands for the bad bytes, between the good characters.
    EXPECT_GT(out.size(), c.first.size() + c.last.size()) << c.charset << ": " << out;
    EXPECT_EQ(out.substr(0, c.first.size()), c.first) << c.charset << ": " << out;
    EXPECT_EQ(out.substr(out.size() - c.last.size()), c.last) << c.charset << ": " << out;
  }
}

TEST(Charset, GivesBoundedUtf8ForAnyBytes) {
  std::mt19937 random(2047);
  std::string noise;
  for (int i = 0; i < 4096; ++i) noise += static_cast<char>(random() & 0xFF);
  for (const char* charset : {"windows-1252", "windows-1251", "koi8-r", "iso-8859-7", "gbk", "big5",
                              "shift_jis", "euc-kr", "iso-2022-jp"}) {
    if (UnderWine() && std::string_view(charset) == "iso-2022-jp") continue;  // see below
    std::string out;
    if (!AppendAsUtf8(charset, "a", out)) {
      ADD_FAILURE() << charset << " is not converted";
      continue;
    }
    for (int byte = 0; byte < 256; ++byte) {
      const std::string one(1, static_cast<char>(byte));
      out.clear();
      EXPECT_TRUE(AppendAsUtf8(charset, one, out)) << charset << " " << byte;
      EXPECT_TRUE(IsUtf8(out)) << charset << " " << byte;
      EXPECT_LE(out.size(), MaxUtf8BytesPerInputByte) << charset << " " << byte;
    }
    out.clear();
    EXPECT_TRUE(AppendAsUtf8(charset, noise, out)) << charset;
    EXPECT_TRUE(IsUtf8(out)) << charset;
    EXPECT_LE(out.size(), MaxUtf8BytesPerInputByte * noise.size()) << charset;
  }
}

TEST(Charset, ConvertsAlikeOnceItHasConvertedMuch) {
  // A thread converts the first KiB of a character set with the system's
  // converter, and may convert the rest by a table built from it (the
  // single-byte sets, off Windows): the text must come out the same. Each
  // set on a thread of its own, which starts with no converter open. The
  // sample holds every byte, and ends on a letter that Windows-1258 holds
  // back to compose with what would follow.
  std::mt19937 random(4093);
  std::string sample;
  for (int byte = 0; byte < 256; ++byte) sample += static_cast<char>(byte);
  for (int i = 0; i < 512; ++i) sample += static_cast<char>(random() & 0xFF);
  sample += "a";
  std::string plenty;
  while (plenty.size() < (size_t{64} << 10)) plenty += sample;
  for (const char* charset : {"windows-1252", "iso-8859-2", "iso-8859-7", "koi8-r", "windows-1251",
                              "windows-1258", "gbk", "big5", "shift_jis", "euc-kr", "utf-7"}) {
    std::thread([&]() {
      std::string first;
      if (!AppendAsUtf8(charset, sample, first)) {
        if (!UnderWine()) ADD_FAILURE() << charset << " is not converted";
        return;
      }
      std::string converted;
      EXPECT_TRUE(AppendAsUtf8(charset, plenty, converted)) << charset;
      std::string again;
      EXPECT_TRUE(AppendAsUtf8(charset, sample, again)) << charset;
      EXPECT_EQ(again, first) << charset;
    }).join();
  }
}

// Wine has no ISO-2022-JP code page (50220), which Windows has.
TEST(Charset, StartsEachConversionInTheInitialShiftState) {
  if (UnderWine()) GTEST_SKIP() << "Wine converts no ISO-2022-JP";
  const std::string hiragana = "\xE3\x81\x82";
  // The first text ends in JIS X 0208 without returning to ASCII.
  EXPECT_EQ(ToUtf8("iso-2022-jp", "\x1B$B$\"\x1B(B$\""), hiragana + "$\"");
  EXPECT_EQ(ToUtf8("iso-2022-jp", "\x1B$B$\""), hiragana);
  EXPECT_EQ(ToUtf8("iso-2022-jp", "$\""), "$\"");
}

TEST(Charset, ConvertsOnManyThreadsAtOnce) {
  // More charsets than a thread keeps open, so each thread also opens and
  // closes converters while the others convert.
  const ConversionCase cases[] = {
      {"koi8-r", "\xF0\xD2\xC9", "\xD0\x9F\xD1\x80\xD0\xB8"},
      {"gb2312", "\xC4\xE3", "\xE4\xBD\xA0"},
      {"shift_jis", "\x82\xA0", "\xE3\x81\x82"},
      {"windows-1252", "\x80", "\xE2\x82\xAC"},
      {"big5", "\xA4\xA4", "\xE4\xB8\xAD"},
      {"euc-kr", "\xC7\xD1", "\xED\x95\x9C"},
      {"x-no-such-charset", "\xE9", "\xE9"},
  };
  constexpr int ThreadCount = 4;
  constexpr int Rounds = 200;
  std::vector<int> failures(ThreadCount, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < ThreadCount; ++t) {
    threads.emplace_back([&, t]() {
      for (int round = 0; round < Rounds; ++round) {
        for (const ConversionCase& c : cases) {
          if (ToUtf8(c.charset, c.bytes) != c.utf8) ++failures[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < ThreadCount; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace brenwick
