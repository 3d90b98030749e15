/*
 * Exercises the message reader from the outside: each test hands over a whole message and compares
 * the complete resulting text, so an extra or lost line end fails as surely as lost body text.
 * Messages built in memory go through ReadText, which runs ReadMessageLines on a fresh record. The
 * file tests go through ReadMessage and a SystemFileSystem, and so also cover opening and failing.
 * AppendMessageText and HtmlTagStripper are driven directly as well, because the limit and the tag
 * state are easier to pin down piece by piece. Most tests are tables whose entries share no state.
 */
#include "message/message_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "message/html_tag_stripper.h"
#include "message/message_text.h"
#include "platform/file_system.h"

namespace brenwick {
namespace {

// The text ReadMessageLines makes of message.
std::string ReadText(const std::string& message, bool stripHtml = true) {
  // ParsedMessage holds the text buffer and 400 tokens inline, tens of kilobytes, so it goes on
  // the heap. make_unique also value-initializes it, which gives every call an empty text.
  auto record = std::make_unique<ParsedMessage>();
  // The view carries the message's length, so a NUL byte inside the message does not end it early.
  LineReader reader{std::string_view(message)};
  ReadMessageLines(reader, *record, stripHtml);
  // The length kept in the record must agree with the terminator in the buffer. Checking it here
  // applies the rule to every message the tables read.
  EXPECT_EQ(record->textLength, static_cast<int32_t>(std::strlen(record->messageText)));
  return std::string(record->messageText, static_cast<size_t>(record->textLength));
}

// A multipart message with the given Content-Type parameters and body.
std::string Multipart(const std::string& type, const std::string& body) {
  // The subject contributes "S\n", which is why expected texts of multipart messages begin with
  // it. The type is inserted as it stands, so the caller decides whether the boundary is quoted.
  return "From: a@example.com\nSubject: S\nContent-Type: " + type + "\n\n" + body;
}

struct ReadCase {
  const char* what;
  std::string message;
  std::string text;
};

// Covers what the header loop picks up and how a body without parts is decoded. In the base64 case
// "SGVsbG8h" gives "Hello!", the incomplete "SGVsbG" gives nothing and "QQ==" gives "A"; the
// encoded lines' own line ends are not part of the output, hence "Hello!A". The NUL case passes an
// explicit length of 10, since the literal would otherwise end at the NUL.
TEST(ReadMessage, HeaderAndSinglePartRules) {
  const ReadCase cases[] = {
      {"subject and plain body", "Subject: Cheap pills\nFrom: x\n\nBuy now\n",
       "Cheap pills\nBuy now\n"},
      {"the last subject wins", "Subject: first\nSubject: second\n\nbody\n", "second\nbody\n"},
      {"header names ignore case", "SUBJECT: Loud\n\nbody\n", "Loud\nbody\n"},
      {"lower case too", "subject: quiet\ncontent-transfer-encoding: BASE64\n\nQQ==\n", "quiet\nA"},
      {"no space after the colon", "Subject:Hello\n\nbody\n", "body\n"},
      {"a last header line without line end is not processed", "Subject: kept\nSubject: lost",
       "kept\n"},
      {"the header ends at the blank line", "Subject: a\n\nSubject: b\n", "a\nSubject: b\n"},
      {"a line opening with CR ends the header too", "Subject: a\n\rx\nbody\n", "a\nbody\n"},
      {"the body's last line without line end is kept", "Subject: a\n\nlast", "a\nlast"},
      {"empty file", "", ""},
      {"base64 body, line by line; a malformed line gives nothing",
       "Content-Transfer-Encoding: base64\n\nSGVsbG8h\nSGVsbG\nQQ==\n", "Hello!A"},
      {"quoted-printable keeps a soft line break",
       "Content-Transfer-Encoding: Quoted-Printable\n\nso=\nft caf=E9\n", "so\nft caf\xE9\n"},
      {"quoted-printable wins over base64 on one line",
       "Content-Transfer-Encoding: quoted-printable; x=base64\n\n=41\n", "A\n"},
      {"the last encoding line counts",
       "Content-Transfer-Encoding: base64\nContent-Transfer-Encoding: 7bit\n\n=41\n", "=41\n"},
      {"single-part HTML keeps its tags", "Content-Type: text/html\n\n<p>Hi</p>\n", "<p>Hi</p>\n"},
      {"a boundary without multipart is ignored",
       "Content-Type: text/plain; boundary=\"b\"\n\n--b\nx\n", "--b\nx\n"},
      {"a boundary before the multipart line is ignored",
       "X-Note: boundary=\"early\"\nContent-Type: multipart/mixed\n\n--early\n\nx\n",
       "--early\n\nx\n"},
      {"multipart without a boundary is single-part", "Content-Type: multipart/mixed\n\nx\n",
       "x\n"},
      {"a Ctrl-Z byte is text",
       "\nab\x1A"
       "cd\n",
       "ab\x1A"
       "cd\n"},
      {"a NUL byte ends its line's text", std::string("\nab\0cd\nef\n", 10), "abef\n"},
  };
  // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the label tells
  // which case failed.
  for (const ReadCase& c : cases) EXPECT_EQ(ReadText(c.message), c.text) << c.what;
}

TEST(ReadMessage, ReadsLongLinesAsSeveralLines) {
  // The first 2047 bytes are one read; the rest of the physical line is read
  // as a line of its own, here a subject line.
  const std::string header = "X-Long: " + std::string(2047 - 8, 'a') + "Subject: split\n";
  // "X-Long: " is 8 characters, so with 2039 letters the first read is filled exactly and the next
  // one starts at "Subject: ". With a larger line buffer the subject would sit in mid-line and the
  // text would be only "body\n".
  EXPECT_EQ(ReadText(header + "\nbody\n"), "split\nbody\n");
}

// Covers delimiter matching, part headers and nesting. With boundary b, "--bb" begins with "--b"
// but is not followed by "--", so it opens a part instead of closing the level. "text/plain ; x"
// is cut at the semicolon and keeps its trailing space, so it is not equal to "text/plain". In the
// last case the outer level is left inside "<b" while the nested level starts with a stripper of
// its own; the outer one then resumes and drops everything up to the next ">".
TEST(ReadMessage, MultipartRules) {
  const ReadCase cases[] = {
      {"the preamble and epilogue give nothing",
       Multipart("multipart/mixed; boundary=b",
                 "preamble\n--b\nContent-Type: text/plain\n\none\n--b--\nepilogue\n"),
       "S\none\n"},
      {"an encoding applies to its part only",
       Multipart("multipart/mixed; boundary=b",
                 "--b\nContent-Type: text/plain\nContent-Transfer-Encoding: base64\n\nQQ==\n"
                 "--b\nContent-Type: text/plain\n\nQQ==\n--b--\n"),
       "S\nAQQ==\n"},
      {"the message's encoding does not reach the parts",
       "Subject: S\nContent-Transfer-Encoding: base64\nContent-Type: multipart/mixed; "
       "boundary=b\n\n--b\nContent-Type: text/plain\n\nplain\n--b--\n",
       "S\nplain\n"},
      {"media types compare whole and ignoring case",
       Multipart("multipart/mixed; boundary=b",
                 "--b\nContent-Type: TEXT/Plain\n\nyes\n--b\nContent-Type: text/plain ; x\n\nno\n"
                 "--b\nContent-Type: text/plainish\n\nno\n--b--\n"),
       "S\nyes\n"},
      {"delimiters are prefixes: a longer boundary counts",
       Multipart("multipart/mixed; boundary=b",
                 "--b\nContent-Type: text/plain\n\none\n--bb\nContent-Type: text/plain\n\ntwo\n"),
       "S\none\ntwo\n"},
      {"a missing close delimiter reads to the end",
       Multipart("multipart/mixed; boundary=b", "--b\nContent-Type: text/plain\n\none\ntwo\n"),
       "S\none\ntwo\n"},
      {"a nested multipart/mixed is skipped like any other part",
       Multipart("multipart/mixed; boundary=b",
                 "--b\nContent-Type: multipart/mixed; boundary=\"c\"\n\n--c\nContent-Type: "
                 "text/plain\n\ninner\n--c--\n--b\nContent-Type: text/plain\n\nouter\n--b--\n"),
       "S\nouter\n"},
      {"no quotes give the nested delimiter \"--\"",
       Multipart("multipart/mixed; boundary=b",
                 "--b\nContent-Type: multipart/alternative; boundary=c\n\n-- pre\n"
                 "Content-Type: text/plain\n\nalt\n----\nafter\n"),
       "S\nalt\n"},
      // Every line begins with the empty delimiter: each ends a part, and the
      // lines of the enclosing level are read as this level's parts.
      {"no boundary line leaves the nested delimiter empty",
       Multipart("multipart/mixed; boundary=b",
                 "--b\nContent-Type: multipart/alternative\n\npre\nContent-Type: text/plain\n\n"
                 "alt\nmore\n--b\nContent-Type: text/plain\n\nouter\n--b--\n"),
       "S\n"},
      {"each level starts inside a tag; the state is the level's own",
       Multipart("multipart/mixed; boundary=b",
                 "--b\nContent-Type: text/html\n\nHello\n<p>World</p>\n<b\n"
                 "--b\nContent-Type: multipart/alternative; boundary=\"c\"\n\n--c\n"
                 "Content-Type: text/html\n\nlost> inner\n--c--\n"
                 "--b\nContent-Type: text/html\n\nstill in tag>out\n--b--\n"),
       "S\nWorld\n inner\nout\n"},
  };
  for (const ReadCase& c : cases) EXPECT_EQ(ReadText(c.message), c.text) << c.what;
}

// n levels of multipart/alternative, the innermost holding a text/plain part.
std::string NestedAlternatives(int levels) {
  std::string body;
  // Each pass opens a part at one level and announces the boundary of the next. For two levels
  // this writes "--b1" with boundary "b2", and the text part then follows under "--b2". The quotes
  // matter, because a nested boundary is taken only from between double quotes.
  for (int level = 1; level < levels; ++level) {
    body += "--b" + std::to_string(level) + "\nContent-Type: multipart/alternative; boundary=\"b" +
            std::to_string(level + 1) + "\"\n\n";
  }
  body += "--b" + std::to_string(levels) + "\nContent-Type: text/plain\n\ndeep\n";
  // Levels close from the innermost outwards.
  for (int level = levels; level >= 1; --level) body += "--b" + std::to_string(level) + "--\n";
  return Multipart("multipart/alternative; boundary=b1", body);
}

TEST(ReadMessage, BoundsTheNestingOfAlternatives) {
  // The message's own level is 1 and a level opens another only while it is below the maximum, so
  // level 63 still opens level 64, which holds the text here.
  EXPECT_EQ(ReadText(NestedAlternatives(MaxMultipartLevels)), "S\ndeep\n");
  // One level more: the deepest alternative is skipped as a non-text part.
  EXPECT_EQ(ReadText(NestedAlternatives(MaxMultipartLevels + 1)), "S\n");
  // The depth of recursion stays at 64 however deep the message goes; the rest is passed over in a
  // loop. Lines such as "--b640" also begin with level 64's delimiter and start new parts there,
  // but those are alternatives too and are skipped the same way.
  EXPECT_EQ(ReadText(NestedAlternatives(100000)), "S\n");
}

TEST(ReadMessage, ReadsBoundariesWhoseDelimitersFit) {
  // The close delimiter, "--" + boundary + "--", must fit in 255 characters.
  for (const size_t length : {251u, 252u, 300u}) {
    // 251 + 4 dashes is 255, the longest that fits; 252 gives 256 and is refused.
    const std::string boundary(length, 'q');
    const std::string message = Multipart(
        "multipart/mixed; boundary=\"" + boundary + "\"",
        "--" + boundary + "\nContent-Type: text/plain\n\nin part\n--" + boundary + "--\n");
    // When the delimiter is refused the message is read as a single part, so the delimiters and
    // part headers come back as body text. The first blank line ends the message header, and the
    // body starts two characters after its position.
    const std::string expected =
        length <= 251 ? "S\nin part\n" : "S\n" + message.substr(message.find("\n\n") + 2);
    EXPECT_EQ(ReadText(message), expected) << length;
  }
  // A nested alternative whose delimiters do not fit is skipped; the level
  // around it goes on.
  const std::string inner(252, 'i');
  // The buffer for quoted boundaries has room for all 252 characters, so it is the delimiter's own
  // limit that refuses this one. The skipped part then ends at the next "--b" line.
  EXPECT_EQ(ReadText(Multipart("multipart/mixed; boundary=b",
                               "--b\nContent-Type: multipart/alternative; boundary=\"" + inner +
                                   "\"\n\n--" + inner +
                                   "\nContent-Type: text/plain\n\nlost\n"
                                   "--b\nContent-Type: text/plain\n\nkept\n--b--\n")),
            "S\nkept\n");
}

TEST(ReadMessage, AppendsPiecesOnlyBelowTheLimit) {
  auto record = std::make_unique<ParsedMessage>();
  // 15,990 leaves room for 9 more characters: 20 would make 16,010 and is refused, while 5 makes
  // 15,995.
  const std::string filler(15990, 'x');
  // The figures below build on this length, so the test stops here if the filler is not taken.
  ASSERT_TRUE(AppendMessageText(*record, filler.c_str()));
  EXPECT_FALSE(AppendMessageText(*record, "twenty characters..."));
  EXPECT_TRUE(AppendMessageText(*record, "five."));
  EXPECT_EQ(record->textLength, 15995);
  EXPECT_FALSE(AppendMessageText(*record, "five."));  // 16,000 is not below the limit
  EXPECT_TRUE(AppendMessageText(*record, "four"));
  EXPECT_EQ(record->textLength, MessageTextLimit - 1);
  // At 15,999 not even one character fits, which is the state in which the reader stops asking for
  // lines.
  EXPECT_TRUE(MessageTextFull(*record));

  // The same through the reader: 15,990 characters of body lines, then a line
  // of 20 characters (skipped) and one of 5 (appended).
  std::string body;
  // Seven lines of 2,000 characters and one of 1,990 make 15,990. Each is short enough to arrive
  // as one read.
  for (int i = 0; i < 7; ++i) body += std::string(1999, 'x') + "\n";
  body += std::string(1989, 'y') + "\n";
  ASSERT_EQ(body.size(), 15990u);
  // The leading line end makes the header empty, so no subject adds to the count. The reader must
  // go on after the skipped line, because the text is not yet full at 15,990.
  const std::string text = ReadText("\n" + body + std::string(19, 'z') + "\nabcd\n");
  EXPECT_EQ(text.size(), 15995u);
  EXPECT_EQ(text.substr(15990), "abcd\n");
}

// A case with fewer than three lines leaves the remaining pointers null, and the loop passes over
// them.
struct StripCase {
  const char* lines[3];
  std::string text;
};

// Many cases begin with "<x>" to get out of the tag a new stripper starts in. In "<x>A<b\n"
// followed by "c>D\n", "A" is kept, the tag opened by "<b" swallows its line end and runs on to
// the ">" of the next line, and "D\n" follows.
TEST(HtmlTagStripper, RemovesTagsAcrossLines) {
  const StripCase cases[] = {
      // A level starts inside a tag.
      {{"Hello\n", "<p>World</p>\n"}, "World\n"},
      {{"<x>A<b\n", "c>D\n"}, "AD\n"},
      {{"<x>\n", ">lost\n"}, "\nlost\n"},  // a leading ">" outside a tag is dropped
      {{"<x>a<b>c<d>\n"}, "ac\n"},
      {{"<x><open\n", "still inside\n", "end>tail\n"}, "tail\n"},
      {{"no close at all\n"}, ""},
  };
  for (const StripCase& c : cases) {
    auto record = std::make_unique<ParsedMessage>();
    // One stripper serves all lines of a case, since the tag state has to carry over between them,
    // and is renewed for the next case.
    HtmlTagStripper stripper;
    for (const char* line : c.lines) {
      if (line != nullptr) stripper.StripLine(line, *record);
    }
    EXPECT_EQ(std::string(record->messageText), c.text) << c.lines[0];
  }
}

// processHtml is kept as the number of the setting; the test itself turns it into the reader's
// flag by comparing it with 1.
struct FixtureCase {
  const char* file;
  int32_t processHtml;
  std::string text;
};

TEST(ReadMessage, ReadsFixtureFiles) {
  // Stripping removes tags but not line ends: in alternative.eml the line "<html><body>" becomes
  // an empty line before "Great offer", and "</body></html>" becomes one after it.
  const FixtureCase cases[] = {
      {"cheap_pills_crlf.eml", 1, "Cheap pills\nBuy now\n"},
      {"mixed_with_image.eml", 1, "Holiday photo\nHere is the photo from the beach.\n"},
      {"alternative.eml", 1, "Weekly offer\nPlain offer\n\nGreat offer\n\n"},
      {"alternative.eml", 0,
       "Weekly offer\nPlain offer\n<html><body>\n<p>Great <b>offer</b></p>\n</body></html>\n"},
      {"alternative.eml", 2,  // stripped only when the setting is exactly 1
       "Weekly offer\nPlain offer\n<html><body>\n<p>Great <b>offer</b></p>\n</body></html>\n"},
      {"nested_alternative.eml", 1, "Minutes\nPlain minutes\n\nRich minutes\n\nSignature line\n"},
      {"continuation_boundary.eml", 1, "Encodings\nEncoded part\nPlain =41 part\n"},
  };
  SystemFileSystem files;
  for (const FixtureCase& c : cases) {
    auto record = std::make_unique<ParsedMessage>();
    // Values other than the defaults, so that a reader resetting either field would be noticed.
    record->tokenCount = 7;
    record->tokenClass = 1;
    std::snprintf(record->path, sizeof record->path, "%s/%s", BRENWICK_MESSAGE_TESTDATA, c.file);
    EXPECT_EQ(ReadMessage(*record, c.processHtml == 1, files), 1) << c.file;
    EXPECT_EQ(std::string(record->messageText), c.text) << c.file << " " << c.processHtml;
    EXPECT_EQ(record->textLength, static_cast<int32_t>(c.text.size())) << c.file;
    EXPECT_EQ(record->tokenCount, 7);  // the token side is not touched
    EXPECT_EQ(record->tokenClass, 1);
  }
}

TEST(ReadMessage, FailsOnAFileThatCannotBeOpened) {
  SystemFileSystem files;
  auto record = std::make_unique<ParsedMessage>();
  // Text left from an earlier read must not survive a failed one, so the record starts out filled.
  std::strcpy(record->messageText, "old text");
  record->textLength = 8;
  std::snprintf(record->path, sizeof record->path, "%s/missing.eml", BRENWICK_MESSAGE_TESTDATA);
  EXPECT_EQ(ReadMessage(*record, true, files), 0);
  EXPECT_STREQ(record->messageText, "");
  EXPECT_EQ(record->textLength, 0);
  // The folder exists, but the result must be 0 all the same, whether opening it or reading from
  // it is what fails.
  std::snprintf(record->path, sizeof record->path, "%s", BRENWICK_MESSAGE_TESTDATA);
  EXPECT_EQ(ReadMessage(*record, true, files), 0);  // a folder
}

#ifdef __linux__
// Reaches the branch a missing file cannot: the file opens and the failure shows only while lines
// are being read, after which the text must be empty.
TEST(ReadMessage, FailsOnAFileThatCannotBeRead) {
  SystemFileSystem files;
  auto record = std::make_unique<ParsedMessage>();
  std::snprintf(record->path, sizeof record->path, "/proc/self/mem");  // reads fail with EIO
  EXPECT_EQ(ReadMessage(*record, true, files), 0);
  EXPECT_EQ(record->textLength, 0);
}
#endif

}  // namespace
}  // namespace brenwick
