// What our own DOM backend (pugixml, every platform but Windows) fixes beyond
// the contract of xml_dom_test.cpp, where MSXML decides otherwise or Wine's
// MSXML differs from Windows': parse-error codes, positions and reasons, the
// system's texts in save errors, file permissions, and nesting far deeper
// than MSXML allows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "xml/pugixml/flat.h"
#include "xml/xml_dom.h"
#include "xml/xml_dom_test_support.h"

namespace brenwick {
namespace {

using namespace dom_test;

// Character data and the CDATA section next to it read as one text. The blanks and the markup
// inside the section are kept, so "a" and " <b> " give "a <b> ", and an empty section gives the
// empty text.
TEST(PugixmlDomTest, ReadsCdataAsItIs) {
  ScratchFolder folder;
  EXPECT_EQ(LoadText(folder, "<E>a<![CDATA[ <b> ]]></E>").DocumentElement().Text(), "a <b> ");
  EXPECT_EQ(LoadText(folder, "<E><![CDATA[]]></E>").DocumentElement().Text(), "");
}

// Which documents a load reads without building the tree: the writer's
// shape only. That both readings answer alike is the contract test's.
TEST(PugixmlDomTest, ReadsOnlyTheDictionaryShapeFlat) {
  // The flat reader signals that it does not take a text by returning null. The buffer is one byte
  // longer than the text, and the size passed on leaves that byte out.
  const auto flat = [](const std::string& text) {
    LargeBytes bytes = MakeLargeBytes(text.size() + 1);
    std::copy(text.begin(), text.end(), bytes.get());
    return ReadFlatDocument(bytes, text.size(), text.size()) != nullptr;
  };
  // The element names are free, references are allowed in text, an empty element may be written
  // either way, and white space may follow the root.
  for (const std::string text : {
           "<ELEMENTS><ENTRIES W=\"2\" B=\"3\"/></ELEMENTS>",
           "<ELEMENTS><ENTRIES W=\"2\" B=\"3\"><E W=\"1\" B=\"9\">word</E><E W=\"5\" B=\"0\"/>"
           "</ENTRIES></ELEMENTS>\n",
           // A dictionary of the full reading, as the writer saves it.
           "<ELEMENTS><ENTRIES W=\"2\" B=\"3\" R=\"mode-3\"><E W=\"1\" B=\"9\">word</E>"
           "</ENTRIES></ELEMENTS>\n",
           "<R><L id=\"l\"><X id=\"1\">a&amp;b &#233;</X><E></E></L></R> \n\t",
       }) {
    EXPECT_TRUE(flat(text)) << text;
  }
  // Each of these is well-formed XML, so null here means another shape, not a parse error. Most
  // stay close to an accepted text: a reference is taken in element text but not in an attribute
  // value, and white space after the root but not before it.
  for (const std::string text : {
           " <ELEMENTS><ENTRIES/></ELEMENTS>",
           "<?xml version=\"1.0\"?><ELEMENTS><ENTRIES/></ELEMENTS>",
           "<ELEMENTS a=\"1\"><ENTRIES/></ELEMENTS>",
           "<ELEMENTS/>",
           "<ELEMENTS><ENTRIES W='2'/></ELEMENTS>",
           "<ELEMENTS><ENTRIES W=\"&amp;\"/></ELEMENTS>",
           "<ELEMENTS><ENTRIES W=\"a\tb\"/></ELEMENTS>",
           "<ELEMENTS><ENTRIES  W=\"2\"/></ELEMENTS>",
           "<ELEMENTS><ENTRIES><E>a<E>b</E></E></ENTRIES></ELEMENTS>",
           "<ELEMENTS><ENTRIES><E xml:space=\"preserve\"> a </E></ENTRIES></ELEMENTS>",
           "<ELEMENTS><ENTRIES xmlns=\"u\"><E/></ENTRIES></ELEMENTS>",
           "<ELEMENTS><ENTRIES><E>a\r\nb</E></ENTRIES></ELEMENTS>",
           "<ELEMENTS><ENTRIES><!--c--></ENTRIES></ELEMENTS>",
           "<ELEMENTS><ENTRIES><E><![CDATA[x]]></E></ENTRIES></ELEMENTS>",
           "<ELEMENTS> <ENTRIES/></ELEMENTS>",
           "<ELEMENTS><ENTRIES/></ELEMENTS><!--c-->",
           "<ELEMENTS><ENTRIES/><ENTRIES/></ELEMENTS>",
           "<ELEMENTS><p:ENTRIES xmlns:p=\"u\"/></ELEMENTS>",
           "<caf\xC3\xA9><L/></caf\xC3\xA9>",
       }) {
    EXPECT_FALSE(flat(text)) << text;
  }
}

TEST(PugixmlDomTest, ReportsWhyALoadFailed) {
  // Lines and positions count from 1, and positions count characters, not bytes: in the case with
  // caf, the two-byte letter is character 7 and the stray byte after it 8. A byte order mark is
  // not counted.
  struct Case {
    std::string bytes;
    uint32_t code;
    int32_t line;
    int32_t position;
  };
  // The position is where reading had to stop, not where the construct began: in the third case
  // the mismatched end tag starts at 6, but its name, at 8, is reported. Input that ends too early
  // is reported one past its last character, so the six characters of the fifth case give 7. The
  // last case needs an explicit length because its UTF-16 bytes contain NULs; its fourth character
  // is a high surrogate without its partner.
  const Case cases[] = {
      {"", 0xC00CE558, 1, 1},
      {"  \n  ", 0xC00CE558, 2, 3},
      {"<a>\n  <b></c></a>", 0xC00CE56D, 2, 8},
      {"<a><b>", 0xC00CE559, 1, 7},
      {"<a></a></b>", 0xC00CE56D, 1, 10},
      {"<a/><b/>", 0xC00CE555, 1, 6},
      {"text<a/>", 0xC00CE556, 1, 1},
      {"<a x='1' y></a>", 0xC00CE501, 1, 11},
      {"<?xml version='1.0'?>\n<!DOCTYPE a [<!ENTITY x 'y'>]><a>&x;</a>", 0x80004005, 2, 1},
      {"<R>a & b</R>", 0xC00CE513, 1, 7},
      {"<R>a\n&bogus;</R>", 0xC00CE002, 2, 1},
      {"<R>&#1;</R>", 0xC00CE51F, 1, 4},
      {"<R>&#12a;</R>", 0xC00CE51D, 1, 8},
      {"<R>&lt</R>", 0xC00CE50D, 1, 7},
      {"<R>\n]]></R>", 0xC00CE55C, 2, 1},
      {"<R a='1' a='2'/>", 0xC00CE554, 1, 10},
      {"<R xmlns:p='u' xmlns:q='u' p:a='1' q:a='2'/>", 0xC00CE554, 1, 36},
      {"<R>\n<p:E/></R>", 0xC00CE01D, 2, 2},
      {"<R p:q:a='1'/>", 0xC00CE51C, 1, 4},
      {"<R a='1'b='2'/>", 0xC00CE509, 1, 9},
      {"<R a=1/>", 0xC00CE502, 1, 6},
      {"<R a='<'/>", 0xC00CE506, 1, 7},
      {"<R>caf\xC3\xA9\xE9</R>", 0xC00CE508, 1, 8},
      {"<R><!-- a -- b --></R>", 0xC00CE503, 1, 11},
      {"<R><![CDATA[x</R>", 0xC00CE559, 1, 18},
      {" <?xml version='1.0'?><R/>", 0xC00CE557, 1, 2},
      {"<?xml version='1.0' standalone='maybe'?><R/>", 0xC00CE557, 1, 31},
      {"<?XML version='1.0'?><R/>", 0xC00CE576, 1, 1},
      {"<?xml version='1.0' encoding='bogus'?><R/>", 0xC00CE56E, 1, 31},
      {"<?xml version='1.0' encoding='us-ascii'?>\n<R>\xE9</R>", 0xC00CE508, 2, 4},
      {"\xEF\xBB\xBF<?xml version='1.0' encoding='windows-1252'?><R/>", 0xC00CE56F, 1, 31},
      {"<?xml version='1.0' encoding='UTF-16'?><R/>", 0xC00CE56F, 1, 31},
      {std::string("\xFF\xFE<\0R\0>\0\x00\xD8<\0/\0R\0>\0", 16), 0xC00CE508, 1, 4},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    WriteFile(folder.Path("bad.xml"), c.bytes);
    // A new document for each case, so that no error or content is left from the case before.
    DomDocument document = NewDocument();
    EXPECT_FALSE(document.Load(folder.Path("bad.xml"))) << c.bytes;
    DomParseError error = document.ParseError();
    // The codes have their top bit set and are negative as int32_t, hence the cast before
    // comparing.
    EXPECT_EQ(static_cast<uint32_t>(error.ErrorCode()), c.code) << c.bytes;
    EXPECT_EQ(error.Line(), c.line) << c.bytes;
    EXPECT_EQ(error.LinePosition(), c.position) << c.bytes;
    EXPECT_FALSE(error.Reason().empty());
    EXPECT_FALSE(document.DocumentElement());
  }
  WriteFile(folder.Path("bad.xml"), "<R>&bogus;</R>");
  DomDocument entity = NewDocument();
  EXPECT_FALSE(entity.Load(folder.Path("bad.xml")));
  EXPECT_EQ(entity.ParseError().Reason(), "Reference to undefined entity 'bogus'.");
  DomDocument document = NewDocument();
  EXPECT_FALSE(document.Load(folder.Path("missing.xml")));
  EXPECT_EQ(static_cast<uint32_t>(document.ParseError().ErrorCode()), 0x80004005u);
  EXPECT_EQ(document.ParseError().Reason(), "The file cannot be read: No such file or directory");
  EXPECT_EQ(document.ParseError().Line(), 0);
  EXPECT_FALSE(document.Load(folder.Folder().string()));  // a folder
}

// A refused DTD and an unreadable file share the code 0x80004005, so only the reason tells them
// apart.
TEST(PugixmlDomTest, NamesTheRefusalOfADtd) {
  ScratchFolder folder;
  WriteFile(folder.Path("dtd.xml"), "<!DOCTYPE a [<!ENTITY x 'y'>]><a>&x;</a>");
  DomDocument document = NewDocument();
  EXPECT_FALSE(document.Load(folder.Path("dtd.xml")));
  EXPECT_EQ(document.ParseError().Reason(), "DTD is prohibited.");
}

TEST(PugixmlDomTest, DeepNestingLoadsQueriesAndSaves) {
  // Deep enough that a call per level would exhaust a usual thread stack.
  constexpr int Depth = 200000;
  std::string bytes;
  for (int i = 0; i < Depth; ++i) bytes += "<E>";
  bytes += "x";
  for (int i = 0; i < Depth; ++i) bytes += "</E>";
  ScratchFolder folder;
  DomDocument document = LoadText(folder, bytes);
  EXPECT_EQ(document.DocumentElement().Text(), "x");
  // The document element counts too, so the result equals the depth.
  EXPECT_EQ(document.SelectNodes("//E").Length(), Depth);
  EXPECT_FALSE(document.SelectSingleNode("//ELEMENTS/ENTRIES"));
  document.Save(folder.Path("deep.xml"));
  // The save adds no declaration or indentation, only a final newline.
  EXPECT_EQ(ReadFile(folder.Path("deep.xml")), bytes + "\n");
  // The new text replaces everything below the element; if the nested elements stayed, "x" would
  // still show in the text.
  document.DocumentElement().PutText("flat");
  EXPECT_EQ(document.DocumentElement().Text(), "flat");
}

TEST(PugixmlDomTest, ASaveKeepsPermissionsAndSaysWhyItFailed) {
  ScratchFolder folder;
  DomDocument document = NewDocument();
  Append(document, document, "R", {});
  const DomError missing = Raised([&] { document.Save(folder.Path("no-such-folder/d.xml")); });
  // ASSERT, because the next line dereferences the optional.
  ASSERT_TRUE(missing.description.has_value());
  EXPECT_THAT(*missing.description, ::testing::HasSubstr("No such file or directory"));

  WriteFile(folder.Path("old.xml"), "<OLD/>\n");
  // Owner-only access is narrower than what a new file usually gets, so a save that replaced the
  // file without carrying its permissions over would show.
  fs::permissions(folder.Path("old.xml"), fs::perms::owner_read | fs::perms::owner_write);
  document.Save(folder.Path("old.xml"));
  EXPECT_EQ(fs::status(folder.Path("old.xml")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace brenwick
