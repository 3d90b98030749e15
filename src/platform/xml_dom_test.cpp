// Contract test of the XML DOM layer: what every backend must do, run against
// the real implementation in a scratch folder.
#include "platform/xml_dom.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace brenwick {
namespace {

namespace fs = std::filesystem;

// Turns each char into one UTF-16 unit, which is right for ASCII only. Texts beyond ASCII are
// therefore written as u"" literals, and the path of the scratch folder has to be ASCII as well.
std::u16string Wide(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Gives one '?' for each unit beyond ASCII, enough for ids, reasons and failure messages.
std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// A new folder for each object, removed with all its contents when the object goes. Hand it on by
// reference, as LoadText does: every object deletes its path at its end.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "brenwick-dom.XXXXXX").string();
    // mkdtemp writes the name it chose over the six X's, so it needs the string's own writable
    // buffer.
    path_ = ::mkdtemp(pattern.data());
  }
  ~ScratchFolder() { fs::remove_all(path_); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// Binary mode keeps line ends as given. The stream is a temporary, closed at the end of the
// statement, so the file is complete before a test loads it.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, which then fails the caller's comparison
// of bytes.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

DomDocument NewDocument() {
  DomDocument document;
  EXPECT_EQ(CreateDomInstance(document), 0);
  return document;
}

// Element with attributes (in order) and an optional text, appended to parent.
DomNode Append(const DomDocument& document, const DomNode& parent, const char* name,
               std::vector<std::pair<const char*, std::u16string>> attributes,
               const std::u16string* text = nullptr) {
  // The parent may be the document itself, which makes the element its root. Errors of the calls
  // pass through to the caller, and one test counts on that to see a second root refused.
  DomNode element = document.CreateNode(DomElementNode, Wide(name), u"");
  DomAttributeMap map = element.Attributes();
  for (const auto& [attributeName, value] : attributes) {
    DomNode attribute = document.CreateNode(DomAttributeNode, Wide(attributeName), u"");
    attribute.PutText(value);
    map.SetNamedItem(attribute);
  }
  // With a null text PutText is not called at all, which leaves the element without content.
  if (text != nullptr) element.PutText(*text);
  parent.AppendChild(element);
  return element;
}

// The bytes a save writes for ELEMENTS > ENTRIES(W, B) > one E per text.
std::string SavedBytes(const std::vector<std::u16string>& texts) {
  // Declared before the document, so that the folder is removed after it. The bytes are read into
  // the result before either goes.
  ScratchFolder folder;
  DomDocument document = NewDocument();
  DomNode root = document.CreateNode(DomElementNode, u"ELEMENTS", u"");
  document.AppendChild(root);
  DomNode entries = Append(document, root, "ENTRIES", {{"W", u"2"}, {"B", u"3"}});
  for (const std::u16string& text : texts)
    Append(document, entries, "E", {{"W", u"1"}, {"B", u"2"}}, &text);
  document.Save(Wide(folder.File("d.xml")));
  return ReadFile(folder.File("d.xml"));
}

// Each call writes the same in.xml again, so tests can call it in a loop with one folder. A failed
// load is noted with the document's bytes, and the test goes on.
DomDocument LoadText(const ScratchFolder& folder, const std::string& bytes) {
  WriteFile(folder.File("in.xml"), bytes);
  DomDocument document = NewDocument();
  EXPECT_TRUE(document.Load(Wide(folder.File("in.xml")))) << bytes;
  return document;
}

// Runs the call and hands back the DomError it raises, for the caller to check. Another kind of
// exception is not caught here and ends the test as a failure. When nothing is raised the failure
// is recorded and an empty error returned.
template <typename Call>
DomError Raised(Call&& call) {
  try {
    call();
  } catch (const DomError& error) {
    return error;
  }
  ADD_FAILURE() << "no DomError raised";
  return DomError{};
}

TEST(XmlDomTest, SavesTheBytesMsxmlWrites) {
  ScratchFolder folder;
  DomDocument document = NewDocument();
  DomNode root = document.CreateNode(DomElementNode, u"ELEMENTS", u"");
  document.AppendChild(root);
  DomNode entries = Append(document, root, "ENTRIES", {{"W", u"2"}, {"B", u"3"}});
  const std::u16string first = u"first", cafe = u"caf\u00e9";
  Append(document, entries, "E", {{"W", u"10"}, {"B", u"30"}}, &first);
  Append(document, entries, "E", {{"W", u"20"}, {"B", u"40"}}, &cafe);
  // A node created but never attached is not part of the document.
  document.CreateNode(DomElementNode, u"LOOSE", u"");
  document.Save(Wide(folder.File("d.xml")));
  EXPECT_EQ(ReadFile(folder.File("d.xml")),
            "<ELEMENTS><ENTRIES W=\"2\" B=\"3\"><E W=\"10\" B=\"30\">first</E>"
            "<E W=\"20\" B=\"40\">caf\xC3\xA9</E></ENTRIES></ELEMENTS>\n");
  // The é takes two bytes in UTF-8, so markup and texts come to 104 bytes, and the line feed at
  // the end makes 105.
  EXPECT_EQ(ReadFile(folder.File("d.xml")).size(), 105u);
  // Without texts ENTRIES has no children and is written as one self-closing tag.
  EXPECT_EQ(SavedBytes({}), "<ELEMENTS><ENTRIES W=\"2\" B=\"3\"/></ELEMENTS>\n");
}

TEST(XmlDomTest, EscapesTextAsMsxmlDoes) {
  struct Case {
    std::u16string text;
    std::string written;
  };
  // In element text '>' is escaped even outside "]]>", while quotes stay as they are. A carriage
  // return is written as a reference, because an XML reader turns a literal one into a line feed;
  // tab and line feed can stay literal. Other control characters below 0x20, and U+FFFE and
  // U+FFFF, are left out, but U+007F is kept.
  const Case cases[] = {
      {u"a&b<c>d", "a&amp;b&lt;c&gt;d"},
      {u"x]]>y", "x]]&gt;y"},
      {u"say \"it's\"", "say \"it's\""},
      {u"tab\there\nnext", "tab\there\nnext"},
      {u"cr\rlf", "cr&#13;lf"},
      {u"a\u0001b\u0008c\u000bd\u000ce\u001ff\u007fg", "abcdef\x7Fg"},
      {u"\u20ac\u0081\u00a0\u00e9\u00ff", "\xE2\x82\xAC\xC2\x81\xC2\xA0\xC3\xA9\xC3\xBF"},
      {u"\ufffe\uffffok", "ok"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SavedBytes({c.text}), "<ELEMENTS><ENTRIES W=\"2\" B=\"3\"><E W=\"1\" B=\"2\">" +
                                        c.written + "</E></ENTRIES></ELEMENTS>\n")
        << Narrow(c.text);
  }
  // A text made only of what is left out leaves the element without content.
  EXPECT_EQ(SavedBytes({u"\u0001\u0002"}),
            "<ELEMENTS><ENTRIES W=\"2\" B=\"3\"><E W=\"1\" B=\"2\"/></ENTRIES></ELEMENTS>\n");
}

// In an attribute, tab and line feed must be references too: a reader turns the literal ones into
// spaces, and the value would not come back equal. The apostrophe can stay, since the value stands
// in double quotes.
TEST(XmlDomTest, AttributeValuesSurviveTheReader) {
  ScratchFolder folder;
  DomDocument document = NewDocument();
  DomNode root = Append(document, document, "R", {{"V", u"a\"b<&>\t\n\rc'"}});
  (void)root;
  document.Save(Wide(folder.File("a.xml")));
  EXPECT_EQ(ReadFile(folder.File("a.xml")), "<R V=\"a&quot;b&lt;&amp;&gt;&#9;&#10;&#13;c'\"/>\n");
  DomDocument loaded = NewDocument();
  ASSERT_TRUE(loaded.Load(Wide(folder.File("a.xml"))));
  EXPECT_EQ(loaded.DocumentElement().Attributes().GetNamedItem(u"V").Text(), u"a\"b<&>\t\n\rc'");
}

TEST(XmlDomTest, ReadsElementTextAsMsxmlDoes) {
  struct Case {
    const char* document;
    std::u16string text;
  };
  // Only XML white space is trimmed: the no-break spaces stay, while a carriage return goes even
  // when written as a reference. White space that opens a CDATA section is kept, but the end is
  // trimmed whatever it came from: "a" and " <b> " join to "a <b> " and end as "a <b>". Texts of
  // nested elements follow in document order, giving "inoutdeep".
  const Case cases[] = {
      {"<E>word </E>", u"word"},
      {"<E> \t\r\n inner  space \n</E>", u"inner  space"},
      {"<E>a&amp;b&lt;c&gt;&#13;d&#x20AC;</E>", u"a&b<c>\rd\u20ac"},
      {"<E>&#13;x&#13;</E>", u"x"},
      {"<E>\xC2\xA0x\xC2\xA0</E>", u"\u00a0x\u00a0"},
      {"<E>a<![CDATA[ <b> ]]></E>", u"a <b>"},
      {"<E><![CDATA[  c]]></E>", u"  c"},
      {"<E><X>in</X>out<Y><Z>deep</Z></Y></E>", u"inoutdeep"},
      {"<E>\n  <X/>\n</E>", u""},
      {"<E/>", u""},
      {"<E>bad\xFF\xC3(</E>", u"bad\ufffd\ufffd("},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    DomDocument document = LoadText(folder, c.document);
    EXPECT_EQ(document.DocumentElement().Text(), c.text) << c.document;
  }
}

// Ids of the elements a query selects, in the order selected.
std::string Selected(const DomDocument& document, const char* query) {
  std::string ids;
  DomNodeList list = document.SelectNodes(Wide(query));
  for (int32_t i = 0; i < list.Length(); ++i) {
    DomNode id = list.Item(i).Attributes().GetNamedItem(u"id");
    // A match without an id shows as "?", so it cannot go unnoticed in the list.
    ids += (ids.empty() ? "" : ",") + (id ? Narrow(id.Text()) : std::string("?"));
  }
  // Checks SelectSingleNode against the list as well: it must give the first match, or a null
  // handle when there is none. The first match needs an id, because asking a null handle for its
  // text raises an error.
  DomNode first = document.SelectSingleNode(Wide(query));
  const std::string firstId = first ? Narrow(first.Attributes().GetNamedItem(u"id").Text()) : "";
  EXPECT_EQ(firstId, ids.substr(0, ids.find(','))) << query;
  return ids;
}

TEST(XmlDomTest, PathQueriesSelectExactly) {
  struct Case {
    const char* document;
    const char* query;
    const char* ids;
  };
  // In the first case ELEMENTS completes step 1, ENTRIES, its direct child, step 2, and both E
  // elements step 3, the second one through X because "//" allows any depth. The third and fourth
  // cases differ in one slash: with X between them, ENTRIES is found by "//" but not by "/". Names
  // are compared with their case, and an element reached by several routes is listed once.
  const Case cases[] = {
      {"<ELEMENTS id='r'><ENTRIES id='h'><E id='1'/><X><E id='2'/></X></ENTRIES></ELEMENTS>",
       "//ELEMENTS/ENTRIES//E", "1,2"},
      {"<R><ELEMENTS><ENTRIES id='a'/></ELEMENTS></R>", "//ELEMENTS/ENTRIES", "a"},
      {"<ELEMENTS><X><ENTRIES id='a'/></X></ELEMENTS>", "//ELEMENTS/ENTRIES", ""},
      {"<ELEMENTS><X><ENTRIES id='a'/></X></ELEMENTS>", "//ELEMENTS//ENTRIES", "a"},
      {"<elements><ENTRIES id='a'/></elements>", "//ELEMENTS/ENTRIES", ""},
      {"<ELEMENTS><entries><E id='0'/></entries><ENTRIES id='b'><e id='x'/><E id='2'/></ENTRIES>"
       "</ELEMENTS>",
       "//ELEMENTS/ENTRIES//E", "2"},
      {"<ELEMENTS><E id='out'/><ENTRIES><E id='in'/></ENTRIES></ELEMENTS>", "//ELEMENTS/ENTRIES//E",
       "in"},
      {"<ENTRIES><E id='1'/></ENTRIES>", "//ELEMENTS/ENTRIES//E", ""},
      {"<ELEMENTS><ENTRIES><E id='1'><E id='2'/></E></ENTRIES></ELEMENTS>", "//ELEMENTS/ENTRIES//E",
       "1,2"},
      // Nested pairs: every element once, in document order.
      {"<ELEMENTS><ELEMENTS><ENTRIES id='x'><E id='1'/></ENTRIES></ELEMENTS></ELEMENTS>",
       "//ELEMENTS//ENTRIES", "x"},
      {"<ELEMENTS><ELEMENTS><ENTRIES id='x'><E id='1'/></ENTRIES></ELEMENTS></ELEMENTS>",
       "//ELEMENTS/ENTRIES//E", "1"},
      {"<ELEMENTS><ENTRIES id='o'><E id='1'><ELEMENTS><ENTRIES id='i'><E id='2'/></ENTRIES>"
       "</ELEMENTS></E><E id='3'/></ENTRIES></ELEMENTS>",
       "//ELEMENTS/ENTRIES//E", "1,2,3"},
      {"<ELEMENTS><ENTRIES id='o'><E id='1'><ELEMENTS><ENTRIES id='i'><E id='2'/></ENTRIES>"
       "</ELEMENTS></E><E id='3'/></ENTRIES></ELEMENTS>",
       "//ELEMENTS/ENTRIES", "o,i"},
      {"<ELEMENTS id='r'><ENTRIES id='a'/></ELEMENTS>", "/ELEMENTS", "r"},
      {"<ELEMENTS id='r'><ENTRIES id='a'/></ELEMENTS>", "/ENTRIES", ""},
      {"<ELEMENTS id='r'><ENTRIES id='a'/></ELEMENTS>", "ELEMENTS", "r"},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    DomDocument document = LoadText(folder, c.document);
    EXPECT_EQ(Selected(document, c.query), c.ids) << c.document << " " << c.query;
  }
}

TEST(XmlDomTest, RelativeQueriesStartAtTheirNode) {
  ScratchFolder folder;
  DomDocument document =
      LoadText(folder, "<R><A id='a'><B id='1'/><C><B id='2'/></C></A><B id='3'/></R>");
  DomNode a = document.SelectSingleNode(u"//A");
  DomNodeList children = a.SelectNodes(u"B");
  // Only the direct child matches; the B inside C is one level too deep. ASSERT stops the test
  // here if the count is wrong, before Item(0) is used.
  ASSERT_EQ(children.Length(), 1);
  EXPECT_EQ(children.Item(0).Attributes().GetNamedItem(u"id").Text(), u"1");
  EXPECT_EQ(a.SelectNodes(u"//B").Length(), 3);  // "//" at the start means the document
}

// An empty document is enough, since these queries must fail while being parsed, whatever the tree
// holds. The list covers empty paths and steps, predicates, wildcards, attributes, parent steps
// and unions.
TEST(XmlDomTest, RefusesQueriesOutsideItsSubset) {
  DomDocument document = NewDocument();
  for (const char* query : {"", "/", "//", "//E[1]", "//*", "//@W", "a//", "//a/../b", "//a|//b"}) {
    EXPECT_EQ(Raised([&] { document.SelectNodes(Wide(query)); }).code, DomFailure) << query;
  }
}

TEST(XmlDomTest, NullHandlesRaiseInvalidPointer) {
  // Each entry calls one method on a handle made by its default constructor, which refers to
  // nothing. A new method on a handle type belongs in this list.
  const std::vector<std::function<void()>> calls = {
      [] { DomNode().Text(); },
      [] { DomNode().PutText(u"x"); },
      [] { DomNode().Attributes(); },
      [] { DomNode().SelectSingleNode(u"//E"); },
      [] { DomDocument().Load(u"x.xml"); },
      [] { DomDocument().CreateNode(DomElementNode, u"E", u""); },
      [] { DomDocument().ParseError(); },
      [] { DomDocument().Save(u"x.xml"); },
      [] { DomNodeList().Length(); },
      [] { DomNodeList().Item(0); },
      [] { DomAttributeMap().GetNamedItem(u"W"); },
      [] { DomParseError().ErrorCode(); },
  };
  for (const auto& call : calls) {
    const DomError error = Raised(call);
    // The code is a signed number and negative for failures, so it is cast to compare with the
    // hexadecimal literal.
    EXPECT_EQ(static_cast<uint32_t>(error.code), 0x80004003u);
    EXPECT_FALSE(error.source.has_value());
    EXPECT_FALSE(error.description.has_value());
  }
}

// A search without result is not an error: single lookups give a null handle, and SelectNodes
// gives a usable list of length 0. An index outside the list, above or below, also gives a null
// handle. Asking for "w" where only "W" exists shows that attribute names keep their case.
TEST(XmlDomTest, FindingNothingIsANullHandle) {
  ScratchFolder folder;
  DomDocument document = LoadText(folder, "<ELEMENTS><ENTRIES W='1'/></ELEMENTS>");
  DomNode entries = document.SelectSingleNode(u"//ELEMENTS/ENTRIES");
  ASSERT_TRUE(entries);
  EXPECT_FALSE(entries.Attributes().GetNamedItem(u"B"));
  EXPECT_FALSE(entries.Attributes().GetNamedItem(u"w"));
  EXPECT_FALSE(document.SelectSingleNode(u"//E"));
  DomNodeList none = document.SelectNodes(u"//E");
  EXPECT_EQ(none.Length(), 0);
  EXPECT_FALSE(none.Item(0));
  EXPECT_FALSE(document.SelectNodes(u"//ENTRIES").Item(1));
  EXPECT_FALSE(document.SelectNodes(u"//ENTRIES").Item(-1));
  EXPECT_FALSE(document.Attributes());
  EXPECT_FALSE(NewDocument().DocumentElement());
}

TEST(XmlDomTest, BuildsDocumentsAsTheDomDoes) {
  ScratchFolder folder;
  DomDocument document = NewDocument();
  DomNode root = Append(document, document, "R", {{"W", u"1"}, {"B", u"2"}});
  // setNamedItem of a name already there replaces the value in place.
  DomNode again = document.CreateNode(DomAttributeNode, u"W", u"");
  again.PutText(u"9");
  // W keeps its place before B and takes the new value, as the saved bytes below show.
  root.Attributes().SetNamedItem(again);
  // put_text replaces the content.
  root.PutText(u"old");
  root.PutText(u"new");
  document.Save(Wide(folder.File("r.xml")));
  EXPECT_EQ(ReadFile(folder.File("r.xml")), "<R W=\"9\" B=\"2\">new</R>\n");
  EXPECT_EQ(root.Text(), u"new");
  EXPECT_EQ(document.DocumentElement().Text(), u"new");

  // A document takes one root element only.
  EXPECT_EQ(Raised([&] { Append(document, document, "S", {}); }).code, DomFailure);
  DomNode child = Append(document, root, "C", {});
  // Root is already the parent of child, so this would close a cycle in the tree.
  EXPECT_EQ(Raised([&] { child.AppendChild(root); }).code, DomFailure);
  DomDocument other = NewDocument();
  // A node can be appended only within the document that created it.
  EXPECT_EQ(Raised([&] { other.AppendChild(child); }).code, DomInvalidArgument);
  EXPECT_EQ(Raised([&] { document.CreateNode(3, u"T", u""); }).code, DomInvalidArgument);
  EXPECT_EQ(Raised([&] { document.CreateNode(DomElementNode, u"a b", u""); }).code, DomFailure);
  EXPECT_EQ(Raised([&] { document.CreateNode(DomElementNode, u"E", u"urn:x"); }).code,
            DomNotImplemented);
  // The handle is a DomDocument by type but wraps the root element, and an element cannot load.
  EXPECT_EQ(Raised([&] { DomDocument(root.Impl()).Load(u"x"); }).code, DomNoInterface);
}

// A handle must keep the tree it came from alive, not look into whatever the document holds now. A
// failed load also empties the document, and the old handle still reads its text after that.
TEST(XmlDomTest, NodesOutliveALoadOfOtherContent) {
  ScratchFolder folder;
  DomDocument document = LoadText(folder, "<R>first</R>");
  DomNode oldRoot = document.DocumentElement();
  WriteFile(folder.File("second.xml"), "<S>second</S>");
  ASSERT_TRUE(document.Load(Wide(folder.File("second.xml"))));
  EXPECT_EQ(oldRoot.Text(), u"first");
  EXPECT_EQ(document.DocumentElement().Text(), u"second");
  EXPECT_FALSE(document.Load(Wide(folder.File("missing.xml"))));
  EXPECT_FALSE(document.DocumentElement());
  EXPECT_EQ(oldRoot.Text(), u"first");
}

TEST(XmlDomTest, ReportsWhyALoadFailed) {
  struct Case {
    std::string bytes;
    uint32_t code;
    int32_t line;
    int32_t position;
  };
  const Case cases[] = {
      {"", 0xC00CE558, 1, 1},
      {"  \n  ", 0xC00CE558, 2, 3},
      {"<a>\n  <b></c></a>", 0xC00CE56D, 2, 8},
      {"<a><b>", 0x80004005, 1, 6},
      {"<a></a></b>", 0xC00CE56D, 1, 10},
      {"<a/><b/>", 0xC00CE555, 1, 6},
      {"text<a/>", 0xC00CE556, 1, 1},
      {"<a x='1' y></a>", 0x80004005, 1, 12},
      {"<?xml version='1.0'?>\n<!DOCTYPE a [<!ENTITY x 'y'>]><a>&x;</a>", 0x80004005, 2, 11},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    WriteFile(folder.File("bad.xml"), c.bytes);
    DomDocument document = NewDocument();
    EXPECT_FALSE(document.Load(Wide(folder.File("bad.xml")))) << c.bytes;
    DomParseError error = document.ParseError();
    EXPECT_EQ(static_cast<uint32_t>(error.ErrorCode()), c.code) << c.bytes;
    EXPECT_EQ(error.Line(), c.line) << c.bytes;
    EXPECT_EQ(error.LinePosition(), c.position) << c.bytes;
    // The wording is left open for these cases; the exact text is checked for the missing file
    // only.
    EXPECT_FALSE(error.Reason().empty());
    EXPECT_FALSE(document.DocumentElement());
  }
  DomDocument document = NewDocument();
  EXPECT_FALSE(document.Load(Wide(folder.File("missing.xml"))));
  EXPECT_EQ(static_cast<uint32_t>(document.ParseError().ErrorCode()), 0x80004005u);
  EXPECT_EQ(Narrow(document.ParseError().Reason()),
            "The file cannot be read: No such file or directory");
  // A file that was never read has no place to point at, so the line is 0 instead of counting from
  // 1.
  EXPECT_EQ(document.ParseError().Line(), 0);
  EXPECT_FALSE(document.Load(Wide(folder.Path().string())));  // a folder
}

TEST(XmlDomTest, RefusesEveryDtd) {
  ScratchFolder folder;
  WriteFile(folder.File("secret.txt"), "SECRET");
  // An external subset, an external entity, and entities that each repeat the one before several
  // times, so that the text would multiply at every level if expanded.
  const std::string documents[] = {
      "<!DOCTYPE a SYSTEM \"" + folder.File("secret.txt") + "\"><a>x</a>",
      "<!DOCTYPE a [<!ENTITY s SYSTEM \"file://" + folder.File("secret.txt") + "\">]><a>&s;</a>",
      "<!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
      "]><l>&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;</l>",
  };
  for (const std::string& bytes : documents) {
    WriteFile(folder.File("dtd.xml"), bytes);
    DomDocument document = NewDocument();
    EXPECT_FALSE(document.Load(Wide(folder.File("dtd.xml")))) << bytes;
    // The same reason for all three shows that the DTD itself is refused, rather than a file it
    // names or an entity it declares.
    EXPECT_EQ(Narrow(document.ParseError().Reason()), "DTD is prohibited.");
  }
}

// A walk that called itself for each level would need 200000 stack frames, so loading, reading
// text, querying, saving and replacing content all have to work without recursion in depth.
// RunQuery, for one, keeps its levels in a vector.
TEST(XmlDomTest, DeepNestingLoadsQueriesAndSaves) {
  constexpr int Depth = 200000;
  std::string bytes;
  for (int i = 0; i < Depth; ++i) bytes += "<E>";
  bytes += "x";
  for (int i = 0; i < Depth; ++i) bytes += "</E>";
  ScratchFolder folder;
  DomDocument document = LoadText(folder, bytes);
  EXPECT_EQ(document.DocumentElement().Text(), u"x");
  // Every element is an E, so the result has one entry for each level.
  EXPECT_EQ(document.SelectNodes(u"//E").Length(), Depth);
  EXPECT_FALSE(document.SelectSingleNode(u"//ELEMENTS/ENTRIES"));
  document.Save(Wide(folder.File("deep.xml")));
  EXPECT_EQ(ReadFile(folder.File("deep.xml")), bytes + "\n");
  // Replacing the root's text drops all the elements nested in it, which tests their removal at
  // full depth.
  document.DocumentElement().PutText(u"flat");
  EXPECT_EQ(document.DocumentElement().Text(), u"flat");
}

TEST(XmlDomTest, AFailedSaveLeavesTheOldFile) {
  ScratchFolder folder;
  DomDocument document = NewDocument();
  Append(document, document, "R", {});

  const DomError missing =
      Raised([&] { document.Save(Wide(folder.File("no-such-folder/d.xml"))); });
  EXPECT_EQ(static_cast<uint32_t>(missing.code), 0x80070003u);
  ASSERT_TRUE(missing.description.has_value());
  EXPECT_THAT(*missing.description, ::testing::HasSubstr("No such file or directory"));

  // A folder where the file should be: the rename fails and nothing is left behind.
  fs::create_directory(folder.File("taken.xml"));
  // Any failure code will do here, and these are negative.
  EXPECT_LT(Raised([&] { document.Save(Wide(folder.File("taken.xml"))); }).code, 0);
  EXPECT_TRUE(fs::is_directory(folder.File("taken.xml")));

  WriteFile(folder.File("old.xml"), "<OLD/>\n");
  fs::permissions(folder.File("old.xml"), fs::perms::owner_read | fs::perms::owner_write);
  // A save over an existing file replaces its content but must keep its permissions, set above to
  // reading and writing by the owner alone.
  document.Save(Wide(folder.File("old.xml")));
  EXPECT_EQ(ReadFile(folder.File("old.xml")), "<R/>\n");
  EXPECT_EQ(fs::status(folder.File("old.xml")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.Path())) ++files;
  // Counted after two failed saves and a successful one, so a leftover from any of them would
  // show.
  EXPECT_EQ(files, 2);  // taken.xml and old.xml: no temporary files left
}

}  // namespace
}  // namespace brenwick
