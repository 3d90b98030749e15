// Contract test of the XML DOM layer on files people make by hand or with
// other tools: every backend must refuse, decode and read each of them as
// MSXML 3 does. Each file is a root R holding one entry E; what counts is
// whether it loads and, if it does, the text of its first E (or of R when it
// has none). Where Wine's MSXML answers otherwise than MSXML documents, the
// case says so and is checked off Wine only.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "xml/xml_dom.h"
#include "xml/xml_dom_test_support.h"

namespace brenwick {
namespace {

using namespace dom_test;

// One row of the table below. The test writes bytes to a file, loads it and compares the outcome
// with text; what names the row in failure messages, which is needed because one loop runs the
// rows under a single test name.
struct CraftedFile {
  const char* what;
  // A std::string and not a C string because the UTF-16 rows hold zero bytes, at which a C string
  // would end.
  std::string bytes;
  // The text read, or nothing when the file must be refused.
  std::optional<std::string> text;
  // Last and defaulted, so that a row leaves it out unless Wine's answer differs. The test skips a
  // marked row under Wine and still checks it elsewhere.
  bool wineDiffers = false;
};

// Lets a row say what it expects in a word; it converts to an empty optional in CraftedFile::text.
// That is not the same as an expected text of "", which would mean that the file loads and its
// entry is empty.
constexpr std::nullopt_t Refused = std::nullopt;

// R > E holding content.
std::string Entry(const std::string& content) { return "<R><E>" + content + "</E></R>"; }

// Puts a byte-order mark first and then widens each byte to a 16-bit unit whose high byte is zero.
// That is right for ASCII and for the Latin-1 range: "\xE9" becomes E9 00 in little-endian order,
// which is U+00E9. A byte such as 0x80 would become U+0080 and not the euro sign, so it has no
// place here.
std::string Utf16(const std::string& ascii, bool bigEndian) {
  // The mark is U+FEFF, high byte first in big-endian order. It takes two bytes, which is why the
  // row without a mark cuts it off with substr(2).
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii) {
    // The zero high byte goes before the character in big-endian order and after it in
    // little-endian order: "E" is 00 45 or 45 00.
    if (bigEndian) out += '\0';
    out += c;
    if (!bigEndian) out += '\0';
  }
  return out;
}

// Expected texts are Windows-1252 bytes, whatever the file's encoding. Byte A4 in ISO-8859-15 is
// the euro sign, so that row expects "\x80"; E9 in Windows-1251 is a Cyrillic letter that
// Windows-1252 lacks, so it comes back as "?". In a new row, mind that a \x escape takes in every
// hex digit after it: "a\x01z" works because z is none, but a letter from a to f or a digit there
// needs a split literal.
const CraftedFile CraftedFiles[] = {
    // Not well-formed.
    {"a bare & in text", Entry("a & b"), Refused},
    {"a bare < in text", Entry("a < b"), Refused},
    {"a < in an attribute value", "<R><E a='x<y'>t</E></R>", Refused},
    {"a bare & in an attribute value", "<R><E a='x&y'>t</E></R>", Refused},
    {"an undeclared entity", Entry("&bogus;"), Refused},
    {"a reference without its semicolon", Entry("&amp"), Refused},
    {"]]> in text", Entry("a]]>b"), Refused},
    {"a character reference to a control", Entry("&#1;"), Refused},
    {"a character reference to NUL", Entry("&#0;"), Refused},
    {"a character reference to a surrogate", Entry("&#xD800;"), Refused},
    {"a character reference to U+FFFE", Entry("&#xFFFE;"), Refused},
    {"a character reference beyond Unicode", Entry("&#x110000;"), Refused},
    {"a character reference without digits", Entry("&#x;"), Refused},
    {"a character reference with a letter", Entry("&#12a;"), Refused},
    {"a raw control byte in text", Entry("a\x01z"), Refused},
    {"a raw control byte in an attribute", "<R><E a='\x02'>t</E></R>", Refused},
    {"a raw control byte after the root", "<R><E>x</E></R>\x01", Refused},
    {"a duplicate attribute", "<R><E a='1' a='2'>t</E></R>", Refused},
    {"attributes without white space between", "<R><E a='1'b='2'>t</E></R>", Refused},
    {"an unquoted attribute value", "<R><E a=1>t</E></R>", Refused},
    {"a name starting with a digit", "<R><1E>t</1E></R>", Refused},
    {"white space before an end tag's name", "<R><E>t</ E></R>", Refused},
    {"-- inside a comment", "<R><E>t</E><!-- a -- b --></R>", Refused},
    {"a comment ending in --->", "<R><E>t</E><!-- a ---></R>", Refused},
    {"text after the root", "<R><E>t</E></R>junk", Refused},
    {"a Latin-1 byte in UTF-8", Entry("caf\xE9"), Refused},
    {"an overlong UTF-8 form", Entry("\xC0\xAF"), Refused},
    {"a surrogate in UTF-8", Entry("\xED\xA0\x80"), Refused},
    {"U+FFFE in UTF-8", Entry("\xEF\xBF\xBE"), Refused},
    {"white space before the XML declaration", " <?xml version='1.0'?>" + Entry("x"), Refused},
    {"a line before the XML declaration", "\n<?xml version='1.0'?>" + Entry("x"), Refused},
    {"an XML declaration inside the root", "<R><?xml version='1.0'?><E>x</E></R>", Refused},
    {"an XML declaration after the root", Entry("x") + "<?xml version='1.0'?>", Refused},
    {"an XML declaration in upper case", "<?XML version='1.0'?>" + Entry("x"), Refused},
    {"a processing instruction named xml in mixed case", "<R><?XmL x?><E>x</E></R>", Refused},
    {"an XML declaration without a version", "<?xml encoding='UTF-8'?>" + Entry("x"), Refused},
    {"an XML declaration of version 2.0", "<?xml version='2.0'?>" + Entry("x"), Refused},
    {"a standalone that is neither yes nor no",
     "<?xml version='1.0' standalone='maybe'?>" + Entry("x"), Refused},
    {"pseudo-attributes without white space between",
     "<?xml version='1.0'encoding='UTF-8'?>" + Entry("x"), Refused},
    {"a document type declaration", "<R/><!DOCTYPE R>", Refused},
    {"the same attribute through two prefixes of one namespace",
     "<R xmlns:a='u' xmlns:b='u'><E a:x='1' b:x='2'>t</E></R>", Refused},
    // Wine's MSXML lets these namespace errors through.
    {"an undeclared element prefix", "<R><a:E>t</a:E></R>", Refused, true},
    {"an undeclared attribute prefix", "<R><E a:b='1'>t</E></R>", Refused, true},
    {"a prefix declared on a sibling only", "<R><a:X xmlns:a='u'/><a:E>t</a:E></R>", Refused, true},
    {"a name with two colons", "<R><a:b:E xmlns:a='u'>t</a:b:E></R>", Refused, true},
    {"a name starting with a colon", "<R><:E>t</:E></R>", Refused, true},

    // Well-formed neighbours.
    {"> in text and attribute values", "<R><E a='x>y'>a>b</E></R>", "a>b"},
    {"]] not followed by >", Entry("a]]b"), "a]]b"},
    {"DEL is a character", Entry("a\x7Fz"), "a\x7Fz"},
    {"every predefined entity and character references",
     Entry("&lt;&gt;&amp;&apos;&quot;&#65;&#x42;&#xE9;"), "<>&'\"AB\xE9"},
    {"white space character references are trimmed too", Entry("&#x9;x&#xA;&#32;"), "x"},
    {"a processing instruction named xml-stylesheet", "<R><?xml-stylesheet href='a'?><E>x</E></R>",
     "x"},
    {"an end tag with white space before >", "<R><E>x</E ></R>", "x"},
    {"a prefix declared on an ancestor", "<R xmlns:a='u'><a:E a:b='1'>x</a:E></R>", "x"},
    {"the xml prefix needs no declaration", "<R><E xml:lang='en'>x</E></R>", "x"},
    {"one local name in two namespaces", "<R xmlns:a='u' xmlns:b='v'><E a:x='1' b:x='2'>x</E></R>",
     "x"},
    {"an XML declaration of version 1.1", "<?xml version='1.1'?>" + Entry("x"), "x"},
    {"a full XML declaration with white space before ?>",
     "<?xml version='1.0' encoding='UTF-8' standalone='yes' ?>" + Entry("x"), "x"},
    {"line ends after the root", Entry("x") + "\n\r\n", "x"},

    // Encodings.
    {"a byte-order mark", "\xEF\xBB\xBF" + Entry("bom"), "bom"},
    {"Windows-1252 declared",
     "<?xml version='1.0' encoding='windows-1252'?>" + Entry("caf\xE9 \x80"), "caf\xE9 \x80"},
    {"ISO-8859-1 declared, in upper case",
     "<?xml version='1.0' encoding='ISO-8859-1'?>" + Entry("caf\xE9"), "caf\xE9"},
    {"Windows-1251 declared: a letter the code page lacks",
     "<?xml version='1.0' encoding='windows-1251'?>" + Entry("caf\xE9"), "caf?"},
    {"ISO-8859-15 declared: the euro sign at A4",
     "<?xml version='1.0' encoding='iso-8859-15'?>" + Entry("\xA4"), "\x80"},
    {"US-ASCII declared with ASCII only",
     "<?xml version='1.0' encoding='us-ascii'?>" + Entry("cafe"), "cafe"},
    {"US-ASCII declared with a byte beyond it",
     "<?xml version='1.0' encoding='us-ascii'?>" + Entry("caf\xE9"), Refused},
    {"UTF-8 declared with a Latin-1 byte",
     "<?xml version='1.0' encoding='utf-8'?>" + Entry("caf\xE9"), Refused},
    {"an encoding the system does not know", "<?xml version='1.0' encoding='bogus'?>" + Entry("x"),
     Refused},
    {"an alias MSXML does not know", "<?xml version='1.0' encoding='latin1'?>" + Entry("x"),
     Refused},
    {"UTF-16 declared in a file of single bytes",
     "<?xml version='1.0' encoding='UTF-16'?>" + Entry("x"), Refused},
    // Wine decodes the file as the declaration says, over its byte-order mark.
    {"a byte-order mark of UTF-8 and Windows-1252 declared",
     "\xEF\xBB\xBF<?xml version='1.0' encoding='windows-1252'?>" + Entry("caf\xC3\xA9"), Refused,
     true},
    {"UTF-16 little-endian with a byte-order mark", Utf16(Entry("\xE9"), false), "\xE9"},
    {"UTF-16 big-endian with a byte-order mark", Utf16(Entry("\xE9"), true), "\xE9"},
    {"UTF-16 little-endian declared, no byte-order mark",
     Utf16("<?xml version='1.0' encoding='UTF-16'?>" + Entry("x"), false).substr(2), "x"},

    // White space.
    {"xml:space='preserve' on the entry", "<R><E xml:space='preserve'> a b </E></R>", " a b "},
    {"xml:space='preserve' on an ancestor", "<R xml:space='preserve'><E> a b </E></R>", " a b "},
    {"xml:space='default' inside 'preserve'",
     "<R xml:space='preserve'><E xml:space='default'> a b </E></R>", "a b"},
    {"xml:space of another value", "<R><E xml:space='bogus'> a b </E></R>", "a b"},
    {"a preserved line end alone", "<R><E xml:space='preserve'>\n</E></R>", "\n"},
    {"preserved white space between elements", "<R xml:space='preserve'><E>a<X/> <Y/>b</E></R>",
     "a b"},
    {"a CDATA section keeps its white space", Entry("<![CDATA[ a ]]>"), " a "},
    {"white space around a CDATA section", Entry(" <![CDATA[ a ]]> "), " a "},
    {"a CDATA section of white space only", Entry("<![CDATA[ ]]>"), " "},
    {"text around a CDATA section", Entry("x <![CDATA[ a ]]> y"), "x  a  y"},
    {"a CDATA section in a child keeps its white space", Entry("<x><![CDATA[ a ]]></x> "), " a "},
    {"a child holding white space only", Entry("ab<x> </x>cd"), "ab cd"},
    {"a child holding a line end only", Entry("ab<x>\n</x>cd"), "ab cd"},
    {"white space between two children", Entry("ab<x/> <y/>cd"), "ab cd"},
    {"a white space character reference between children", Entry("a<x/>&#32;<y/>b"), "a b"},
    {"white space between comments", Entry("a<!-- c --> <!-- d -->b"), "a b"},
    {"white space next to text stays as it is", Entry("ab <x/> cd"), "ab  cd"},
    {"white space first in a child that then has text", Entry("a<x> <y/>b</x>"), "ab"},
    {"white space after an empty CDATA section", Entry("a<![CDATA[]]> <x/>b"), "a b"},
    {"a preserved child of white space only", Entry("a<x xml:space='preserve'> </x>b"), "a b"},
    {"white space at the ends around a child", Entry(" <x>a</x> "), "a"},
    {"a comment and a processing instruction are no text", Entry("a<!-- c -->b<?p d?>c"), "abc"},
    {"line ends inside text", Entry("a\r\nb\rc  d"), "a\nb\nc  d"},
};

// Takes each row through one file and one document: load, compare the outcome with the row, then
// read the entry whole and by prefix. The checks are EXPECT and not ASSERT, so a row that fails
// does not hide the results of the rows after it.
TEST(XmlDomTest, ReadsCraftedFilesAsMsxmlDoes) {
  // The table spells its expected texts in Windows-1252, so under another code page a right answer
  // such as the byte for U+00E9 would not match.
  SKIP_UNLESS_CODE_PAGE_1252();
  ScratchFolder folder;
  for (const CraftedFile& c : CraftedFiles) {
    if (c.wineDiffers && UnderWine()) continue;
    // The rows share one file name, each overwriting the file of the row before. The document is
    // new for each row, so neither content nor a parse error is carried over from an earlier load.
    WriteFile(folder.Path("crafted.xml"), c.bytes);
    DomDocument document = NewDocument();
    const bool loaded = document.Load(folder.Path("crafted.xml"));
    EXPECT_EQ(loaded, c.text.has_value()) << c.what;
    if (!loaded) {
      // Tests the sign of the code and the presence of a reason, not their values, because the
      // backends have their own codes and wording.
      EXPECT_LT(document.ParseError().ErrorCode(), 0) << c.what;
      EXPECT_FALSE(document.ParseError().Reason().empty()) << c.what;
      EXPECT_FALSE(document.DocumentElement()) << c.what;
      continue;
    }
    // Reached when a file loaded although it should be refused. The comparison of loaded with the
    // row has reported that already; going on would dereference an empty optional.
    if (!c.text) continue;
    DomNode entry = document.SelectSingleNode("//E");
    // The query matches the name E exactly, so it finds nothing in the row whose entry is a:E. The
    // root is read instead, and its text is that of its one child, "x".
    if (!entry) entry = document.DocumentElement();
    EXPECT_EQ(entry.Text(), *c.text) << c.what;
    // Cuts the text at each length from nothing to the whole: "a]]b" is asked for as "", "a",
    // "a]", "a]]" and "a]]b". A prefix that ends in white space must keep it, since trimming
    // belongs to the whole text and not to the cut.
    for (size_t length = 0; length <= c.text->size(); ++length) {
      EXPECT_EQ(entry.TextPrefix(length), c.text->substr(0, length)) << c.what;
    }
  }
}

// A prefix of a text holding more than its own element: nested elements,
// texts that end in white space and CDATA sections, long runs.
TEST(XmlDomTest, ATextPrefixIsTheStartOfTheText) {
  // Expected prefixes are cut from what Text() returns and not written out, so this test needs no
  // particular code page. It shows that the two calls agree; whether the text itself is right is
  // for the table above to show.
  ScratchFolder folder;
  // In the fourth document the run of 100 spaces counts as one space between the texts around it,
  // so the text has 102 bytes and not 201. A reader that stops early must therefore count the
  // bytes it gives, not those it passes.
  const std::string documents[] = {
      "<E>ab<E>cd  <E>  ef</E></E>  gh</E>",
      "<E>  <X>ab  </X>  <Y> </Y><![CDATA[  ]]>cd </E>",
      "<E xml:space='preserve'>  ab <X> cd </X>  </E>",
      "<E>" + std::string(100, 'x') + "<X>" + std::string(100, ' ') + "</X>y</E>",
      "<E>caf&#xE9;&#x4E2D;&#x1F600;<X>tail</X></E>",
  };
  for (const std::string& bytes : documents) {
    // The document handle is a temporary that goes at the end of this statement; root alone keeps
    // the content alive for the loop.
    const DomNode root = LoadText(folder, bytes).DocumentElement();
    const std::string text = root.Text();
    // Goes one past the end, where substr gives the whole text, so a limit greater than the text
    // must do the same. The first document's text has 14 bytes, so lengths 0 to 15 are asked for.
    for (size_t length = 0; length <= text.size() + 1; ++length) {
      EXPECT_EQ(root.TextPrefix(length), text.substr(0, length)) << bytes << " " << length;
    }
  }
}

// Nested elements give each its own text whatever order they are read in
// (a reader may keep texts it read whole for later ones).
TEST(XmlDomTest, NestedTextsAgreeInAnyReadingOrder) {
  // Reads the entries of one document from the outermost in, and those of a second document with
  // the same content from the last back. A text kept from one read and wrongly used for another
  // would make the two disagree.
  ScratchFolder folder;
  const std::string documents[] = {
      "<R><E>a<E> <E>b</E> </E><E><![CDATA[ c ]]></E>  d<E/> <E>e</E></E></R>",
      "<R><E xml:space='preserve'> <E> x </E><E xml:space='default'> y </E> </E></R>",
      "<R><E><E><E><E>deep</E></E></E> <E> </E>tail</E></R>",
      "<R><E> <E><![CDATA[]]></E> <E>a</E><!-- c --> <E>b</E></E></R>",
  };
  for (const std::string& bytes : documents) {
    const DomDocument forward = LoadText(folder, bytes);
    const DomNodeList outerFirst = forward.SelectNodes("//E");
    std::vector<std::string> texts;
    for (int32_t i = 0; i < outerFirst.Length(); ++i) texts.push_back(outerFirst.Item(i).Text());
    // Loaded anew so that nothing read through forward can help or spoil the reads in the other
    // direction.
    const DomDocument backward = LoadText(folder, bytes);
    const DomNodeList innerFirst = backward.SelectNodes("//E");
    // Both lists are in document order, so the same index means the same element. The index is
    // signed, which lets the loop end after 0.
    for (int32_t i = innerFirst.Length() - 1; i >= 0; --i) {
      EXPECT_EQ(innerFirst.Item(i).Text(), texts[static_cast<size_t>(i)]) << bytes << " " << i;
      // Asked right after the whole text of the same element, so a backend that keeps texts may
      // answer from what it kept.
      EXPECT_EQ(innerFirst.Item(i).TextPrefix(2), texts[static_cast<size_t>(i)].substr(0, 2))
          << bytes << " " << i;
    }
    // A change of the document forgets what was read.
    outerFirst.Item(outerFirst.Length() - 1).PutText("new");
    // The changed entry lies below the root, and none of the documents holds "new" beforehand. A
    // text kept from before the change would lack it. The search looks for a part because the
    // texts around the entry differ from document to document.
    EXPECT_NE(forward.DocumentElement().Text().find("new"), std::string::npos) << bytes;
  }
}

// The text of an element depends on its own scope: the root of a preserved
// entry trims, and the document trims even a preserved root.
TEST(XmlDomTest, EachNodeTrimsByItsOwnScope) {
  // The same " a " has to come back trimmed or whole depending on the node asked, so a trimmed
  // text kept for one node cannot serve its parent.
  ScratchFolder folder;
  DomDocument document = LoadText(folder, "<R><E xml:space='preserve'> a </E></R>");
  EXPECT_EQ(document.DocumentElement().Text(), "a");
  document = LoadText(folder, "<R xml:space='preserve'> a </R>");
  EXPECT_EQ(document.DocumentElement().Text(), " a ");
  // The attribute stands on the root element, and the document node is above it and so outside its
  // scope.
  EXPECT_EQ(document.Text(), "a");
}

// White space only between elements is no content of a loaded document,
// unless it is preserved.
TEST(XmlDomTest, SavesALoadedDocumentWithoutItsBlankTexts) {
  ScratchFolder folder;
  // Each pair is the file loaded and the bytes saved. In the first, X held a blank text only and
  // so becomes self-closing, while "a " and " b" keep their spaces because they hold more than
  // white space. The second uses double quotes, as Save writes them, so that it comes back
  // unchanged but for the final line end. The third shows that trimming is done by Text() and not
  // to the content: " a " is saved whole, and the CDATA section stays one.
  const std::string cases[][2] = {
      {"<R>\n  <X> </X>\n  <Y>a <Z/> b</Y>\n</R>", "<R><X/><Y>a <Z/> b</Y></R>\n"},
      {"<R xml:space=\"preserve\">\n  <X> </X>\n</R>",
       "<R xml:space=\"preserve\">\n  <X> </X>\n</R>\n"},
      {"<R><E> a </E><![CDATA[ c ]]></R>", "<R><E> a </E><![CDATA[ c ]]></R>\n"},
  };
  for (const auto& [bytes, saved] : cases) {
    DomDocument document = LoadText(folder, bytes);
    document.Save(folder.Path("out.xml"));
    EXPECT_EQ(ReadFile(folder.Path("out.xml")), saved) << bytes;
  }
}

}  // namespace
}  // namespace brenwick
