/*
 * Checks the steps behind making and loading XML documents: the choice of parser version, the
 * wording of COM errors, the event entry and the document service itself. The service answers
 * failures with a null handle, so its tests also look at what reached the console sink and the
 * captured event log. Taking the console text empties the sink, so a second comparison in the same
 * test sees just the newer output.
 */
#include "storage/xml_document_service.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/error_text.h"
#include "platform/event_log.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "storage/com_error_report.h"
#include "storage/error_event.h"
#include "storage/xml_parser_version.h"
#include "test_support/memory_registry.h"
#include "test_support/scratch_folder.h"
#include "xml/xml_dom.h"

namespace brenwick {
namespace {

TEST(XmlParserVersionTest, TheFirstCharacterChooses) {
  struct Case {
    const char* value;
    int32_t version;
  };
  // A leading space is a first character like any other, so " 4" falls back to 3, as the empty and
  // absent values do.
  const Case cases[] = {{"3", 3}, {"30", 3}, {"5", 3},  {"4", 4},  {"4.0", 4},  {"6.0", 6},
                        {"6", 6}, {"", 3},   {" 4", 3}, {"x6", 3}, {nullptr, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(XmlParserVersionFor(c.value), c.version) << (c.value ? c.value : "(absent)");
  }
}

TEST(XmlParserVersionTest, IsReadFromTheStoreProvidersKey) {
  testing_support::MemoryRegistry registry;
  EXPECT_EQ(ReadXmlParserVersion(registry), 3);
  registry.Store(XmlVersionKeyPath, XmlVersionValueName, RegistryType::String, "6.0\0");
  EXPECT_EQ(ReadXmlParserVersion(registry), 6);
}

// The system's wording differs between systems (and Wine): the cases give it.
TEST(ComErrorReportTest, DescribesCodes) {
  struct Case {
    uint32_t code;
    std::optional<std::string> systemText;
    const char* meaning;
  };
  // Without system text, the number is counted from 0x80040200: 0x8004FFFF - 0x80040200 = 65023,
  // and the codes just outside that range are unknown errors. System text wins even when empty. It
  // loses one final line feed, with the carriage return before it, but a lone carriage return or a
  // text that is only a line feed stays.
  const Case cases[] = {
      {0x80040201, std::nullopt, "IDispatch error #1"},
      {0x80040200, std::nullopt, "Unknown error 0x80040200"},
      {0x8004FFFF, std::nullopt, "IDispatch error #65023"},
      {0x80050000, std::nullopt, "Unknown error 0x80050000"},
      {0x12345678, std::nullopt, "Unknown error 0x12345678"},
      {0x80004003, "Invalid pointer\r\n", "Invalid pointer"},
      {0x80070003, "The system cannot find the path specified.\n",
       "The system cannot find the path specified."},
      {0x80040201, "Text\r", "Text\r"},
      {0x80040201, "\n", "\n"},
      {0x80040201, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DescribeComErrorFrom(static_cast<int32_t>(c.code), c.systemText), c.meaning)
        << std::hex << c.code;
  }
  // Whatever the system says, the text has no line end.
  const std::string meaning = DescribeComError(DomInvalidPointer);
  EXPECT_FALSE(meaning.empty());
  EXPECT_NE(meaning.back(), '\n');
}

TEST(ComErrorReportTest, PrintsFiveLinesAndKeepsTheMeaning) {
  StringSink console;
  DomError error;
  error.code = DomInvalidPointer;
  PrintComErrorReport(error, console);
  const std::string meaning = DescribeComError(DomInvalidPointer);
  EXPECT_EQ(console.Take(), "Error:\nCode = 80004003\nCode meaning = " + meaning +
                                "\nSource = (null)\nError Description = (null)\n");
  // Printing filled in the empty meaning, so whoever reads the error later gets the printed text.
  EXPECT_EQ(error.meaning, meaning);

  DomError described;
  described.code = 0x00000001;
  described.source = "XML DOM";
  described.description = "what went wrong";
  // A meaning that is already there is printed as it stands, not looked up again from the code.
  described.meaning = "made before";
  PrintComErrorReport(described, console);
  EXPECT_EQ(console.Take(),
            "Error:\nCode = 00000001\nCode meaning = made before\nSource = XML DOM\n"
            "Error Description = what went wrong\n");
}

TEST(ErrorEventTest, WritesOneInformationEntryWithBothStrings) {
  CapturedEventLog events;
  // Set right before the call because the entry's first string ends in the last system error, here
  // 2.
  SetLastSystemError(2);
  LogErrorEvent(events, "[-2147467261] Error creating DOM instance");
  ASSERT_EQ(events.Entries().size(), 1u);
  const EventLogEntry& entry = events.Entries()[0];
  EXPECT_EQ(entry.source, "Quillmere");
  EXPECT_EQ(entry.type, 4);
  EXPECT_EQ(entry.category, 0);
  EXPECT_EQ(entry.eventId, 1073741825u);
  EXPECT_EQ(entry.strings, (std::vector<std::string>{"Quillmere Bayesian Utility error: 2",
                                                     "[-2147467261] Error creating DOM instance"}));
}

// Each test gets a new fixture, so the console and event log start empty. Services built in the
// tests hold references to these members, which outlive the documents made as locals.
class XmlDocumentServiceTest : public ::testing::Test {
 protected:
  StringSink console_;
  CapturedEventLog events_;
  SystemFileSystem files_;
};

TEST_F(XmlDocumentServiceTest, CreatesDocumentsOfVersion3Only) {
  EXPECT_TRUE(CreateDomDocument({3, events_, files_}, XmlLibraryFailureText, console_));
  for (int32_t version : {4, 6}) {
    EXPECT_FALSE(CreateDomDocument({version, events_, files_}, XmlLibraryFailureText, console_));
  }
  // Covers all three creations at once: versions 4 and 6 stay silent although a failure text was
  // passed.
  EXPECT_EQ(console_.Take(), "");
  EXPECT_TRUE(events_.Entries().empty());
}

TEST_F(XmlDocumentServiceTest, LoadReturnsTheRootElementWhateverItsName) {
  const testing_support::ScratchFolder folder;
  const std::string path = folder.Path("root.xml");
  testing_support::WriteBytes(path, "<anything><E/></anything>");
  const DomDocument document =
      CreateDomDocument({3, events_, files_}, XmlLibraryFailureText, console_);
  const DomNode root = LoadDomDocument(document, path.c_str(), console_);
  // Ends the test on a null root, before the child lookup below uses it.
  ASSERT_TRUE(root);
  EXPECT_TRUE(root.SelectSingleNode("E"));
  EXPECT_EQ(console_.Take(), "");
}

TEST_F(XmlDocumentServiceTest, LoadThroughANullDocumentGivesTheComErrorReport) {
  // The expected report carries the invalid-pointer code, so it is the null document that gets
  // reported, not the path.
  EXPECT_FALSE(LoadDomDocument(DomDocument(), "d.xml", console_));
  EXPECT_EQ(console_.Take(),
            "Error:\nCode = 80004003\nCode meaning = " + DescribeComError(DomInvalidPointer) +
                "\nSource = (null)\nError Description = (null)\n");
}

}  // namespace
}  // namespace brenwick
