/*
 * Feeds small hand-written messages through ReadInFull and checks which tokens come out and how
 * often, then tests the pieces below it on their own. The first two tests take the whole path:
 * line reader, MIME walk, transfer and charset decoding, HTML text, word cutting, counting. The
 * later ones call TokenCounts, HostDomain, WordMasksOf, AddWords and AppendCharacterReference
 * directly, so a failure there points at one step. The full readings share their thread's buffers,
 * so a case runs with buffers an earlier one has used.
 */
#include "message/full/full_reading.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "message/full/html_text.h"
#include "message/full/token_counts.h"
#include "message/full/word_masks.h"
#include "message/full/words.h"
#include "text/line_reader.h"

namespace brenwick {
namespace {

// One message with the tokens expected from it. Tokens named in neither list are not checked, so a
// case states only what its rule is about.
struct ReadingCase {
  const char* name;
  std::string message;
  // Tokens the reading must list, with their occurrences.
  std::vector<std::pair<std::string, int32_t>> listed;
  // Tokens it must not list.
  std::vector<std::string> absent;
  // The last member, so a case that leaves it out gets HTML processing; only the case that expects
  // the HTML source sets it to false.
  bool stripHtml = true;
};

// Reads through a LineReader rather than ReadTextInFull, so the buffer growth and the byte limit
// of ReadInFull are exercised too. The counts are returned by value because the record ends with
// the call.
TokenCounts Read(const std::string& message, bool stripHtml) {
  auto work = std::make_unique<FullReading>();
  LineReader reader(message);
  ReadInFull(reader, stripHtml, *work);
  return work->tokens;
}

TEST(FullReading, ReadsWhatTellsMailApart) {
  // One line of 31,899 bytes: 3,000 numbered words of 8 to 11 bytes with their blanks, then
  // "lastword" and the line end. Both words the case looks for stand near the end, so a reading
  // that stopped early would miss them.
  const std::string longBody = [] {
    std::string body;
    for (int i = 0; i < 3000; ++i) body += "filler" + std::to_string(i) + " ";
    return body + "lastword\n";
  }();
  const ReadingCase cases[] = {
      {"words split at punctuation, dots, hyphens, apostrophes, $ ! _ kept",
       "Subject: FREE, FREE!\n\nBuy (now): e-mail; don't \"miss\" $100 v1.5 a_b end.\n",
       {{"FREE", 1},
        {"FREE!", 1},
        {"Buy", 1},
        {"now", 1},
        {"e-mail", 1},
        {"don't", 1},
        {"miss", 1},
        {"$100", 1},
        {"v1.5", 1},
        {"a_b", 1},
        {"end.", 1}},
       {"FREE,", "(now):", "\"miss\""}},
      {"words of 3 to 40 bytes; shorter and longer left out",
       "\nab abc " + std::string(40, 'x') + " " + std::string(41, 'y') + "\n",
       {{"abc", 1}, {std::string(40, 'x'), 1}},
       {"ab", std::string(41, 'y'), std::string(40, 'y')}},
      {"the whole text, not its first 4,097 characters",
       "\n" + longBody,
       {{"filler2999", 1}, {"lastword", 1}},
       {}},
      {"header fields: names and values; encoded words decoded",
       "From: =?utf-8?B?Q2Fmw6k=?= <sales@shop.example>\n"
       "Subject: =?iso-8859-1?Q?Gr=FC=DFe?= again\n"
       "X-Mailer: Mailer Pro 5\n\nbody\n",
       {{"From", 1},
        {"Caf\xC3\xA9", 1},
        {"sales", 1},
        {"shop.example", 1},
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         1},
        {"again", 1},
        {"X-Mailer", 1},
        {"Mailer", 1},
        {"Pro", 1}},
       {"=?utf-8?B?Q2Fmw6k=?="}},
      {"folded fields are read whole",
       "Subject: first\n  second\n\nbody\n",
       {{"first", 1}, {"second", 1}},
       {}},
      {"the recipients' words are tagged with their field's name",
       "From: sales@shop.example\nTo: list@lists.example\nCc: Friend <friend@home.example>\n"
       "\nwrite to list@lists.example\n",
       {{"To:list", 1},
        {"To:lists.example", 1},
        {"Cc:Friend", 1},
        {"Cc:home.example", 1},
        {"lists.example", 1},
        {"sales", 1},
        {"shop.example", 1}},
       {"friend", "home.example", "From:sales"}},
      {"the receiving system's fields and verdicts are left out",
       "Received: from mx.mine.example by inbox.mine.example\n"
       "Received: from relay.sender.example by mx.mine.example\n"
       "Delivered-To: me@mine.example\nReturn-Path: <bounce@list.example>\n"
       "X-Original-To: alias@mine.example\nX-Brenwick-Score: 99.0\n"
       "X-Spam-Status: Yes, score=99 required=90\nX-Spam-Flag: YES\nStatus: RO\n"
       "\nbody text\n",
       {{"relay.sender.example", 1}, {"mx.mine.example", 1}, {"body", 1}},
       {"inbox.mine.example", "Delivered-To", "bounce", "alias", "X-Brenwick-Score",
        "X-Spam-Status", "Yes", "X-Spam-Flag", "YES", "Status"}},
      {"Message-ID gives its domain alone",
       "Message-ID: <a1b2c3d4e5@mailer.example>\n\nbody\n",
       {{"mid:mailer.example", 1}},
       {"a1b2c3d4e5", "mailer.example", "Message-ID"}},
      {"URLs give their domain",
       "\nsee http://www.shop.example/offer?id=1 and https://a.b.bbc.co.uk/x\n",
       {{"www.shop.example", 1},
        {"url:shop.example", 1},
        {"url:bbc.co.uk", 1},
        {"offer", 1},
        {"http", 1}},
       {}},
      {"multipart at any depth; text parts decoded from their charset; other parts give their type",
       "Content-Type: multipart/mixed; boundary=\"outer\"\n\npreamble words\n--outer\n"
       "Content-Type: multipart/related; boundary=inner\n\n--inner\n"
       "Content-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: quoted-printable\n"
       "\ncaf=E9 soft=\nbreak\n--inner--\n--outer\n"
       "Content-Type: image/gif; name=\"pic.gif\"\nContent-Transfer-Encoding: base64\n\n"
       "R0lGODlhAQABAIAAAP\n--outer--\nepilogue words\n",
       {{"caf\xC3\xA9", 1}, {"softbreak", 1}, {"image", 1}, {"gif", 1}, {"pic.gif", 1}},
       {"preamble", "epilogue", "R0lGODlhAQABAIAAAP", "soft"}},
      {"quoted-printable: bytes, soft breaks after blanks, any other \"=\" kept",
       "Content-Transfer-Encoding: quoted-printable\n\n"
       "abc=41def soft= \t\nbreak ghi==4Ajkl lone=zz tail=\n",
       {{"abcAdef", 1}, {"softbreak", 1}, {"ghi", 1}, {"Jjkl", 1}, {"lone", 1}, {"tail", 1}},
       {"abc", "soft", "break", "4Ajkl"}},
      {"base64 text part",
       "Content-Type: text/plain\nContent-Transfer-Encoding: base64\n\naGVsbG8gd29ybGQ=\n",
       {{"hello", 1}, {"world", 1}},
       {"aGVsbG8gd29ybGQ"}},
      {"HTML: text, links and references; comments, style and script left out",
       "Content-Type: text/html\n\n<html><style>p {color: red}</style><p>Hello<br>World</p>"
       "Vi<!-- x -->agra <a href=\"http://spam.example/buy\">caf&eacute; &amp; t&#233;&#xE9;</a>"
       "<script>var hidden = 1;</script></html>\n",
       {{"Hello", 1},
        {"World", 1},
        {"Viagra", 1},
        {"url:spam.example", 1},
        {"buy", 1},
        {"t\xC3\xA9\xC3\xA9", 1}},
       {"color", "red", "hidden", "href", "HelloWorld"}},
      {"HTML not processed: the source is read",
       "Content-Type: text/html\n\n<b>bold</b>\n",
       {{"bold", 1}},
       {},
       false},
      {"an attached message's header is read as a message's",
       "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: message/rfc822\n\n"
       "Subject: inner subject\nX-Spam-Flag: YES\n\ninner body\n--b--\n",
       {{"inner", 2}, {"subject", 1}, {"body", 1}},
       {"YES"}},
      {"a mailbox's From line before the header, a damaged line inside it",
       "From sender@example.com Mon Nov 25 17:31:16 2002\nSubject: kept\nnot a field\n"
       "Content-Type: text/html\nContent-Transfer-Encoding: quoted-printable\n\n<b>a=3Db</b>\n",
       {{"kept", 1}, {"a=b", 0}},
       {"sender", "field", "3Db"}},
      {"no header: all body",
       "just text, no field\n\nmore\n",
       {{"just", 1}, {"text", 1}, {"more", 1}},
       {}},
      {"no empty line: all header", "Subject: only header\n", {{"only", 1}, {"header", 1}}, {}},
      {"CR LF line ends read as LF ends",
       "Subject: crlf\r\n\r\nbody line\r\n",
       {{"crlf", 1}, {"body", 1}, {"line", 1}},
       {"body\r"}},
  };
  for (const ReadingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own record, so its counts are those of its message alone.
    const TokenCounts tokens = Read(c.message, c.stripHtml);
    // Counts must match exactly: a word read twice fails as much as one missed. "X-Mailer: Mailer
    // Pro 5" must give "X-Mailer" once from the name and "Mailer" once from the value. An expected
    // count of 0 works like an entry in absent, as "a=b" does.
    for (const auto& [text, occurrences] : c.listed) {
      EXPECT_EQ(tokens.OccurrencesOf(text), occurrences) << text;
    }
    for (const std::string& text : c.absent) EXPECT_EQ(tokens.OccurrencesOf(text), 0) << text;
  }
}

TEST(FullReading, BoundsHoldForAnyInput) {
  // Nesting deeper than the levels read, a boundary that never comes, a
  // message over the byte limit: each is read without fault, as far as it goes.
  std::string nested;
  // Each part is itself a multipart holding the next, and none is closed. Walker::Entity returns
  // at a multipart on level MaxMultipartLevels without splitting it, which bounds the recursion;
  // "deepest" lies 200 multiparts down and must not be reached.
  for (int level = 0; level < 200; ++level) {
    nested += "Content-Type: multipart/mixed; boundary=b" + std::to_string(level) + "\n\n--b" +
              std::to_string(level) + "\n";
  }
  nested += "\ndeepest\n";
  EXPECT_EQ(Read(nested, true).OccurrencesOf("deepest"), 0);

  // A body without a delimiter line has no parts, so it must add no distinct token to those of the
  // same header with an empty body.
  EXPECT_EQ(Read("Content-Type: multipart/mixed; boundary=zz\n\nno parts at all\n", true).Count(),
            Read("Content-Type: multipart/mixed; boundary=zz\n\n", true).Count());

  // The leading empty line ends the header at once, so all that follows is body text.
  std::string huge = "\n";
  while (huge.size() < FullReadingByteLimit + 100) huge += "word ";
  // At 5 bytes a word the loop stops at 4,194,406 bytes, so "beyond" starts 102 bytes past the
  // limit of 4,194,304. ReadInFull checks the limit only before each read and may hold more than
  // that; the cut in ReadTextInFull is what keeps such bytes out.
  huge += "beyond\n";
  const TokenCounts tokens = Read(huge, true);
  // About 838,860 whole words fit under the limit; the bound is far lower and only shows that the
  // text up to the limit was read.
  EXPECT_GT(tokens.OccurrencesOf("word"), 100000);
  EXPECT_EQ(tokens.OccurrencesOf("beyond"), 0);
}

TEST(TokenCounts, CountsDistinctTokensUpToItsCapacity) {
  TokenCounts tokens;
  // The last ten distinct tokens find the table full and are refused, so Count() stays at the
  // capacity.
  for (int32_t i = 0; i < FullTokenCapacity + 10; ++i) tokens.Add("t" + std::to_string(i));
  EXPECT_EQ(tokens.Count(), FullTokenCapacity);
  EXPECT_TRUE(tokens.Add("t0"));  // a listed token still counts
  EXPECT_EQ(tokens.OccurrencesOf("t0"), 2);
  EXPECT_FALSE(tokens.Add("new one"));
  tokens.Clear();
  EXPECT_EQ(tokens.Count(), 0);
  EXPECT_EQ(tokens.OccurrencesOf("t0"), 0);
  // One byte over the longest token: refused, not cut short.
  EXPECT_FALSE(tokens.Add(std::string(FullTokenMaxBytes + 1, 'x')));
  // The prefix counts towards the length: 4 bytes of "pre:" and FullTokenMaxBytes - 4 of text make
  // exactly the longest token allowed.
  EXPECT_TRUE(tokens.Add("pre:", std::string(FullTokenMaxBytes - 4, 'x')));
  // Only the accepted token counts; the refused one before it leaves no trace.
  EXPECT_EQ(tokens.Occurrences(), 1);
}

// The domain is normally the last two labels, but three under a suffix such as co.uk.
// "mail.gmx.de" guards the other side: a short label before a country code is not by itself such a
// suffix. A numeric address stays whole, and a final dot is dropped.
TEST(FullWords, HostDomains) {
  const std::pair<const char*, const char*> cases[] = {
      {"www.example.com", "example.com"}, {"example.com", "example.com"},
      {"a.b.bbc.co.uk", "bbc.co.uk"},     {"mail.yahoo.co.jp", "yahoo.co.jp"},
      {"localhost", "localhost"},         {"host.example.com.", "example.com"},
      {"mail.gmx.de", "gmx.de"},          {"10.0.0.1", "10.0.0.1"},
  };
  for (const auto& [host, domain] : cases) EXPECT_EQ(HostDomain(host), domain) << host;
}

// Tries every byte value at every position of a block, so the block scan and the one-byte rule
// IsWordSeparator cannot drift apart unnoticed. The filler 'a' is neither separator nor lead, so a
// mask is either the one expected bit or 0.
TEST(FullWords, MasksMarkWhatTheRulesSeparate) {
  for (int byte = 0; byte < 256; ++byte) {
    for (size_t at = 0; at < WordMaskBytes; ++at) {
      std::string block(WordMaskBytes, 'a');
      block[at] = static_cast<char>(byte);
      const WordMasks masks = WordMasksOf(block.data());
      // Bit n of a mask stands for byte n of the block, the lowest bit for the first byte.
      const uint64_t bit = uint64_t{1} << at;
      EXPECT_EQ(masks.separators, IsWordSeparator(static_cast<char>(byte)) ? bit : 0)
          << "byte " << byte << " at " << at;
      // The comparison uses the int, where bytes from 0x80 up stay positive; a signed char would
      // make them negative.
      EXPECT_EQ(masks.leads, byte >= LongCharacterLead ? bit : 0)
          << "byte " << byte << " at " << at;
    }
  }
}

TEST(FullWords, WordsRunAcrossTheBlocks) {
  // "abc" and a CJK pair, its first lead byte in one block of the scan and
  // the word's end in the next; texts that end in a word, on a block's end
  // or not, and that end in separators.
  const std::string word = "abc\xE4\xB8\xAD\xE6\x96\x87";
  // Slides the 9-byte word over two block lengths and a little more, so that a block's end falls
  // at each place within it.
  for (size_t before = 0; before <= 2 * WordMaskBytes + 2; ++before) {
    for (const std::string& after :
         {std::string(), std::string(" "), "(" + std::string(WordMaskBytes, ' ')}) {
      const std::string text = std::string(before, ' ') + word + after;
      TokenCounts tokens;
      AddWords(text, {}, tokens);
      SCOPED_TRACE("offset " + std::to_string(before) + ", " + std::to_string(after.size()) +
                   " bytes after");
      // "abc" and the CJK pair are two words although no separator stands between them: the change
      // of script ends the first.
      EXPECT_EQ(tokens.Occurrences(), 2);
      EXPECT_EQ(tokens.OccurrencesOf("abc"), 1);
      EXPECT_EQ(tokens.OccurrencesOf("\xE4\xB8\xAD\xE6\x96\x87"), 1);
    }
    // The host grows by 0 to 6 letters as the offset moves, so the URL's parts meet the block ends
    // in varied ways. With before = 9 the host is "wwx.example.com"; the domain is the same each
    // time.
    const std::string text =
        std::string(before, '(') + "http://" + std::string(before % 7, 'w') + "x.example.com/";
    TokenCounts tokens;
    AddWords(text, {}, tokens);
    EXPECT_EQ(tokens.OccurrencesOf("url:example.com"), 1) << text;
  }
}

// A reference that names no character appends nothing. 1114112 is 0x110000, one past the last
// Unicode code point.
TEST(HtmlText, CharacterReferences) {
  const std::pair<const char*, const char*> cases[] = {
      {"&amp;", "&"},     {"&#65;", "A"},  {"&#x20AC;", "\xE2\x82\xAC"},
      {"&#1114112;", ""}, {"&bogus;", ""}, {"&#;", ""},
      {"&#x;", ""},       {"&nbsp;", " "},
  };
  for (const auto& [reference, character] : cases) {
    std::string out;
    const size_t used = AppendCharacterReference(reference, out);
    EXPECT_EQ(out, character) << reference;
    // The result is the number of bytes used, the whole reference with its ";", or 0 when nothing
    // was appended, which tells the caller that no reference was read.
    EXPECT_EQ(used, out.empty() ? 0 : std::string(reference).size()) << reference;
  }
}

}  // namespace
}  // namespace brenwick
