// Helpers of the XML DOM tests: scratch folders, files, and documents built
// or loaded in one call.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/code_page.h"
#include "platform/xml_dom.h"

namespace brenwick::dom_test {

namespace fs = std::filesystem;

// Expectations about bytes beyond ASCII are those of code page 1252, the one
// every build here runs with (Windows tests pin it through LC_ALL).
#define SKIP_UNLESS_CODE_PAGE_1252() \
  if (AnsiCodePage() != 1252) GTEST_SKIP() << "ANSI code page " << AnsiCodePage()

class ScratchFolder {
 public:
  // Named after the test (each test runs in a process of its own) and
  // numbered, since one test may make several.
  ScratchFolder() {
    static int made = 0;
    const std::string name = std::string("brenwick-dom-") +
                             testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                             std::to_string(++made);
    path_ = fs::temp_directory_path() / name;
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchFolder() { fs::remove_all(path_); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline DomDocument NewDocument() {
  DomDocument document;
  EXPECT_EQ(CreateDomInstance(document), 0);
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
  document.Save(folder.File("d.xml"));
  return ReadFile(folder.File("d.xml"));
}

inline DomDocument LoadText(const ScratchFolder& folder, const std::string& bytes) {
  WriteFile(folder.File("in.xml"), bytes);
  DomDocument document = NewDocument();
  EXPECT_TRUE(document.Load(folder.File("in.xml"))) << bytes;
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
