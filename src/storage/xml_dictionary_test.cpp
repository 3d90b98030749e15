/*
 * Checks that a token dictionary survives being saved as XML and loaded again, comparing files
 * byte for byte, console text exactly, and the entries left in the table. A test fills the
 * dictionary or writes a file by hand, points the dictionary's path at it, then saves or loads
 * through the XML document service. Dictionary, path and captured console text are shared by a
 * test's steps, so text from an earlier step must be taken before the next output is compared.
 * Loads start from an emptied dictionary, so what is found afterwards came from the file.
 */
#include "storage/xml_dictionary.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/token_dictionary.h"
#include "message/message_reading.h"
#include "message/parsed_message.h"
#include "message/token_hash.h"
#include "platform/event_log.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "settings/filter_settings.h"
#include "storage/com_error_report.h"
#include "storage/xml_document_service.h"
#include "storage/xml_parser_version.h"
#include "test_support/dictionary_fixture.h"
#include "test_support/memory_dictionary_store.h"
#include "test_support/scratch_folder.h"
#include "xml/xml_dom.h"

namespace brenwick {
namespace {

// The folder of the sample files, set by the build as a macro. Uses append a name that starts with
// a slash.
const std::string Fixtures = BRENWICK_XML_FIXTURES;

// Failure codes such as 0x80070003 are negative as int32_t; the cast to unsigned makes %x print
// them as plain digits, "80070003", without a sign. Eight digits and the NUL fit the buffer.
std::string Hex(int32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(code));
  return text;
}

std::string ReadFile(const std::string& path) { return testing_support::ReadBytes(path); }

void WriteFile(const std::string& path, const std::string& bytes) {
  testing_support::WriteBytes(path, bytes);
}

// Gives each test its own dictionary, scratch folder and document service, with console output
// caught in a string so that it can be compared whole.
class XmlDictionaryTest : public ::testing::Test {
 protected:
  TokenDictionary& dictionary() { return *dictionary_; }
  std::string File(const std::string& name) const { return folder_.Path(name); }

  // The strict comparison leaves room for the NUL that strcpy writes. A failed ASSERT leaves only
  // this helper: the calling test goes on with the old path.
  void UsePath(const std::string& path) {
    ASSERT_LT(path.size(), sizeof dictionary().path);
    std::strcpy(dictionary().path, path.c_str());
  }
  // Enters the token by the same AddLoadedEntry call a load makes, so text is taken as bytes with
  // its length, and anything printed lands in console_.
  void Add(const std::string& text, int32_t ham, int32_t spam) {
    AddLoadedEntry(dictionary(), text.c_str(), static_cast<int32_t>(text.size()), ham, spam,
                   console_);
  }
  // Empties the dictionary and loads it from path, as the storage selection does.
  int Load(const std::string& path) {
    // The old entries are released before InitDictionary starts the table afresh, and the path is
    // set after it. The load itself uses the default, which leaves rare entries out.
    ReleaseDictionaryQuietly();
    InitDictionary(dictionary());
    UsePath(path);
    return LoadXmlDictionary(dictionary(), service_, console_);
  }
  void ReleaseDictionaryQuietly() {
    // Whatever the release prints goes to this sink, so that it cannot mix with the load output
    // the tests compare.
    NullSink quiet;
    testing_support::MemoryDictionaryStore store;
    const FilterSettings settings;
    ReleaseDictionary(dictionary(), {store, settings, quiet});
  }
  // The entry of text, or null.
  const TokenEntry* Find(const std::string& text) {
    MessageToken token;
    // Only for tokens that fit MaxTokenLength: strncpy cuts a longer one and adds no NUL, while
    // textLength keeps the uncut size. The full reading's long tokens are looked up with FindEntry
    // instead.
    std::strncpy(token.text, text.c_str(), MaxTokenLength);
    token.textLength = static_cast<int32_t>(text.size());
    // Both ways must succeed: the lookup shows that the token can be reached as a message's token
    // would be, and the walk over the slots then fetches the entry whose counts the test compares.
    if (LookupToken(dictionary(), token) == 0) return nullptr;
    for (int32_t slot = 0; slot < dictionary().slotsUsed; ++slot) {
      const TokenEntry& entry = dictionary().entries[static_cast<size_t>(slot)];
      if (entry.text != nullptr && text == entry.text) return &entry;
    }
    return nullptr;
  }

