// Helpers of the XML DOM tests: documents built or loaded in one call, and
// the scratch folders and files of the tests' support.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/code_page.h"
#include "platform/file_system.h"
#include "test_support/scratch_folder.h"
#include "xml/xml_dom.h"

namespace brenwick::dom_test {

namespace fs = std::filesystem;

// Expectations about bytes beyond ASCII are those of code page 1252, the one
// every build here runs with (Windows tests pin it through LC_ALL).
#define SKIP_UNLESS_CODE_PAGE_1252() \
  if (AnsiCodePage() != 1252) GTEST_SKIP() << "ANSI code page " << AnsiCodePage()

using testing_support::ScratchFolder;
using testing_support::UnderWine;

inline void WriteFile(const std::string& path, const std::string& bytes) {
  testing_support::WriteBytes(path, bytes);
}

inline std::string ReadFile(const std::string& path) { return testing_support::ReadBytes(path); }

// The system's files, for every document of the tests (it holds no state).
inline FileSystem& TestFiles() {
  static SystemFileSystem files;
  return files;
}

inline DomDocument NewDocument() {
  DomDocument document;
  EXPECT_EQ(CreateDomInstance(document, TestFiles()), 0);
  return document;
}

// Element with attributes (in order) and an optional text, appended to parent.
inline DomNode Append(const DomDocument& document, const DomNode& parent, const char* name,
                      std::vector<std::pair<const char*, std::string>> attributes,
                      const std::string* text = nullptr) {
  DomNode element = document.CreateNode(DomElementNode, name, "");
  DomAttributeMap map = element.Attributes();
  for (const auto& [attributeName, value] : attributes) {
    DomNode attribute = document.CreateNode(DomAttributeNode, attributeName, "");
    attribute.PutText(value);
    map.SetNamedItem(attribute);
  }
  if (text != nullptr) element.PutText(*text);
  parent.AppendChild(element);
  return element;
}

// The bytes a save writes for ELEMENTS > ENTRIES(W, B) > one E per text.
inline std::string SavedBytes(const std::vector<std::string>& texts) {
  ScratchFolder folder;
  DomDocument document = NewDocument();
  DomNode root = document.CreateNode(DomElementNode, "ELEMENTS", "");
  document.AppendChild(root);
  DomNode entries = Append(document, root, "ENTRIES", {{"W", "2"}, {"B", "3"}});
  for (const std::string& text : texts)
    Append(document, entries, "E", {{"W", "1"}, {"B", "2"}}, &text);
  document.Save(folder.Path("d.xml"));
  return ReadFile(folder.Path("d.xml"));
}

inline DomDocument LoadText(const ScratchFolder& folder, const std::string& bytes) {
  WriteFile(folder.Path("in.xml"), bytes);
  DomDocument document = NewDocument();
  EXPECT_TRUE(document.Load(folder.Path("in.xml"))) << bytes;
  return document;
}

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

// Files that are not well-formed XML documents.
inline const char* const BadDocuments[] = {
    "",         "  \n  ",   "<a>\n  <b></c></a>", "<a><b>", "<a></a></b>",
    "<a/><b/>", "text<a/>", "<a x='1' y></a>",
};

}  // namespace brenwick::dom_test
