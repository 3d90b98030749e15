// Contract test of the XML DOM layer: what every backend must do, run against
// the real implementation in a scratch folder, with expectations that hold for
// MSXML (on Windows and under Wine) and for our own backend alike. What only
// our own backend fixes (its parse-error codes and texts, its limits) is in
// pugixml/backend_test.cpp.
#include "xml/xml_dom.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "xml/xml_dom_test_support.h"

namespace brenwick {
namespace {

using namespace dom_test;

TEST(XmlDomTest, SavesTheBytesMsxmlWrites) {
  SKIP_UNLESS_CODE_PAGE_1252();
  ScratchFolder folder;
  DomDocument document = NewDocument();
  DomNode root = document.CreateNode(DomElementNode, "ELEMENTS", "");
  document.AppendChild(root);
  DomNode entries = Append(document, root, "ENTRIES", {{"W", "2"}, {"B", "3"}});
  const std::string first = "first", cafe = "caf\xE9";
  Append(document, entries, "E", {{"W", "10"}, {"B", "30"}}, &first);
  Append(document, entries, "E", {{"W", "20"}, {"B", "40"}}, &cafe);
  // A node created but never attached is not part of the document.
  document.CreateNode(DomElementNode, "LOOSE", "");
  document.Save(folder.Path("d.xml"));
  EXPECT_EQ(ReadFile(folder.Path("d.xml")),
            "<ELEMENTS><ENTRIES W=\"2\" B=\"3\"><E W=\"10\" B=\"30\">first</E>"
            "<E W=\"20\" B=\"40\">caf\xC3\xA9</E></ENTRIES></ELEMENTS>\n");
  EXPECT_EQ(ReadFile(folder.Path("d.xml")).size(), 105u);
  EXPECT_EQ(SavedBytes({}), "<ELEMENTS><ENTRIES W=\"2\" B=\"3\"/></ELEMENTS>\n");
}

TEST(XmlDomTest, EscapesTextAsMsxmlDoes) {
  struct Case {
    std::string text;
    std::string written;
  };
  const Case cases[] = {
      {"a&b<c>d", "a&amp;b&lt;c&gt;d"},
      {"x]]>y", "x]]&gt;y"},
      {"say \"it's\"", "say \"it's\""},
      {"tab\there\nnext", "tab\there\nnext"},
      {"cr\rlf", "cr&#13;lf"},
      {"a\x01"
       "b\x08"
       "c\x0B"
       "d\x0C"
       "e\x1F"
       "f\x7Fg",
       "abcdef\x7Fg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SavedBytes({c.text}), "<ELEMENTS><ENTRIES W=\"2\" B=\"3\"><E W=\"1\" B=\"2\">" +
                                        c.written + "</E></ENTRIES></ELEMENTS>\n")
        << c.text;
  }
  // A text made only of what is left out leaves the element without content.
  EXPECT_EQ(SavedBytes({"\x01\x02"}),
            "<ELEMENTS><ENTRIES W=\"2\" B=\"3\"><E W=\"1\" B=\"2\"/></ENTRIES></ELEMENTS>\n");
}

TEST(XmlDomTest, AttributeValuesSurviveTheReader) {
  ScratchFolder folder;
  DomDocument document = NewDocument();
  DomNode root = Append(document, document, "R", {{"V", "a\"b<&>\t\n\rc'"}});
  (void)root;
  document.Save(folder.Path("a.xml"));
  EXPECT_EQ(ReadFile(folder.Path("a.xml")), "<R V=\"a&quot;b&lt;&amp;&gt;&#9;&#10;&#13;c'\"/>\n");
  DomDocument loaded = NewDocument();
  ASSERT_TRUE(loaded.Load(folder.Path("a.xml")));
  EXPECT_EQ(loaded.DocumentElement().Attributes().GetNamedItem("V").Text(), "a\"b<&>\t\n\rc'");
}

// Texts beyond ASCII are the code page's: its characters go into the file as
// UTF-8 and come back as the same bytes.
TEST(XmlDomTest, ConvertsBetweenTheCodePageAndTheFile) {
  SKIP_UNLESS_CODE_PAGE_1252();
  EXPECT_EQ(SavedBytes({"\x80\x81\xA0\xE9\xFF"}),
            "<ELEMENTS><ENTRIES W=\"2\" B=\"3\"><E W=\"1\" B=\"2\">"
            "\xE2\x82\xAC\xC2\x81\xC2\xA0\xC3\xA9\xC3\xBF</E></ENTRIES></ELEMENTS>\n");

  // Every byte from 0x80 up, as a text and as an attribute value, kept in
  // the document and read back from its file.
  std::string high;
  for (int value = 0x80; value <= 0xFF; ++value) high += static_cast<char>(value);
  ScratchFolder folder;
  DomDocument document = NewDocument();
  DomNode root = Append(document, document, "R", {{"V", high}}, &high);
  EXPECT_EQ(root.Text(), high);
  document.Save(folder.Path("high.xml"));
  DomDocument loaded = NewDocument();
  ASSERT_TRUE(loaded.Load(folder.Path("high.xml")));
  EXPECT_EQ(loaded.DocumentElement().Text(), high);
  EXPECT_EQ(loaded.DocumentElement().Attributes().GetNamedItem("V").Text(), high);

  struct Case {
    const char* document;
    std::string text;
  };
  const Case cases[] = {
      {"<E>d&#x20AC;</E>", "d\x80"},
      {"<E>\xC2\xA0x\xC2\xA0</E>", "\xA0x\xA0"},  // no-break space is not XML white space
      {"<E>&#x4E2D;</E>", "?"},                   // not in the code page, no best fit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoadText(folder, c.document).DocumentElement().Text(), c.text) << c.document;
  }
}

TEST(XmlDomTest, ReadsElementTextAsMsxmlDoes) {
  struct Case {
    const char* document;
    std::string text;
  };
  const Case cases[] = {
      {"<E>word </E>", "word"},
      {"<E> \t\r\n inner  space \n</E>", "inner  space"},
      {"<E>a&amp;b&lt;c&gt;&#13;d</E>", "a&b<c>\rd"},
      {"<E>&#13;x&#13;</E>", "x"},
      {"<E><![CDATA[  c]]></E>", "  c"},
      {"<E><X>in</X>out<Y><Z>deep</Z></Y></E>", "inoutdeep"},
      {"<E>lead<X>in</X>tail</E>", "leadintail"},
      {"<E>\n  <X/>\n</E>", ""},
      {"<E/>", ""},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    DomDocument document = LoadText(folder, c.document);
    EXPECT_EQ(document.DocumentElement().Text(), c.text) << c.document;
  }
}

TEST(XmlDomTest, LoadedContentIsSavedAndReplacedWhole) {
  ScratchFolder folder;
  DomDocument document = LoadText(folder, "<R>a&amp;b<X a=\"1\">in</X>tail<Y/></R>");
  document.Save(folder.Path("s.xml"));
  EXPECT_EQ(ReadFile(folder.Path("s.xml")), "<R>a&amp;b<X a=\"1\">in</X>tail<Y/></R>\n");
  DomNode root = document.DocumentElement();
  root.PutText("new");
  EXPECT_EQ(root.Text(), "new");
  document.Save(folder.Path("s.xml"));
  EXPECT_EQ(ReadFile(folder.Path("s.xml")), "<R>new</R>\n");
}

// Ids of the elements ReadSelected visits for query, in the order visited.
std::string ReadIds(const DomDocument& document, const char* query) {
  std::string read;
  document.ReadSelected(query, [&](const DomElementReader& element) {
    std::string id = "?";
    element.Attribute("id", id);
    read += (read.empty() ? "" : ",") + id;
    return true;
  });
  return read;
}

// Ids of the elements a query selects, in the order selected.
std::string Selected(const DomDocument& document, const char* query) {
  std::string ids;
  DomNodeList list = document.SelectNodes(query);
  for (int32_t i = 0; i < list.Length(); ++i) {
    DomNode id = list.Item(i).Attributes().GetNamedItem("id");
    ids += (ids.empty() ? "" : ",") + (id ? id.Text() : std::string("?"));
  }
  DomNode first = document.SelectSingleNode(query);
  const std::string firstId = first ? first.Attributes().GetNamedItem("id").Text() : "";
  EXPECT_EQ(firstId, ids.substr(0, ids.find(','))) << query;
  EXPECT_EQ(ReadIds(document, query), ids) << query;
  return ids;
}

TEST(XmlDomTest, PathQueriesSelectExactly) {
  struct Case {
    const char* document;
    const char* query;
    const char* ids;
  };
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
      // A dictionary's shape, leaves of several names in turn.
      {R"(<ELEMENTS><ENTRIES id="h"><E id="1"/><e id="x"/><E id="2"/><X id="y"/><X id="z"/>)"
       R"(<E id="3"/></ENTRIES></ELEMENTS>)",
       "//ELEMENTS/ENTRIES//E", "1,2,3"},
      {R"(<ELEMENTS><ENTRIES id="h"><E id="1"/><X id="y"/><X id="z"/><E id="3"/></ENTRIES>)"
       R"(</ELEMENTS>)",
       "//X", "y,z"},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    // Read first, before a handle call builds the tree of a document that
    // has a dictionary's shape.
    EXPECT_EQ(ReadIds(LoadText(folder, c.document), c.query), c.ids)
        << c.document << " " << c.query;
    DomDocument document = LoadText(folder, c.document);
    EXPECT_EQ(Selected(document, c.query), c.ids) << c.document << " " << c.query;
  }
}

// What ReadSelected hands its visitor is what the handle calls give, entry
// by entry: attributes present and absent, texts whole and cut, nested
// entries, white space kept and dropped.
TEST(XmlDomTest, ReadingASelectionAnswersAsTheHandlesDo) {
  ScratchFolder folder;
  const DomDocument document =
      LoadText(folder,
               "<ELEMENTS><ENTRIES W='2' B='3'><E W='1' B='9'> word </E><E W='5'>nob</E>"
               "<E B='1' W='2'>a <E W='3' B='4'>inner<![CDATA[ c ]]></E> tail</E>"
               "<E W='1' B='1' xml:space='preserve'> kept </E><E W='&amp;x' B='caf&#233;'/>"
               "</ENTRIES></ELEMENTS>");
  const auto describe = [](bool hasW, const std::string& w, bool hasB, const std::string& b,
                           const std::string& prefix, const std::string& whole) {
    return (hasW ? w : "-") + "|" + (hasB ? b : "-") + "|" + prefix + "|" + whole + "\n";
  };
  std::string byHandles;
  const DomNodeList list = document.SelectNodes("//ELEMENTS/ENTRIES//E");
  for (int32_t i = 0; i < list.Length(); ++i) {
    const DomAttributeMap attributes = list.Item(i).Attributes();
    const DomNode w = attributes.GetNamedItem("W");
    const DomNode b = attributes.GetNamedItem("B");
    byHandles += describe(bool(w), w ? w.Text() : "", bool(b), b ? b.Text() : "",
                          list.Item(i).TextPrefix(4), list.Item(i).Text());
  }
  std::string byReader;
  document.ReadSelected("//ELEMENTS/ENTRIES//E", [&](const DomElementReader& element) {
    std::string w, b;
    const bool hasW = element.Attribute("W", w);
    const bool hasB = element.Attribute("B", b);
    byReader +=
        describe(hasW, w, hasB, b, element.TextPrefix(4), element.TextPrefix(std::string::npos));
    return true;
  });
  EXPECT_EQ(byReader, byHandles);
  EXPECT_NE(byHandles.find("1|9|word|word\n"), std::string::npos) << byHandles;
  EXPECT_NE(byHandles.find("5|-|nob|nob\n"), std::string::npos) << byHandles;

  // The visit stops where the visitor says, and what it raises passes through.
  int visited = 0;
  document.ReadSelected("//E", [&](const DomElementReader&) { return ++visited < 2; });
  EXPECT_EQ(visited, 2);
  EXPECT_THROW(document.ReadSelected("//E", [](const DomElementReader&) -> bool { throw 7; }), int);
  // A query from a node reads below it.
  visited = 0;
  document.SelectSingleNode("//ENTRIES").ReadSelected("E", [&](const DomElementReader&) {
    ++visited;
    return true;
  });
  EXPECT_EQ(visited, 5);
}

// Everything a reader can ask of a loaded document, as one text.
std::string EverythingRead(const DomDocument& document) {
  std::string out;
  for (const char* query : {"//ELEMENTS/ENTRIES//E", "//ELEMENTS/ENTRIES", "//ELEMENTS", "//E",
                            "/R/L/E", "ELEMENTS", "//L//X"}) {
    out += std::string(query) + ":";
    document.ReadSelected(query, [&](const DomElementReader& element) {
      for (const char* name : {"W", "B", "R", "id", "X"}) {
        std::string value = "-";
        element.Attribute(name, value);
        out += value + ",";
      }
      out += "[" + element.TextPrefix(3) + "|" + element.TextPrefix(std::string::npos) + "] ";
      return true;
    });
    out += "\n";
  }
  const DomNode root = document.DocumentElement();
  out += "root " + root.Text() + " " + std::to_string(root.SelectNodes("//E").Length()) + "\n";
  return out;
}

// A file in the shape the dictionary writer gives may be read without the
// whole DOM; it must answer as the same file with a blank before its root,
// which every backend reads the general way, down to the bytes it saves.
TEST(XmlDomTest, ADictionaryShapedFileReadsAsAnyOther) {
  const std::string cases[] = {
      "<ELEMENTS><ENTRIES W=\"2\" B=\"3\"><E W=\"1\" B=\"9\">word</E><E W=\"5\" B=\"0\"/>"
      "<E W=\"7\" B=\"1\"></E></ENTRIES></ELEMENTS>\n",
      "<ELEMENTS><ENTRIES W=\"2\" B=\"3\"/></ELEMENTS>",
      // The header's mark of the full reading: present, of another value,
      // before the counts, on an empty list.
      "<ELEMENTS><ENTRIES W=\"2\" B=\"3\" R=\"mode-3\"><E W=\"1\" B=\"9\">word</E>"
      "</ENTRIES></ELEMENTS>\n",
      "<ELEMENTS><ENTRIES W=\"2\" B=\"3\" R=\"mode-2 \"><E W=\"1\" B=\"9\">word</E>"
      "</ENTRIES></ELEMENTS>\n",
      "<ELEMENTS><ENTRIES R=\"mode-3\" W=\"2\" B=\"3\"><E W=\"1\" B=\"9\" R=\"x\">word</E>"
      "</ENTRIES></ELEMENTS>\n",
      "<ELEMENTS><ENTRIES W=\"2\" B=\"3\" R=\"mode-3\"/></ELEMENTS>\n",
      "<ELEMENTS><ENTRIES W=\"2\" B=\"3\" R=\"\"/></ELEMENTS>\n",
      "<ELEMENTS><ENTRIES W=\"2\" B=\"3\"><E W=\"1\" B=\"2\"> "
      "a&amp;b&lt;&gt;&quot;&apos;&#233;&#x20AC; </E>"
      "<E B=\"4\" W=\"3\" X=\"y\">caf\xC3\xA9</E><E W=\"1\">&#32;sp&#9;</E><E W=\"1\" B=\"2\">  "
      "</E>"
      "<E W='1' B='1'>q</E></ENTRIES></ELEMENTS>\n\n",
      "<R><L id=\"l\"><X id=\"1\">x y</X><E id=\"2\">e</E><E id=\"3\">tab\tin</E></L></R>",
      "<ELEMENTS><ENTRIES W=\"2\" B=\"3\"><E W=\"1\" B=\"2\">a<E W=\"3\" "
      "B=\"4\">b</E></E></ENTRIES>"
      "</ELEMENTS> \r\n",
      "<ELEMENTS><ENTRIES W=\"2\" B=\"3\"><E W=\"1\" "
      "B=\"2\">line\r\nend</E><!--c--></ENTRIES></ELEMENTS>",
  };
  ScratchFolder folder;
  for (const std::string& text : cases) {
    const std::string read = EverythingRead(LoadText(folder, text));
    // Saved before anything else reads it.
    LoadText(folder, text).Save(folder.Path("shaped.xml"));
    const DomDocument general = LoadText(folder, " " + text);
    EXPECT_EQ(read, EverythingRead(general)) << text;
    general.Save(folder.Path("general.xml"));
    EXPECT_EQ(ReadFile(folder.Path("shaped.xml")), ReadFile(folder.Path("general.xml"))) << text;
  }
}

TEST(XmlDomTest, RelativeQueriesStartAtTheirNode) {
  ScratchFolder folder;
  DomDocument document =
      LoadText(folder, "<R><A id='a'><B id='1'/><C><B id='2'/></C></A><B id='3'/></R>");
  DomNode a = document.SelectSingleNode("//A");
  DomNodeList children = a.SelectNodes("B");
  ASSERT_EQ(children.Length(), 1);
  EXPECT_EQ(children.Item(0).Attributes().GetNamedItem("id").Text(), "1");
  EXPECT_EQ(a.SelectNodes("//B").Length(), 3);  // "//" at the start means the document
}

TEST(XmlDomTest, RefusesQueriesOutsideItsSubset) {
  DomDocument document = NewDocument();
  for (const char* query : {"", "/", "//", "//E[1]", "//*", "//@W", "a//", "//a/../b", "//a|//b"}) {
    EXPECT_EQ(Raised([&] { document.SelectNodes(query); }).code, DomFailure) << query;
  }
}

TEST(XmlDomTest, NullHandlesRaiseInvalidPointer) {
  const std::vector<std::function<void()>> calls = {
      [] { DomNode().Text(); },
      [] { DomNode().PutText("x"); },
      [] { DomNode().Attributes(); },
      [] { DomNode().SelectSingleNode("//E"); },
      [] { DomNode().ReadSelected("//E", [](const DomElementReader&) { return true; }); },
      [] { DomDocument().Load("x.xml"); },
      [] { DomDocument().CreateNode(DomElementNode, "E", ""); },
      [] { DomDocument().ParseError(); },
      [] { DomDocument().Save("x.xml"); },
      [] { DomNodeList().Length(); },
      [] { DomNodeList().Item(0); },
      [] { DomAttributeMap().GetNamedItem("W"); },
      [] { DomParseError().ErrorCode(); },
  };
  for (const auto& call : calls) {
    const DomError error = Raised(call);
    EXPECT_EQ(static_cast<uint32_t>(error.code), 0x80004003u);
    EXPECT_FALSE(error.source.has_value());
    EXPECT_FALSE(error.description.has_value());
  }
}

TEST(XmlDomTest, FindingNothingIsANullHandle) {
  ScratchFolder folder;
  DomDocument document = LoadText(folder, "<ELEMENTS><ENTRIES W='1'/></ELEMENTS>");
  DomNode entries = document.SelectSingleNode("//ELEMENTS/ENTRIES");
  ASSERT_TRUE(entries);
  EXPECT_FALSE(entries.Attributes().GetNamedItem("B"));
  EXPECT_FALSE(entries.Attributes().GetNamedItem("w"));
  EXPECT_FALSE(document.SelectSingleNode("//E"));
  DomNodeList none = document.SelectNodes("//E");
  EXPECT_EQ(none.Length(), 0);
  EXPECT_FALSE(none.Item(0));
  EXPECT_FALSE(document.SelectNodes("//ENTRIES").Item(1));
  EXPECT_FALSE(document.SelectNodes("//ENTRIES").Item(-1));
  EXPECT_FALSE(document.Attributes());
  EXPECT_FALSE(NewDocument().DocumentElement());
}

TEST(XmlDomTest, BuildsDocumentsAsTheDomDoes) {
  ScratchFolder folder;
  DomDocument document = NewDocument();
  DomNode root = Append(document, document, "R", {{"W", "1"}, {"B", "2"}});
  // setNamedItem of a name already there replaces the value in place.
  DomNode again = document.CreateNode(DomAttributeNode, "W", "");
  again.PutText("9");
  root.Attributes().SetNamedItem(again);
  // put_text replaces the content.
  root.PutText("old");
  root.PutText("new");
  document.Save(folder.Path("r.xml"));
  EXPECT_EQ(root.Text(), "new");
  EXPECT_EQ(document.DocumentElement().Text(), "new");
  DomNode child = Append(document, root, "C", {});
  DomDocument other = NewDocument();
  // Wine's MSXML moves a replaced attribute to the end, accepts a second root
  // element and a node of another document, and lets a node be appended below
  // its own child, after which the process dies: what MSXML documents is
  // checked on Windows and with pugixml only.
  if (!UnderWine()) {
    EXPECT_EQ(ReadFile(folder.Path("r.xml")), "<R W=\"9\" B=\"2\">new</R>\n");
    EXPECT_EQ(Raised([&] { Append(document, document, "S", {}); }).code, DomFailure);
    EXPECT_EQ(Raised([&] { other.AppendChild(child); }).code, DomInvalidArgument);
    EXPECT_EQ(Raised([&] { child.AppendChild(root); }).code, DomFailure);
  }
  EXPECT_EQ(Raised([&] { document.CreateNode(3, "T", ""); }).code, DomInvalidArgument);
  EXPECT_EQ(Raised([&] { document.CreateNode(DomElementNode, "a b", ""); }).code, DomFailure);
  EXPECT_EQ(Raised([&] { document.CreateNode(DomElementNode, "E", "urn:x"); }).code,
            DomNotImplemented);
  EXPECT_EQ(Raised([&] { DomDocument(root.Impl()).Load("x"); }).code, DomNoInterface);
}

// One element appended by AppendElement and by the calls it stands for:
// what each document saves, what the new element reads, what was raised.
struct AppendOutcome {
  std::string saved;
  std::string text;
  std::optional<int32_t> code;
  std::optional<std::string> source;
  std::optional<std::string> description;
  bool operator==(const AppendOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const AppendOutcome& outcome) {
  return out << outcome.saved << " / " << outcome.text << " / " << outcome.code.value_or(0) << " "
             << outcome.description.value_or("");
}

TEST(XmlDomTest, AppendingAnElementBuildsWhatTheHandleCallsBuild) {
  using Attributes = std::vector<std::pair<const char*, std::string>>;
  enum class Parent { List, Null, Attribute, Document, OtherDocument };
  struct Case {
    const char* name;
    Attributes attributes;
    std::optional<std::string> text;
    Parent parent = Parent::List;
  };
  const Case cases[] = {
      {"E", {{"W", "1"}, {"B", "2"}}, "first"},
      {"E", {}, std::nullopt},
      {"E", {{"W", ""}}, ""},
      {"E", {{"W", "1"}, {"W", "9"}}, "replaced in place"},
      {"E", {{"W", "a&b<\"'>"}}, "a&b<c>]]>d"},
      {"E", {{"B", "caf\xE9"}}, "caf\xE9"},
      {"E", {{"xml:space", "preserve"}}, "  kept  "},
      {"a b", {{"W", "1"}}, "bad element name"},
      {"E", {{"W", "1"}, {"1x", "2"}}, "bad attribute name"},
      {"E", {{"W", "1"}}, "no parent", Parent::Null},
      {"E", {{"W", "1"}}, "an attribute for a parent", Parent::Attribute},
      {"E", {}, "a second root", Parent::Document},
      {"E", {}, "another document's parent", Parent::OtherDocument},
  };
  for (const Case& c : cases) {
    // Wine's MSXML accepts a second root element and a node of another
    // document (see BuildsDocumentsAsTheDomDoes).
    if (UnderWine() && (c.parent == Parent::Document || c.parent == Parent::OtherDocument)) {
      continue;
    }
    AppendOutcome outcomes[2];
    for (const bool bulk : {false, true}) {
      ScratchFolder folder;
      DomDocument document = NewDocument();
      DomDocument other = NewDocument();
      DomNode root = Append(document, document, "ELEMENTS", {});
      DomNode list = Append(document, root, "ENTRIES", {{"W", "2"}});
      DomNode parent = c.parent == Parent::List ? list
                       : c.parent == Parent::Attribute
                           ? document.CreateNode(DomAttributeNode, "A", "")
                       : c.parent == Parent::Document      ? DomNode(document)
                       : c.parent == Parent::OtherDocument ? Append(other, other, "O", {})
                                                           : DomNode();
      AppendOutcome& outcome = outcomes[bulk];
      try {
        DomNode element;
        if (bulk) {
          std::vector<DomAttributeText> attributes;
          for (const auto& [name, value] : c.attributes) attributes.push_back({name, value});
          element = document.AppendElement(parent, c.name, attributes, c.text);
        } else {
          element = Append(document, parent, c.name, c.attributes, c.text ? &*c.text : nullptr);
        }
        outcome.text = element.Text();
      } catch (const DomError& error) {
        outcome.code = error.code;
        outcome.source = error.source;
        outcome.description = error.description;
      }
      // The document goes on as before.
      Append(document, list, "E", {{"W", "3"}});
      document.Save(folder.Path("d.xml"));
      outcome.saved = ReadFile(folder.Path("d.xml"));
    }
    EXPECT_EQ(outcomes[1], outcomes[0]) << c.name << " " << c.text.value_or("(no text)");
    // The cases from the bad element name on are refused.
    EXPECT_EQ(outcomes[0].code.has_value(), &c >= &cases[7]) << *c.text;
  }
}

// The same document built with the handle calls and with AppendElement,
// whose elements a backend may keep aside until a call needs them: what it
// saves and what every reader gets must agree, before and after reading.
TEST(XmlDomTest, ElementsAppendedInOneCallReadAndSaveAsAnyOther) {
  using Attributes = std::vector<std::pair<const char*, std::string>>;
  struct Built {
    DomDocument document = NewDocument();
    std::vector<DomNode> elements;
  };
  const auto build = [](bool oneCall) {
    Built built;
    const auto add = [&](const DomNode& parent, const char* name, const Attributes& attributes,
                         std::optional<std::string> text) {
      std::vector<DomAttributeText> given;
      for (const auto& [attribute, value] : attributes) given.push_back({attribute, value});
      built.elements.push_back(
          oneCall ? built.document.AppendElement(parent, name, given, text)
                  : Append(built.document, parent, name, attributes, text ? &*text : nullptr));
      return built.elements.back();
    };
    const DomNode root = add(built.document, "ELEMENTS", {}, std::nullopt);
    const DomNode entries = add(root, "ENTRIES", {{"W", "2"}, {"B", "3"}}, std::nullopt);
    add(entries, "E", {{"W", "1"}, {"B", "2"}}, "first");
    add(entries, "E", {{"W", "1"}, {"B", "4"}, {"W", "5"}}, "a&b<c>\"d\"\r\te");
    add(entries, "E", {{"id", "q\"\t\n<"}}, "");
    add(entries, "E", {}, std::nullopt);
    add(entries, "E", {{"xml:space", "preserve"}}, "  spaced  ");
    add(entries, "E", {}, "\x01\x02");
    add(root, "TAIL", {}, "another parent");
    add(entries, "E", {{"W", "7"}}, "after the tail");
    add(built.elements[2], "X", {}, "below an element appended before");
    add(entries, "E", {}, "last");
    return built;
  };
  ScratchFolder folder;
  const auto saved = [&](const DomDocument& document) {
    document.Save(folder.Path("d.xml"));
    return ReadFile(folder.Path("d.xml"));
  };
  const Built handles = build(false);
  const Built oneCall = build(true);
  EXPECT_EQ(saved(oneCall.document), saved(handles.document));
  for (size_t i = 0; i < handles.elements.size(); ++i) {
    EXPECT_EQ(oneCall.elements[i].Text(), handles.elements[i].Text()) << i;
  }
  EXPECT_EQ(EverythingRead(oneCall.document), EverythingRead(handles.document));
  EXPECT_EQ(saved(oneCall.document), saved(handles.document));

  // An element appended so outlives a load of other content, as any node.
  DomDocument document = NewDocument();
  const DomNode root = document.AppendElement(document, "R", {}, std::nullopt);
  const DomNode leaf = document.AppendElement(root, "L", {}, "kept");
  WriteFile(folder.Path("other.xml"), "<O/>");
  ASSERT_TRUE(document.Load(folder.Path("other.xml")));
  EXPECT_EQ(leaf.Text(), "kept");
  EXPECT_EQ(root.Text(), "kept");
}

TEST(XmlDomTest, NodesOutliveALoadOfOtherContent) {
  // The second pair has the dictionary file's shape.
  for (const auto& [first, second] : {std::pair{"<R>first</R>", "<S>second</S>"},
                                      std::pair{"<R><L>first</L></R>", "<S><L>second</L></S>"}}) {
    ScratchFolder folder;
    DomDocument document = LoadText(folder, first);
    DomNode oldRoot = document.DocumentElement();
    WriteFile(folder.Path("second.xml"), second);
    ASSERT_TRUE(document.Load(folder.Path("second.xml")));
    EXPECT_EQ(oldRoot.Text(), "first");
    EXPECT_EQ(document.DocumentElement().Text(), "second");
    EXPECT_FALSE(document.Load(folder.Path("missing.xml")));
    EXPECT_FALSE(document.DocumentElement());
    EXPECT_EQ(oldRoot.Text(), "first");
  }
}

TEST(XmlDomTest, ReportsThatALoadFailed) {
  ScratchFolder folder;
  for (const char* bytes : BadDocuments) {
    WriteFile(folder.Path("bad.xml"), bytes);
    DomDocument document = NewDocument();
    EXPECT_FALSE(document.Load(folder.Path("bad.xml"))) << bytes;
    DomParseError error = document.ParseError();
    EXPECT_LT(error.ErrorCode(), 0) << bytes;
    EXPECT_FALSE(error.Reason().empty()) << bytes;
    EXPECT_FALSE(document.DocumentElement()) << bytes;
  }
  DomDocument document = NewDocument();
  EXPECT_FALSE(document.Load(folder.Path("missing.xml")));
  EXPECT_LT(document.ParseError().ErrorCode(), 0);
  EXPECT_FALSE(document.Load(folder.Folder().string()));  // a folder
}

TEST(XmlDomTest, RefusesEveryDtd) {
  ScratchFolder folder;
  WriteFile(folder.Path("secret.txt"), "SECRET");
  const std::string documents[] = {
      "<!DOCTYPE a SYSTEM \"" + folder.Path("secret.txt") + "\"><a>x</a>",
      "<!DOCTYPE a [<!ENTITY s SYSTEM \"file://" + folder.Path("secret.txt") + "\">]><a>&s;</a>",
      "<!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
      "]><l>&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;</l>",
  };
  for (const std::string& bytes : documents) {
    WriteFile(folder.Path("dtd.xml"), bytes);
    DomDocument document = NewDocument();
    EXPECT_FALSE(document.Load(folder.Path("dtd.xml"))) << bytes;
    EXPECT_FALSE(document.DocumentElement()) << bytes;
    EXPECT_FALSE(document.ParseError().Reason().empty()) << bytes;
  }
}

TEST(XmlDomTest, AFailedSaveLeavesTheOldFile) {
  ScratchFolder folder;
  DomDocument document = NewDocument();
  Append(document, document, "R", {});

  const DomError missing = Raised([&] { document.Save(folder.Path("no-such-folder/d.xml")); });
  EXPECT_EQ(static_cast<uint32_t>(missing.code), 0x80070003u);
  EXPECT_TRUE(missing.description.has_value());

  // A folder where the file should be: the rename fails and nothing is left behind.
  fs::create_directory(folder.Path("taken.xml"));
  EXPECT_LT(Raised([&] { document.Save(folder.Path("taken.xml")); }).code, 0);
  EXPECT_TRUE(fs::is_directory(folder.Path("taken.xml")));

  WriteFile(folder.Path("old.xml"), "<OLD/>\n");
  document.Save(folder.Path("old.xml"));
  EXPECT_EQ(ReadFile(folder.Path("old.xml")), "<R/>\n");
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.Folder())) ++files;
  EXPECT_EQ(files, 2);  // taken.xml and old.xml: no temporary files left
}

}  // namespace
}  // namespace brenwick