  StringSink console_;
  CapturedEventLog events_;
  SystemFileSystem files_;
  // Initialised from events_ and files_, so it has to stay declared after them: members are
  // constructed in declaration order.
  XmlDocumentService service_{3, events_, files_};

 private:
  testing_support::ScratchFolder folder_;
  std::unique_ptr<TokenDictionary> dictionary_ = testing_support::NewDictionary();
};

// The whole output of a successful load. The two numbers differ when an entry is handed on but
// takes no slot, as a duplicate does: it still gets its dot. Without dots the line break remains.
std::string LoadOutput(size_t dots, int32_t slotsUsed) {
  return "Loading Dictionary..\n" + std::string(dots, '.') + "\nLoading Dictionary Completed. (" +
         std::to_string(slotsUsed) + ")\n";
}

TEST_F(XmlDictionaryTest, SavesTheBytesMsxmlWrites) {
  dictionary().hamMessages = 2;
  dictionary().spamMessages = 3;
  Add("first", 10, 30);
  Add("ab", 50, 50);  // too short to save
  Add("purged", 7, 7);
  Add("caf\xE9", 20, 40);
  // Index 2 is "purged", the third token added. Its text stays in the slot, so the cleared inUse
  // alone must keep it out of the file. "ab" has counts summing to 100, so only its length can
  // drop it.
  dictionary().entries[2].inUse = 0;
  UsePath(File("d.xml"));
  EXPECT_EQ(SaveXmlDictionary(dictionary(), service_, console_), 1);
  EXPECT_EQ(console_.Take(), "");
  EXPECT_EQ(ReadFile(File("d.xml")), ReadFile(Fixtures + "/msxml-written.xml"));

  // Loads the sample file and not the one just saved, so that reading is checked on its own. Two
  // of the four tokens were written, hence two dots and two slots.
  ASSERT_EQ(Load(Fixtures + "/msxml-written.xml"), 1);
  EXPECT_EQ(console_.Take(), LoadOutput(2, 2));
  EXPECT_EQ(dictionary().hamMessages, 2);
  EXPECT_EQ(dictionary().spamMessages, 3);
  ASSERT_NE(Find("caf\xE9"), nullptr);
  EXPECT_EQ(Find("caf\xE9")->spamCount, 40);
}

TEST_F(XmlDictionaryTest, AnEmptyDictionarySavesItsCountsAndLoadsEmpty) {
  UsePath(File("empty.xml"));
  EXPECT_EQ(SaveXmlDictionary(dictionary(), service_, console_), 1);
  EXPECT_EQ(ReadFile(File("empty.xml")), ReadFile(Fixtures + "/empty-dictionary.xml"));
  // Drops the text of the save, so that the next comparison sees the load alone.
  console_.Take();
  EXPECT_EQ(Load(File("empty.xml")), 1);
  EXPECT_EQ(console_.Take(), LoadOutput(0, 0));
  EXPECT_EQ(dictionary().slotsUsed, 0);
}

// Every token of 3 to 30 bytes that a tokenizer can make (no white space or
// control byte at either end) comes back with its counts.
TEST_F(XmlDictionaryTest, RoundTripKeepsEveryTokenOf3To30Bytes) {
  std::vector<std::string> tokens;
  // A fixed sequence, wrapping as unsigned arithmetic does, so each run makes the same tokens. The
  // first, of 3 bytes, goes 0, 13, 104: 0x21, then 0x0E, which becomes an underscore, then 0x89.
  unsigned next = 0;
  for (size_t length = 3; length <= 30; ++length) {
    for (int variant = 0; variant < 40; ++variant) {
      std::string token;
      for (size_t i = 0; i < length; ++i) {
        // Inner bytes run through 0x01-0xFF; the ends through 0x21-0xFF.
        const bool end = i == 0 || i + 1 == length;
        // The remainder by 0xDF is 0 to 0xDE, so an end byte is at most 0x21 + 0xDE = 0xFF. White
        // space is kept off the ends because a load trims it there.
        token += static_cast<char>(end ? 0x21 + next % 0xDF : 1 + next % 0xFF);
        next = next * 7 + 13;
      }
      // Control bytes but TAB, LF, CR cannot be held by XML; MSXML leaves them out.
      for (char& c : token) {
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') c = '_';
      }
      tokens.push_back(token);
    }
  }
  // Characters that are markup in XML, and the sequence that may not stand unescaped in element
  // text.
  tokens.push_back("&<>\"'");
  tokens.push_back("]]>");
  dictionary().hamMessages = 123;
  dictionary().spamMessages = 456;
  // Each token gets its own ham count, so a mix-up between entries shows. Starting at 3 with a
  // spam count of 1, the smallest sum is 4, above the load's minimum of 3.
  int32_t count = 3;
  for (const std::string& token : tokens) Add(token, count++, 1);
  const int32_t saved = dictionary().slotsUsed;
  UsePath(File("round.xml"));
  ASSERT_EQ(SaveXmlDictionary(dictionary(), service_, console_), 1);
  console_.Take();

  ASSERT_EQ(Load(File("round.xml")), 1);
  // As many dots as slots: no entry may be filtered out or merged with another on the way back.
  EXPECT_EQ(console_.Take(), LoadOutput(static_cast<size_t>(saved), saved));
  EXPECT_EQ(dictionary().hamMessages, 123);
  EXPECT_EQ(dictionary().spamMessages, 456);
  // Restarts at the value used for adding and counts up in the same order, so each token meets the
  // count it was given.
  count = 3;
  for (const std::string& token : tokens) {
    const TokenEntry* entry = Find(token);
    ASSERT_NE(entry, nullptr) << token;
    EXPECT_EQ(entry->hamCount, count++) << token;
    EXPECT_EQ(entry->spamCount, 1) << token;
  }
}

// Each reading comes back from the file it is saved to; the full one is
// marked by one more header attribute, after the counts, and the specified
// one's file is the bytes it has always been.
TEST_F(XmlDictionaryTest, TheReadingSurvivesASaveAndALoad) {
  struct Case {
    MessageReading reading;
    std::string bytes;
  };
  const Case cases[] = {
      {MessageReading::Specified,
       "<ELEMENTS><ENTRIES W=\"2\" B=\"3\"><E W=\"10\" B=\"30\">first</E>"
       "<E W=\"20\" B=\"40\">second</E></ENTRIES></ELEMENTS>\n"},
      {MessageReading::Full,
       "<ELEMENTS><ENTRIES W=\"2\" B=\"3\" R=\"mode-3\"><E W=\"10\" B=\"30\">first</E>"
       "<E W=\"20\" B=\"40\">second</E></ENTRIES></ELEMENTS>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    ReleaseDictionaryQuietly();
    InitDictionary(dictionary());
    dictionary().reading = c.reading;
    dictionary().hamMessages = 2;
    dictionary().spamMessages = 3;
    Add("first", 10, 30);
    Add("second", 20, 40);
    UsePath(File("reading.xml"));
    ASSERT_EQ(SaveXmlDictionary(dictionary(), service_, console_), 1);
    EXPECT_EQ(ReadFile(File("reading.xml")), c.bytes);
    console_.Take();

    ASSERT_EQ(Load(File("reading.xml")), 1);
    EXPECT_EQ(console_.Take(), LoadOutput(2, 2));
    EXPECT_EQ(dictionary().reading, c.reading);
    EXPECT_EQ(dictionary().hamMessages, 2);
    EXPECT_EQ(dictionary().spamMessages, 3);
    ASSERT_NE(Find("second"), nullptr);
    EXPECT_EQ(Find("second")->spamCount, 40);
    // Saving what was just loaded must give the same bytes, which shows that the reading, the
    // counts and the slot order all came through the load.
    ASSERT_EQ(SaveXmlDictionary(dictionary(), service_, console_), 1);
    EXPECT_EQ(ReadFile(File("reading.xml")), c.bytes);
  }
  // With no entries at all, the reading can only come from the header's mark.
  ReleaseDictionaryQuietly();
  InitDictionary(dictionary());
  dictionary().reading = MessageReading::Full;
  UsePath(File("empty.xml"));
  ASSERT_EQ(SaveXmlDictionary(dictionary(), service_, console_), 1);
  EXPECT_EQ(ReadFile(File("empty.xml")),
            "<ELEMENTS><ENTRIES W=\"0\" B=\"0\" R=\"mode-3\"/></ELEMENTS>\n");
  ASSERT_EQ(Load(File("empty.xml")), 1);
  EXPECT_EQ(dictionary().reading, MessageReading::Full);
}

// Tokens of the full reading are longer than the specified reading's 30
// bytes: its dictionary's loads read them whole, or two that share their
// first 30 bytes would merge. A load for a learner reads the rare entries
// that every other load leaves out.
TEST_F(XmlDictionaryTest, FullReadingTokensLoadWholeAndALearnerKeepsRareEntries) {
  // The tokens are 50 and 32 bytes long and share their first 30. Cut there, both would become
  // common itself, which is why common must not be found after the load.
  const std::string common(30, 'x');
  const std::string longer = common + "-and-some-more-of-it";
  const std::string other = common + "-y";
  ReleaseDictionaryQuietly();
  InitDictionary(dictionary());
  dictionary().reading = MessageReading::Full;
  Add(longer, 3, 0);
  Add(other, 0, 4);
  // The counts sum to 2, below the minimum of 3. A save does not look at the sum, so the entry is
  // in the file for the second load to find. The 3 and 0 of the first token just reach the
  // minimum.
  Add("rarely", 1, 1);
  UsePath(File("full.xml"));
  ASSERT_EQ(SaveXmlDictionary(dictionary(), service_, console_), 1);
  // Looks the token up anew at each call, so no entry pointer is kept across the release and
  // reload below.
  const auto find = [&](const std::string& text) {
    return FindEntry(dictionary(), text, TokenHash(text));
  };
  ASSERT_EQ(Load(File("full.xml")), 1);
  ASSERT_NE(find(longer), nullptr);
  EXPECT_EQ(find(longer)->hamCount, 3);
  ASSERT_NE(find(other), nullptr);
  EXPECT_EQ(find(other)->spamCount, 4);
  EXPECT_EQ(find(common), nullptr);
  EXPECT_EQ(find("rarely"), nullptr);

  ReleaseDictionaryQuietly();
  InitDictionary(dictionary());
  // Called directly because Load has no way to ask for the rare entries. The path is not set
  // again: the one from the load above must still stand after the release and InitDictionary.
  ASSERT_EQ(LoadXmlDictionary(dictionary(), service_, console_, XmlEntries::Every), 1);
  ASSERT_NE(find("rarely"), nullptr);
  EXPECT_EQ(find("rarely")->spamCount, 1);
  EXPECT_EQ(dictionary().slotsUsed, 3);
}

// Only R="mode-3" on the header gives the full reading, wherever it stands
// among the attributes. Each file is also loaded with a blank before it, which
// no backend reads in the writer's shape: both ways must agree.
TEST_F(XmlDictionaryTest, TheHeadersReadingAttributeGivesTheReading) {
  struct Case {
    const char* header;
    MessageReading reading;
  };
  // The mark is compared after parsing: &#45; is a hyphen and so matches, while a trailing blank,
  // another letter case or another attribute name does not.
  const Case cases[] = {
      {"<ENTRIES W=\"2\" B=\"3\" R=\"mode-3\">", MessageReading::Full},
      {"<ENTRIES R=\"mode-3\" W=\"2\" B=\"3\">", MessageReading::Full},
      {"<ENTRIES W=\"2\" R=\"mode-3\" B=\"3\" X=\"y\">", MessageReading::Full},
      {"<ENTRIES W=\"2\" B=\"3\" R='mode-3'>", MessageReading::Full},
      {"<ENTRIES W=\"2\" B=\"3\" R=\"mode&#45;3\">", MessageReading::Full},
      {"<ENTRIES W=\"2\" B=\"3\">", MessageReading::Specified},
      {"<ENTRIES W=\"2\" B=\"3\" R=\"\">", MessageReading::Specified},
      {"<ENTRIES W=\"2\" B=\"3\" R=\"mode-3 \">", MessageReading::Specified},
      {"<ENTRIES W=\"2\" B=\"3\" R=\"Mode-3\">", MessageReading::Specified},
      {"<ENTRIES W=\"2\" B=\"3\" R=\"mode-2\">", MessageReading::Specified},
      {"<ENTRIES W=\"2\" B=\"3\" r=\"mode-3\">", MessageReading::Specified},
      {"<ENTRIES W=\"2\" B=\"3\" RR=\"mode-3\">", MessageReading::Specified},
  };
  for (const Case& c : cases) {
    const std::string bytes = std::string("<ELEMENTS>") + c.header +
                              "<E W=\"1\" B=\"2\">token</E></ENTRIES></ELEMENTS>\n";
    // A blank before the root element is legal here because the file has no XML declaration, which
    // would have to come first.
    for (const std::string& file : {bytes, " " + bytes}) {
      SCOPED_TRACE(file);
      WriteFile(File("header.xml"), file);
      ASSERT_EQ(Load(File("header.xml")), 1);
      EXPECT_EQ(console_.Take(), LoadOutput(1, 1));
      EXPECT_EQ(dictionary().reading, c.reading);
      EXPECT_EQ(dictionary().hamMessages, 2);
      EXPECT_EQ(dictionary().spamMessages, 3);
    }
  }
  // A header without both counts is refused, whatever reading it names.
  WriteFile(File("header.xml"), "<ELEMENTS><ENTRIES W=\"2\" R=\"mode-3\"/></ELEMENTS>");
  // With B missing, the load returns before it assigns the counts or the reading, so the reading
  // is still the one InitDictionary gave.
  EXPECT_EQ(Load(File("header.xml")), 0);
  EXPECT_EQ(dictionary().reading, MessageReading::Specified);
  console_.Take();
}

TEST_F(XmlDictionaryTest, WhiteSpaceAtTheEndsOfATokenIsTrimmedOnLoad) {
  Add("word ", 3, 0);
  Add(" \tpadded\r\n", 3, 0);
  // Three bytes, so long enough to be saved, but XML cannot hold any of them. The file gets an
  // empty E element, which the load then drops as too short: three entries written, two loaded.
  Add("\x01\x02\x03", 3, 0);
  UsePath(File("trim.xml"));
  ASSERT_EQ(SaveXmlDictionary(dictionary(), service_, console_), 1);
  // The blanks are still in the file; only the load trims them. The CR is written as a character
  // reference because an XML parser turns a raw CR LF into a single LF.
  EXPECT_EQ(ReadFile(File("trim.xml")),
            "<ELEMENTS><ENTRIES W=\"0\" B=\"0\"><E W=\"3\" B=\"0\">word </E>"
            "<E W=\"3\" B=\"0\"> \tpadded&#13;\n</E><E W=\"3\" B=\"0\"/></ENTRIES></ELEMENTS>\n");
  console_.Take();
  ASSERT_EQ(Load(File("trim.xml")), 1);
  EXPECT_EQ(console_.Take(), LoadOutput(2, 2));
  EXPECT_NE(Find("word"), nullptr);
  EXPECT_NE(Find("padded"), nullptr);
}

TEST_F(XmlDictionaryTest, LoadAppliesItsFilters) {
  ASSERT_EQ(Load(Fixtures + "/load-filters.xml"), 1);
  // Dots: every entry handed on, the duplicate included; not the dropped ones.
  EXPECT_EQ(console_.Take(), LoadOutput(12, 11));
  EXPECT_EQ(dictionary().hamMessages, 12);
  EXPECT_EQ(dictionary().spamMessages, 7);
  struct Expected {
    const char* text;
    int32_t ham;
    int32_t spam;
  };
  // Several sit on a limit. 0 + 3 just reaches the minimum sum, and -5 + 9 = 4 passes it despite
  // the negative count. The alphabet token is exactly 30 bytes. Two counts of INT32_MAX sum to
  // 4294967294, which in 32 bits would wrap to -2 and be dropped as rare.
  const Expected loaded[] = {
      {"spamonly", 0, 3},
      {"hamish", 2, 1},
      {"abc", 5, 5},
      {"abcdefghijklmnopqrstuvwxyz0123", 4, 4},
      {"nodigits", 0, 7},
      {"negative", -5, 9},
      {"saturated", INT32_MAX, 5},
      {"widesum", INT32_MAX, INT32_MAX},
      {"padded", 3, 0},
      {"caf\xE9&<more>", 3, 0},
      {"nested", 1, 2},
  };
  for (const Expected& e : loaded) {
    const TokenEntry* entry = Find(e.text);
    ASSERT_NE(entry, nullptr) << e.text;
    EXPECT_EQ(entry->hamCount, e.ham) << e.text;
    EXPECT_EQ(entry->spamCount, e.spam) << e.text;
  }
  for (const char* dropped : {"rare", "ab", "lowercase", "outside"}) {
    EXPECT_EQ(Find(dropped), nullptr) << dropped;
  }
  EXPECT_EQ(dictionary().slotsUsed, 11);
}

// The parse-error report of the file at path, with the values the DOM gives
// (they are the DOM's own, and differ between the platforms' DOMs).
std::string ParseErrorReport(const std::string& path) {
  SystemFileSystem files;
  DomDocument document;
  // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot be used in a
  // function that returns a string.
  EXPECT_EQ(CreateDomInstance(document, files), 0);
  EXPECT_FALSE(document.Load(path));
  const DomParseError error = document.ParseError();
  const std::string reason = error.Reason();
  return "Error:\nCode = 0x" + Hex(error.ErrorCode()) +
         "\nSource = Line : " + std::to_string(error.Line()) +
         "; Char : " + std::to_string(error.LinePosition()) + "\nError Description = " + reason +
         "\n";
}

TEST_F(XmlDictionaryTest, ReportsAFileThatCannotBeRead) {
  // An empty file, an ENTRIES element that is not closed, and a well-formed document with a
  // document type declaration and an entity, which must be refused too.
  const std::string cases[] = {
      "",
      "<ELEMENTS>\n<ENTRIES W=\"1\" B=\"1\">\n</ELEMENTS>",
      "<!DOCTYPE ELEMENTS [<!ENTITY t \"tok\">]><ELEMENTS><ENTRIES W=\"1\" B=\"1\">"
      "<E W=\"3\" B=\"3\">&t;</E></ENTRIES></ELEMENTS>",
  };
  for (const std::string& bytes : cases) {
    WriteFile(File("bad.xml"), bytes);
    dictionary().grouping = {0, 5};
    EXPECT_EQ(Load(File("bad.xml")), 0) << bytes;
    EXPECT_EQ(console_.Take(), "Loading Dictionary..\n" + ParseErrorReport(File("bad.xml")))
        << bytes;
    EXPECT_EQ(dictionary().slotsUsed, 0);
    // The load sets the grouping before it opens the file, so a failed load leaves groups of one
    // word as well.
    EXPECT_EQ(dictionary().grouping.groupLimit, 1);
    EXPECT_EQ(dictionary().grouping.groupCount, 0);
  }
  EXPECT_EQ(Load(File("missing.xml")), 0);
  EXPECT_EQ(console_.Take(), "Loading Dictionary..\n" + ParseErrorReport(File("missing.xml")));
}

TEST_F(XmlDictionaryTest, AFileWithoutHeaderOrCountsFailsClearly) {
  struct Case {
    const char* bytes;
    const char* output;
    int32_t slotsUsed;
  };
  // In the last case entry 1 gets the only dot, entry 2 sums to 2 and is dropped without one but
  // still counts, so the error names entry 3. The dot is printed ahead of the error, and the
  // fourth entry is not reached.
  const Case cases[] = {
      {"<ROOT><E W=\"3\" B=\"3\">token</E></ROOT>",
       "Loading Dictionary..\n"
       "Error: no ENTRIES element with W and B attributes below an ELEMENTS element.\n"
       "Loading Dictionary Failed. (0)\n",
       0},
      {"<ELEMENTS><ENTRIES W=\"3\"><E W=\"3\" B=\"3\">token</E></ENTRIES></ELEMENTS>",
       "Loading Dictionary..\n"
       "Error: no ENTRIES element with W and B attributes below an ELEMENTS element.\n"
       "Loading Dictionary Failed. (0)\n",
       0},
      {"<ELEMENTS><ENTRIES W=\"1\" B=\"2\"><E W=\"3\" B=\"3\">first</E><E W=\"1\" B=\"1\">x</E>"
       "<E W=\"3\">second</E><E W=\"3\" B=\"3\">third</E></ENTRIES></ELEMENTS>",
       "Loading Dictionary..\n.\nError: entry 3 has no W or B attribute.\n"
       "Loading Dictionary Failed. (1)\n",
       1},
  };
  for (const Case& c : cases) {
    WriteFile(File("partial.xml"), c.bytes);
    EXPECT_EQ(Load(File("partial.xml")), 0) << c.bytes;
    EXPECT_EQ(console_.Take(), c.output) << c.bytes;
    EXPECT_EQ(dictionary().slotsUsed, c.slotsUsed) << c.bytes;
  }
  // The dictionary still holds the last case: an entry loaded before the failure stays.
  EXPECT_NE(Find("first"), nullptr);
}

TEST_F(XmlDictionaryTest, VersionsWithoutADocumentClassLoadAndSaveNothing) {
  for (int32_t version : {4, 6}) {
    service_.parserVersion = version;
    // Known old content, to show that a save which gets no document does not touch the file.
    WriteFile(File("kept.xml"), "<OLD/>");
    UsePath(File("kept.xml"));
    Add("token", 3, 3);
    EXPECT_EQ(SaveXmlDictionary(dictionary(), service_, console_), 0);
    EXPECT_EQ(console_.Take(), "XML Lib error or COM not Init\n");
    EXPECT_EQ(ReadFile(File("kept.xml")), "<OLD/>");

    EXPECT_EQ(Load(Fixtures + "/msxml-written.xml"), 0);
    // With no document made, the load still goes on to LoadDomDocument, which reports the null
    // document as an invalid pointer. Unlike in a parse error's report, the code has no 0x.
    EXPECT_EQ(console_.Take(), "Loading Dictionary..\nError:\nCode = 80004003\nCode meaning = " +
                                   DescribeComError(DomInvalidPointer) +
                                   "\nSource = (null)\nError Description = (null)\n");
    EXPECT_EQ(dictionary().slotsUsed, 0);
  }
}

TEST_F(XmlDictionaryTest, ASaveThatCannotWriteReportsAndKeepsNothingHalfWritten) {
  Add("token", 3, 3);
  UsePath(File("no-such-folder/d.xml"));
  EXPECT_EQ(SaveXmlDictionary(dictionary(), service_, console_), 0);
  // The description ends with the system's wording, which differs between systems.
  const std::string report = console_.Take();
  // 0x80070003 is the Windows code for a path that was not found. The literal does not fit
  // int32_t, hence the cast.
  const std::string expected = "Error:\nCode = 80070003\nCode meaning = " +
                               DescribeComError(static_cast<int32_t>(0x80070003)) +
                               "\nSource = XML DOM\nError Description = Cannot write " +
                               File("no-such-folder/d.xml") + ": ";
  EXPECT_EQ(report.substr(0, expected.size()), expected);
  // Beyond the expected start there must be at least one character of the system's wording besides
  // the final line break.
  EXPECT_GT(report.size(), expected.size() + 1);
  EXPECT_EQ(report.back(), '\n');
}

TEST_F(XmlDictionaryTest, KeepsTheFirstTokensWhenTheFileHoldsMoreThanFit) {
  std::string bytes = "<ELEMENTS><ENTRIES W=\"1\" B=\"1\">";
  // Two more than fit, so the output can show that the notice comes once and not for each entry
  // left out.
  const int32_t entries = DictionaryCapacity + 2;
  for (int32_t i = 0; i < entries; ++i) {
    // The letters around the number make even the first token, "t0x", 3 bytes long, and the 3 and
    // 0 just reach the minimum sum, so only the lack of room can keep an entry out.
    bytes += "<E W=\"3\" B=\"0\">t" + std::to_string(i) + "x</E>";
  }
  bytes += "</ENTRIES></ELEMENTS>";
  WriteFile(File("big.xml"), bytes);
  EXPECT_EQ(Load(File("big.xml")), 1);
  const std::string output = console_.Take();
  EXPECT_EQ(dictionary().slotsUsed, DictionaryCapacity);
  // Numbering starts at 0, so t199999x is the 200000th token and takes the last slot; t200000x is
  // the first without one.
  EXPECT_NE(Find("t199999x"), nullptr);
  EXPECT_EQ(Find("t200000x"), nullptr);
  // The dots of the entries that found no room follow the one notice.
  EXPECT_EQ(output, "Loading Dictionary..\n" + std::string(DictionaryCapacity, '.') +
                        "\nDictionary full: only the first 200000 tokens are loaded; the rest "
                        "are left out.\n..\nLoading Dictionary Completed. (200000)\n");
}

}  // namespace
}  // namespace brenwick
