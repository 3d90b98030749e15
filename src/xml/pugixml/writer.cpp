// Saving a pugixml tree. The writer is our own, so that a document is written
// as MSXML 3 writes it (see Save in xml_dom.h and the escaping rules at
// WriteText).

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "platform/buffered_file_writer.h"
#include "platform/file_replacement.h"
#include "xml/pugixml/text.h"
#include "xml/pugixml/tree.h"
#include "xml/xml_dom.h"
#include "xml/xml_dom_rules.h"

namespace brenwick {
namespace {

// Result codes of a failed save, as Windows names the same failures.
constexpr int32_t PathNotFound = static_cast<int32_t>(0x80070003);
constexpr int32_t AccessDenied = static_cast<int32_t>(0x80070005);
constexpr int32_t DiskFull = static_cast<int32_t>(0x80070070);

void AppendUtf8(BufferedFileWriter& out, char32_t c) {
  char bytes[4];
  out.Append(bytes, EncodeUtf8(c, bytes));
}

// Characters XML 1.0 cannot hold, which MSXML leaves out on saving: the C0
// controls but TAB, LF and CR, and U+FFFE, U+FFFF.
bool IsLeftOut(char32_t c) {
  return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF;
}

// Writes text (UTF-8, possibly malformed) escaped as MSXML 3 escapes it. In
// text: & < > as entities, CR as &#13;, quotes as they are. In an attribute
// value also " as &quot; and TAB, LF as character references, so the value
// survives the reader's normalisation.
void WriteText(BufferedFileWriter& out, const char* text, bool attribute) {
  auto at = reinterpret_cast<const unsigned char*>(text);
  const auto end = at + std::strlen(text);
  while (at < end) {
    // Printable ASCII but the escaped four goes out as it is, a run at a time.
    const unsigned char* run = at;
    while (at < end && *at >= 0x20 && *at < 0x7F && *at != '&' && *at != '<' && *at != '>' &&
           *at != '"') {
      ++at;
    }
    out.Append(reinterpret_cast<const char*>(run), static_cast<size_t>(at - run));
    if (at == end) break;
    const char32_t c = DecodeUtf8(at, end);
    if (IsLeftOut(c)) continue;
    switch (c) {
      case '&':
        out.Append("&amp;");
        break;
      case '<':
        out.Append("&lt;");
        break;
      case '>':
        out.Append("&gt;");
        break;
      case '\r':
        out.Append("&#13;");
        break;
      case '"':
        out.Append(attribute ? "&quot;" : "\"");
        break;
      case '\t':
        out.Append(attribute ? "&#9;" : "\t");
        break;
      case '\n':
        out.Append(attribute ? "&#10;" : "\n");
        break;
      default:
        AppendUtf8(out, c);
    }
  }
}

bool WritesSomething(const char* text) {
  auto at = reinterpret_cast<const unsigned char*>(text);
  const auto end = at + std::strlen(text);
  while (at < end) {
    if (!IsLeftOut(DecodeUtf8(at, end))) return true;
  }
  return false;
}

// The leaves pending below element, or null when there are none.
const PendingLeaves* PendingBelow(const Tree& tree, pugi::xml_node element) {
  const PendingLeaves* leaves = tree.pending.get();
  return leaves != nullptr && leaves->parent == element && !leaves->leaves.empty() ? leaves
                                                                                   : nullptr;
}

// Whether an element is written with content; one whose texts are all left
// out is written self-closing.
bool HasContent(const Tree& tree, pugi::xml_node element) {
  if (PendingBelow(tree, element) != nullptr) return true;
  if (WritesSomething(element.value()) && !IsLeftOutSpace(tree, element)) return true;
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    const pugi::xml_node_type type = child.type();
    if (type == pugi::node_element || type == pugi::node_cdata) return true;
    if (type == pugi::node_pcdata && WritesSomething(child.value())) return true;
  }
  return false;
}

void WriteAttribute(BufferedFileWriter& out, const char* name, const char* value) {
  out.Append(' ');
  out.Append(name);
  out.Append("=\"");
  WriteText(out, value, true);
  out.Append('"');
}

void WriteEndTag(BufferedFileWriter& out, const char* name) {
  out.Append("</");
  out.Append(name);
  out.Append('>');
}

// Writes the leaves pending below an element as their nodes would be
// written: a leaf's text is its one child.
void WritePendingLeaves(BufferedFileWriter& out, const PendingLeaves& leaves) {
  for (const PendingLeaves::Leaf& leaf : leaves.leaves) {
    uint32_t string = leaf.firstString;
    const char* name = leaves.String(string++);
    out.Append('<');
    out.Append(name);
    for (uint32_t i = 0; i < leaf.attributes; ++i, string += 2) {
      WriteAttribute(out, leaves.String(string), leaves.String(string + 1));
    }
    if (!leaf.hasText || !WritesSomething(leaves.String(string))) {
      out.Append("/>");
      continue;
    }
    out.Append('>');
    WriteText(out, leaves.String(string), false);
    WriteEndTag(out, name);
  }
}

// Writes the end of element: the leaves pending below it, then its end tag.
void WriteClosing(BufferedFileWriter& out, const Tree& tree, pugi::xml_node element) {
  if (const PendingLeaves* leaves = PendingBelow(tree, element)) WritePendingLeaves(out, *leaves);
  WriteEndTag(out, element.name());
}

// Writes the start of node; returns true when its children follow.
bool WriteOpening(BufferedFileWriter& out, const Tree& tree, pugi::xml_node node) {
  switch (node.type()) {
    case pugi::node_element: {
      out.Append('<');
      out.Append(node.name());
      for (pugi::xml_attribute attribute = node.first_attribute(); attribute;
           attribute = attribute.next_attribute()) {
        WriteAttribute(out, attribute.name(), attribute.value());
      }
      if (!HasContent(tree, node)) {
        out.Append("/>");
        return false;
      }
      out.Append('>');
      if (!IsLeftOutSpace(tree, node)) WriteText(out, node.value(), false);
      if (node.first_child()) return true;
      // The element's embedded text and pending leaves were all its content.
      WriteClosing(out, tree, node);
      return false;
    }
    case pugi::node_pcdata:
      WriteText(out, node.value(), false);
      return false;
    case pugi::node_cdata: {
      out.Append("<![CDATA[");
      auto at = reinterpret_cast<const unsigned char*>(node.value());
      const auto end = at + std::strlen(node.value());
      while (at < end) {
        const char32_t c = DecodeUtf8(at, end);
        if (!IsLeftOut(c)) AppendUtf8(out, c);
      }
      out.Append("]]>");
      return false;
    }
    default:
      return false;
  }
}

void WriteElement(BufferedFileWriter& out, const Tree& tree, pugi::xml_node root) {
  pugi::xml_node node = root;
  for (;;) {
    if (WriteOpening(out, tree, node)) {
      node = node.first_child();
      continue;
    }
    for (;;) {
      if (node == root) return;
      if (pugi::xml_node next = node.next_sibling()) {
        node = next;
        break;
      }
      node = node.parent();
      WriteClosing(out, tree, node);
    }
  }
}

int32_t SaveErrorCode(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      return PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return AccessDenied;
    case ENOSPC:
    case EDQUOT:
      return DiskFull;
    default:
      return DomFailure;
  }
}

[[noreturn]] void RaiseSaveError(int error, const std::string& path) {
  const std::string description = "Cannot write " + path + ": " + std::strerror(error);
  RaiseDomError(SaveErrorCode(error), description.c_str());
}

// Writes the content of tree over path as one atomic replacement: path keeps
// its old content unless the whole new one reached the disk.
void WriteTreeFile(FileSystem& files, const Tree& tree, const std::string& path) {
  FileReplacement replacement(files);
  OpenedFile* file = replacement.Open(path.c_str());
  if (file == nullptr) RaiseSaveError(replacement.ErrorCode(), path);
  const auto out = std::make_unique<BufferedFileWriter>(*file);
  for (pugi::xml_node child : tree.document.children()) {
    if (!IsContentElement(tree, child)) continue;
    WriteElement(*out, tree, child);
    out->Append('\n');
  }
  out->Flush();
  if (!replacement.Commit()) RaiseSaveError(replacement.ErrorCode(), path);
}

}  // namespace

void DomDocument::Save(std::string_view path) const {
  DomNodeImpl& document = DocumentOf(impl_);
  GuardedDomCall([&] {
    WriteTreeFile(*document.document->files, *document.document->BuiltTree(), std::string(path));
  });
}

}  // namespace brenwick
