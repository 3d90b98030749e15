// The XML DOM over pugixml, for every platform but Windows.
//
// pugixml keeps a document's nodes in one tree and has no detached nodes, so
// each tree holds a hidden "limbo" element under the document node: created
// nodes wait there until they are attached, and it is never content (the
// document element, the queries and the writer skip it). Loading gives the
// document a fresh tree; nodes of the old one keep it alive, as COM nodes
// keep theirs.
//
// The writer is our own, so that a document is written as MSXML 3 writes it
// (see Save in xml_dom.h and the escaping rules at WriteText). Every walk
// over a tree is iterative: no input nests deep enough to exhaust the stack.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/buffered_file_writer.h"
#include "platform/code_page.h"
#include "platform/file.h"
#include "platform/file_replacement.h"
#include "platform/large_memory.h"
#include "platform/xml_dom.h"
#include "platform/xml_dom_rules.h"

namespace brenwick {
namespace {

// Parse-error codes of MSXML's family, used where one clearly matches.
constexpr int32_t XmlMultipleRoots = static_cast<int32_t>(0xC00CE555);
constexpr int32_t XmlInvalidAtRootLevel = static_cast<int32_t>(0xC00CE556);
constexpr int32_t XmlMissingRoot = static_cast<int32_t>(0xC00CE558);
constexpr int32_t XmlEndTagMismatch = static_cast<int32_t>(0xC00CE56D);

// Result codes of a failed save, as Windows names the same failures.
constexpr int32_t PathNotFound = static_cast<int32_t>(0x80070003);
constexpr int32_t AccessDenied = static_cast<int32_t>(0x80070005);
constexpr int32_t DiskFull = static_cast<int32_t>(0x80070070);

// Bounds on what one load may take, so that no file can make the parser use
// memory out of proportion: the file's size, and the number of '<' in it
// (every node costs pugixml a fixed record). A full dictionary of 200,000
// entries is about 6 MB and 400,000 '<'.
constexpr size_t MaxDocumentBytes = 64u * 1024 * 1024;
constexpr size_t MaxMarkupCount = 4'000'000;

// --- UTF-8 and UTF-16 ---------------------------------------------------

constexpr char32_t Replacement = 0xFFFD;

// Decodes one character at *at (before end) and advances past it. Anything
// that is not well-formed UTF-8 (pugixml passes bytes through as they are)
// decodes as U+FFFD, one byte at a time.
char32_t DecodeUtf8(const unsigned char*& at, const unsigned char* end) {
  const unsigned char lead = *at++;
  if (lead < 0x80) return lead;
  int extra;
  char32_t value;
  char32_t minimum;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, value = lead & 0x07, minimum = 0x10000;
  } else {
    return Replacement;
  }
  if (end - at < extra) return Replacement;
  for (int i = 0; i < extra; ++i) {
    if ((at[i] & 0xC0) != 0x80) return Replacement;
    value = (value << 6) | (at[i] & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return Replacement;
  }
  at += extra;
  return value;
}

// c in UTF-8 into bytes; returns how many it took.
size_t EncodeUtf8(char32_t c, char (&bytes)[4]) {
  if (c < 0x80) {
    bytes[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (c >> 6));
    bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (c >> 12));
    bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  bytes[0] = static_cast<char>(0xF0 | (c >> 18));
  bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

void AppendUtf8(std::string& out, char32_t c) {
  char bytes[4];
  out.append(bytes, EncodeUtf8(c, bytes));
}

void AppendUtf8(BufferedFileWriter& out, char32_t c) {
  char bytes[4];
  out.Append(bytes, EncodeUtf8(c, bytes));
}

// Lone surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view text) {
  // Most texts (names, counts, tokens) are ASCII: that part is copied as it is.
  size_t ascii = 0;
  while (ascii < text.size() && text[ascii] < 0x80) ++ascii;
  std::string out(ascii, '\0');
  std::copy(text.begin(), text.begin() + static_cast<ptrdiff_t>(ascii), out.begin());
  if (ascii == text.size()) return out;
  out.reserve(text.size() + 8);
  for (size_t i = ascii; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = Replacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string ToUtf16(std::string_view text) {
  size_t ascii = 0;
  while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
  std::u16string out(ascii, u'\0');
  std::copy(text.begin(), text.begin() + static_cast<ptrdiff_t>(ascii), out.begin());
  if (ascii == text.size()) return out;
  out.reserve(text.size());
  auto at = reinterpret_cast<const unsigned char*>(text.data()) + ascii;
  const auto end = reinterpret_cast<const unsigned char*>(text.data()) + text.size();
  while (at < end) {
    const char32_t c = DecodeUtf8(at, end);
    if (c < 0x10000) {
      out += static_cast<char16_t>(c);
    } else {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

// A path in UTF-16 back into the bytes the file system knows: the ANSI code
// page, the inverse of the conversion the caller made.
std::string ToAnsiPath(std::u16string_view path) {
  std::string out(path.size(), '\0');
  if (!path.empty()) {
    WideToAnsiChars(path.data(), static_cast<int32_t>(path.size()), out.data(),
                    static_cast<int32_t>(out.size()));
  }
  return out;
}

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// --- Trees, documents and handles -----------------------------------------

// The parser keeps an element's text before its first child as the element's
// value rather than as a text node of its own: a dictionary entry is then one
// node, not two, which halves the nodes of a loaded dictionary. Every reader
// of texts below takes an element's value as its first text.
constexpr unsigned int EmbeddedText = pugi::parse_embed_pcdata;

// The bytes of a loaded file, which the tree built over them points into.
struct FileBytes {
  std::unique_ptr<char[]> data;
  size_t size = 0;
  std::string_view View() const { return {data.get(), size}; }
};

struct Tree {
  // The loaded file, parsed in place: the document's names and texts point
  // into it, so it is declared first and outlives the document.
  FileBytes source;
  pugi::xml_document document;
  // Created nodes not yet attached live below it; made on first need.
  pugi::xml_node limbo;

  pugi::xml_node Limbo() {
    if (!limbo) {
      limbo = document.append_child(pugi::node_element);
      if (!limbo) throw std::bad_alloc();
    }
    return limbo;
  }
  bool IsContent(pugi::xml_node node) const { return node != limbo; }
};

bool IsContentElement(const Tree& tree, pugi::xml_node node) {
  return node.type() == pugi::node_element && tree.IsContent(node);
}

struct ParseErrorRecord {
  int32_t code = 0;
  std::u16string reason;
  int32_t line = 0;
  int32_t position = 0;
};

struct DocumentState {
  std::shared_ptr<Tree> tree = std::make_shared<Tree>();
  ParseErrorRecord parseError;
};

enum class NodeKind { Document, Element, Attribute };

}  // namespace

// The handle objects' constructors are user-provided: make_shared would
// otherwise value-initialize them, zero-filling every byte (a string
// instruction that costs more than the rest of a handle) before the members'
// own constructors set them.
struct DomNodeImpl {
  DomNodeImpl() {}
  NodeKind kind = NodeKind::Element;
  // Document: the document; its current tree is document->tree.
  std::shared_ptr<DocumentState> document;
  // Element and attribute: the tree they belong to.
  std::shared_ptr<Tree> tree;
  pugi::xml_node element;
  // An attribute held by an element: the attribute and its element. An
  // attribute no element holds yet keeps its name and value (UTF-8) itself.
  pugi::xml_attribute attribute;
  pugi::xml_node owner;
  std::string name;
  std::string value;

  Tree& CurrentTree() const { return kind == NodeKind::Document ? *document->tree : *tree; }
  std::shared_ptr<Tree> SharedTree() const {
    return kind == NodeKind::Document ? document->tree : tree;
  }
  // The node the queries start from.
  pugi::xml_node QueryContext() const {
    return kind == NodeKind::Document ? pugi::xml_node(document->tree->document) : element;
  }
};

struct DomNodeListImpl {
  DomNodeListImpl() {}
  std::shared_ptr<Tree> tree;
  // A dictionary's list holds every entry: large memory, faulted in as
  // huge pages, instead of a heap array copied at every doubling.
  std::vector<pugi::xml_node, LargeAllocator<pugi::xml_node>> nodes;
};

struct DomAttributeMapImpl {
  DomAttributeMapImpl() {}
  std::shared_ptr<Tree> tree;
  pugi::xml_node element;
};

struct DomParseErrorImpl {
  ParseErrorRecord record;
};

namespace {

// Handle objects come and go by the hundred thousand while a dictionary is
// read or written, a few alive at a time: the memory of each kind goes on a
// short free list for the next one instead of back to the heap.
template <typename T>
class RecyclingAllocator {
 public:
  using value_type = T;
  RecyclingAllocator() = default;
  template <typename U>
  RecyclingAllocator(const RecyclingAllocator<U>&) {}

  T* allocate(size_t count) {
    if (count == 1 && list.head != nullptr) {
      Block* block = list.head;
      list.head = block->next;
      --list.count;
      return reinterpret_cast<T*>(block);
    }
    return static_cast<T*>(::operator new(count * sizeof(T)));
  }
  void deallocate(T* memory, size_t count) {
    if (count == 1 && list.count < MaxKept) {
      Block* block = reinterpret_cast<Block*>(memory);
      block->next = list.head;
      list.head = block;
      ++list.count;
      return;
    }
    ::operator delete(memory);
  }
  template <typename U>
  bool operator==(const RecyclingAllocator<U>&) const {
    return true;
  }

 private:
  struct Block {
    Block* next;
  };
  static_assert(sizeof(T) >= sizeof(Block) && alignof(T) <= alignof(std::max_align_t));
  struct FreeList {
    Block* head = nullptr;
    size_t count = 0;
    ~FreeList() {
      while (head != nullptr) ::operator delete(std::exchange(head, head->next));
    }
  };
  static constexpr size_t MaxKept = 64;
  static thread_local inline FreeList list;
};

template <typename Impl>
std::shared_ptr<Impl> NewImpl() {
  return std::allocate_shared<Impl>(RecyclingAllocator<Impl>());
}

template <typename Impl>
Impl& Deref(const std::shared_ptr<Impl>& impl) {
  if (!impl) RaiseDomError(DomInvalidPointer);
  return *impl;
}

DomNode ElementHandle(const std::shared_ptr<Tree>& tree, pugi::xml_node element) {
  auto impl = NewImpl<DomNodeImpl>();
  impl->kind = NodeKind::Element;
  impl->tree = tree;
  impl->element = element;
  return DomNode(std::move(impl));
}

// Whether the UTF-8 name is the UTF-16 one, without converting either.
bool SameName(const char* utf8, std::u16string_view name) {
  size_t i = 0;
  for (; i < name.size(); ++i) {
    if (name[i] >= 0x80) return ToUtf8(name) == utf8;
    if (utf8[i] == '\0' || static_cast<unsigned char>(utf8[i]) != name[i]) return false;
  }
  return utf8[i] == '\0';
}

pugi::xml_attribute FindAttribute(pugi::xml_node element, std::u16string_view name) {
  for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
       attribute = attribute.next_attribute()) {
    if (SameName(attribute.name(), name)) return attribute;
  }
  return {};
}

// --- Path queries -----------------------------------------------------------

struct QueryStep {
  bool anyDepth = false;  // "//" rather than "/"
  std::string name;
};

struct Query {
  bool fromDocument = false;
  std::vector<QueryStep> steps;
};

// The shared grammar's query, with names in UTF-8 as pugixml keeps them.
Query ParseQuery(std::u16string_view text) {
  const DomQuery parsed = ParseDomQuery(text);
  Query query;
  query.fromDocument = parsed.fromDocument;
  for (const DomQueryStep& step : parsed.steps)
    query.steps.push_back({step.anyDepth, ToUtf8(step.name)});
  return query;
}

// Visits, in document order, the elements below context that the query
// selects, until visit returns false.
//
// One walk over the subtree, no recursion. Bit j of a mask means "steps 1 to
// j have matched, ending at this element" (bit 0: the context itself). For
// the children of an element, childMask holds its own bits and anyDepthMask
// those of it and all its ancestors; step j matches an element of its name
// when bit j-1 is in childMask ("/") or in anyDepthMask ("//").
template <typename Visit>
void RunQuery(const Query& query, const Tree& tree, pugi::xml_node context, Visit&& visit) {
  struct Frame {
    uint32_t childMask;
    uint32_t anyDepthMask;
  };
  const size_t last = query.steps.size();
  std::vector<Frame> frames{{1u, 1u}};
  pugi::xml_node node = context.first_child();
  while (node) {
    bool descend = false;
    if (IsContentElement(tree, node)) {
      const Frame frame = frames.back();
      uint32_t mask = 0;
      for (size_t j = 1; j <= last; ++j) {
        const QueryStep& step = query.steps[j - 1];
        const uint32_t wanted = step.anyDepth ? frame.anyDepthMask : frame.childMask;
        if ((wanted >> (j - 1) & 1u) && std::strcmp(node.name(), step.name.c_str()) == 0) {
          mask |= 1u << j;
        }
      }
      if ((mask >> last & 1u) && !visit(node)) return;
      const Frame below{mask, frame.anyDepthMask | mask};
      // Nothing below can match when no step can continue from here.
      if (node.first_child() && (below.childMask | below.anyDepthMask) != 0) {
        frames.push_back(below);
        node = node.first_child();
        descend = true;
      }
    }
    if (descend) continue;
    while (node != context && !node.next_sibling()) {
      node = node.parent();
      frames.pop_back();
    }
    if (node == context) break;
    node = node.next_sibling();
  }
}

pugi::xml_node QueryRoot(const DomNodeImpl& impl, const Query& query) {
  if (query.fromDocument) return impl.CurrentTree().document;
  if (impl.kind == NodeKind::Attribute) return {};
  return impl.QueryContext();
}

// --- Text -------------------------------------------------------------------

// text without the XML white space at both ends.
std::string_view TrimXmlSpace(std::string_view text) {
  while (!text.empty() && IsXmlSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsXmlSpace(text.back())) text.remove_suffix(1);
  return text;
}

// An element's text as MSXML gives it: the texts of its descendants in
// document order, CDATA as it is, the leading white space of the first text
// and the trailing white space of the whole dropped.
std::string ElementText(pugi::xml_node element) {
  // An element that holds only its embedded text (a dictionary entry): that
  // text, trimmed.
  if (!element.first_child()) return std::string(TrimXmlSpace(element.value()));
  std::string text;
  bool first = true;
  const auto add = [&](const char* value, bool isCdata) {
    if (first && !isCdata) {
      while (IsXmlSpace(*value)) ++value;
    }
    text += value;
    first = false;
  };
  // A loaded element keeps the text before its first child as its value
  // (EmbeddedText), ahead of its children.
  if (*element.value() != '\0') add(element.value(), false);
  pugi::xml_node node = element.first_child();
  while (node) {
    if (node.type() == pugi::node_pcdata) {
      add(node.value(), false);
    } else if (node.type() == pugi::node_cdata) {
      add(node.value(), true);
    } else if (node.type() == pugi::node_element) {
      if (*node.value() != '\0') add(node.value(), false);
      if (node.first_child()) {
        node = node.first_child();
        continue;
      }
    }
    while (node != element && !node.next_sibling()) node = node.parent();
    if (node == element) break;
    node = node.next_sibling();
  }
  while (!text.empty() && IsXmlSpace(text.back())) text.pop_back();
  return text;
}

// --- Writing ----------------------------------------------------------------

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

// Whether an element is written with content; one whose texts are all left
// out is written self-closing.
bool HasContent(pugi::xml_node element) {
  if (WritesSomething(element.value())) return true;
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    const pugi::xml_node_type type = child.type();
    if (type == pugi::node_element || type == pugi::node_cdata) return true;
    if (type == pugi::node_pcdata && WritesSomething(child.value())) return true;
  }
  return false;
}

// Writes the end tag of element.
void WriteClosing(BufferedFileWriter& out, pugi::xml_node element) {
  out.Append("</");
  out.Append(element.name());
  out.Append('>');
}

// Writes the start of node; returns true when its children follow.
bool WriteOpening(BufferedFileWriter& out, pugi::xml_node node) {
  switch (node.type()) {
    case pugi::node_element: {
      out.Append('<');
      out.Append(node.name());
      for (pugi::xml_attribute attribute = node.first_attribute(); attribute;
           attribute = attribute.next_attribute()) {
        out.Append(' ');
        out.Append(attribute.name());
        out.Append("=\"");
        WriteText(out, attribute.value(), true);
        out.Append('"');
      }
      if (!HasContent(node)) {
        out.Append("/>");
        return false;
      }
      out.Append('>');
      WriteText(out, node.value(), false);
      if (node.first_child()) return true;
      // The element's embedded text was all its content.
      WriteClosing(out, node);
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

void WriteElement(BufferedFileWriter& out, pugi::xml_node root) {
  pugi::xml_node node = root;
  for (;;) {
    if (WriteOpening(out, node)) {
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
      WriteClosing(out, node);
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
void WriteTreeFile(const Tree& tree, const std::string& path) {
  FileReplacement replacement;
  std::FILE* file = replacement.Open(path.c_str());
  if (file == nullptr) RaiseSaveError(replacement.ErrorCode(), path);
  const auto out = std::make_unique<BufferedFileWriter>(file);
  for (pugi::xml_node child : tree.document.children()) {
    if (!IsContentElement(tree, child)) continue;
    WriteElement(*out, child);
    out->Append('\n');
  }
  out->Flush();
  if (!replacement.Commit()) RaiseSaveError(replacement.ErrorCode(), path);
}

// --- Loading ----------------------------------------------------------------

ParseErrorRecord OpenError(int error) {
  ParseErrorRecord record;
  record.code = DomFailure;
  record.reason = ToUtf16(std::string("The file cannot be read: ") + std::strerror(error));
  return record;
}

// Line and character position (both from 1) of a byte offset: a line ends at
// LF, CR LF or a lone CR; a character is a UTF-8 lead byte.
void LocateOffset(std::string_view bytes, size_t offset, ParseErrorRecord& record) {
  if (offset > bytes.size()) offset = bytes.size();
  int32_t line = 1;
  int32_t position = 1;
  for (size_t i = 0; i < offset; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\n' || (c == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))) {
      ++line;
      position = 1;
    } else if ((c & 0xC0) != 0x80 && c != '\r') {
      ++position;
    }
  }
  record.line = line;
  record.position = position;
}

// Whether offset lies in an end tag: the last '<' at or before it opens "</".
bool IsInEndTag(std::string_view bytes, size_t offset) {
  const size_t open = bytes.rfind('<', offset);
  return open != std::string_view::npos && open + 1 < bytes.size() && bytes[open + 1] == '/';
}

ParseErrorRecord ParseFailure(std::string_view bytes, const pugi::xml_parse_result& result) {
  ParseErrorRecord record;
  const size_t offset = result.offset < 0 ? 0 : static_cast<size_t>(result.offset);
  switch (result.status) {
    case pugi::status_end_element_mismatch:
      // pugixml says the same of an end tag that names another element and
      // of a tag left open at the end; only the first is MSXML's mismatch.
      record.code = IsInEndTag(bytes, offset) ? XmlEndTagMismatch : DomFailure;
      break;
    default:
      record.code = DomFailure;
  }
  record.reason = ToUtf16(result.description());
  LocateOffset(bytes, offset, record);
  return record;
}

// Why a parsed document is refused, and where.
struct Refusal {
  int32_t code;
  const char* reason;
  ptrdiff_t offset;
};

ParseErrorRecord RefusalRecord(const Refusal& refusal, std::string_view bytes) {
  ParseErrorRecord record;
  record.code = refusal.code;
  record.reason = ToUtf16(refusal.reason);
  LocateOffset(bytes, refusal.offset < 0 ? 0 : static_cast<size_t>(refusal.offset), record);
  return record;
}

// What pugixml parses as a fragment but an XML document may not hold: a DTD
// (refused, so that nothing is ever fetched or expanded from one), no root
// element or more than one, and text beside the root element. size is the
// parsed text's.
std::optional<Refusal> CheckTopLevel(const pugi::xml_document& document, size_t size) {
  int roots = 0;
  for (pugi::xml_node node : document.children()) {
    switch (node.type()) {
      case pugi::node_doctype:
        return Refusal{DomFailure, DomDtdRefused, node.offset_debug()};
      case pugi::node_element:
        if (++roots > 1) {
          return Refusal{XmlMultipleRoots,
                         "Only one top level element is allowed in an XML document.",
                         node.offset_debug()};
        }
        break;
      case pugi::node_pcdata:
      case pugi::node_cdata:
        return Refusal{XmlInvalidAtRootLevel, "Invalid at the top level of the document.",
                       node.offset_debug()};
      default:
        break;
    }
  }
  if (roots == 0) {
    return Refusal{XmlMissingRoot, "XML document must have a top level element.",
                   static_cast<ptrdiff_t>(size)};
  }
  return std::nullopt;
}

bool ReadWholeFile(const std::string& path, FileBytes& bytes, ParseErrorRecord& record) {
  int64_t size = -1;
  std::FILE* file = OpenFile(path.c_str(), "r", &size);
  if (file == nullptr) {
    record = OpenError(errno);
    return false;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
  // Read straight into memory of the file's size (one allocation, one copy),
  // which grows only for a file that grows meanwhile; a file over the limit
  // is refused after at most the limit and one block.
  constexpr size_t Block = 64 * 1024;
  const size_t expected = size > 0 ? static_cast<size_t>(size) : 0;
  size_t capacity = std::min(expected, MaxDocumentBytes) + Block;
  bytes.data = std::make_unique_for_overwrite<char[]>(capacity);
  bytes.size = 0;
  size_t got;
  while ((got = std::fread(bytes.data.get() + bytes.size, 1, capacity - bytes.size, file)) > 0) {
    bytes.size += got;
    if (bytes.size > MaxDocumentBytes) {
      record.code = DomFailure;
      record.reason =
          ToUtf16("The file is larger than " + std::to_string(MaxDocumentBytes) + " bytes.");
      return false;
    }
    if (bytes.size == capacity) {
      capacity += std::max(Block, capacity / 2);
      auto larger = std::make_unique_for_overwrite<char[]>(capacity);
      std::memcpy(larger.get(), bytes.data.get(), bytes.size);
      bytes.data = std::move(larger);
    }
  }
  if (std::ferror(file) != 0) {
    record = OpenError(errno);
    return false;
  }
  return true;
}

// Parses bytes, the content of the file at path, into tree.
bool ParseInto(Tree& tree, FileBytes bytes, const std::string& path, ParseErrorRecord& record) {
  const std::string_view text = bytes.View();
  if (static_cast<size_t>(std::count(text.begin(), text.end(), '<')) > MaxMarkupCount) {
    record.code = DomFailure;
    record.reason =
        ToUtf16("The file holds more than " + std::to_string(MaxMarkupCount) + " tags.");
    return false;
  }
  tree.source = std::move(bytes);
  const pugi::xml_parse_result result = tree.document.load_buffer_inplace(
      tree.source.data.get(), tree.source.size,
      EmbeddedText | pugi::parse_default | pugi::parse_doctype | pugi::parse_fragment,
      pugi::encoding_auto);
  if (result.status == pugi::status_out_of_memory) throw std::bad_alloc();
  std::optional<Refusal> refusal;
  if (result) {
    refusal = CheckTopLevel(tree.document, tree.source.size);
    if (!refusal) return true;
  }
  // Parsing in place wrote over the bytes: the file is read again to say
  // where it failed (a file changed meanwhile is still refused, but the place
  // named may be off).
  FileBytes original;
  ParseErrorRecord unread;
  if (!ReadWholeFile(path, original, unread)) original = FileBytes();
  record = refusal ? RefusalRecord(*refusal, original.View())
                   : ParseFailure(original.View(), result);
  return false;
}

}  // namespace

// --- DomNode ----------------------------------------------------------------

void DomNode::AppendChild(const DomNode& child) const {
  DomNodeImpl& parent = Deref(impl_);
  GuardedDomCall([&] {
    if (!child) RaiseDomError(DomInvalidArgument);
    DomNodeImpl& node = *child.Impl();
    if (node.kind != NodeKind::Element) {
      RaiseDomError(DomFailure, "Only elements can be appended here.");
    }
    if (parent.kind == NodeKind::Attribute) {
      RaiseDomError(DomFailure, "An attribute cannot hold elements.");
    }
    if (node.tree.get() != &parent.CurrentTree()) {
      RaiseDomError(DomInvalidArgument, "The node belongs to another document.");
    }
    Tree& tree = *node.tree;
    if (parent.kind == NodeKind::Document) {
      for (pugi::xml_node existing : tree.document.children()) {
        if (IsContentElement(tree, existing) && existing != node.element) {
          RaiseDomError(DomFailure, "Only one top level element is allowed in an XML document.");
        }
      }
    }
    pugi::xml_node target =
        parent.kind == NodeKind::Document ? pugi::xml_node(tree.document) : parent.element;
    if (!target.append_move(node.element)) {
      RaiseDomError(DomFailure, "The node cannot be appended to itself or below itself.");
    }
  });
}

DomAttributeMap DomNode::Attributes() const {
  DomNodeImpl& node = Deref(impl_);
  return GuardedDomCall([&] {
    if (node.kind != NodeKind::Element) return DomAttributeMap();
    auto map = NewImpl<DomAttributeMapImpl>();
    map->tree = node.tree;
    map->element = node.element;
    return DomAttributeMap(std::move(map));
  });
}

void DomNode::PutText(std::u16string_view text) const {
  DomNodeImpl& node = Deref(impl_);
  GuardedDomCall([&] {
    std::string value = ToUtf8(text);
    switch (node.kind) {
      case NodeKind::Document:
        RaiseDomError(DomFailure, "The document's text cannot be set.");
      case NodeKind::Attribute:
        if (node.attribute) {
          if (!node.attribute.set_value(value.c_str(), value.size())) throw std::bad_alloc();
        } else {
          node.value = std::move(value);
        }
        return;
      case NodeKind::Element: {
        if (*node.element.value() != '\0' && !node.element.text().set("")) {
          throw std::bad_alloc();
        }
        // The old children go to limbo rather than being freed: pugixml frees
        // a subtree recursively, and a loaded subtree may be deep.
        pugi::xml_node limbo = node.tree->Limbo();
        while (pugi::xml_node child = node.element.first_child()) limbo.append_move(child);
        if (value.empty()) return;
        pugi::xml_node textNode = node.element.append_child(pugi::node_pcdata);
        if (!textNode || !textNode.set_value(value.c_str(), value.size())) {
          throw std::bad_alloc();
        }
        return;
      }
    }
  });
}

std::u16string DomNode::Text() const {
  DomNodeImpl& node = Deref(impl_);
  return GuardedDomCall([&] {
    switch (node.kind) {
      case NodeKind::Attribute:
        return ToUtf16(node.attribute ? node.attribute.value() : node.value);
      case NodeKind::Element:
        return ToUtf16(ElementText(node.element));
      case NodeKind::Document: {
        Tree& tree = node.CurrentTree();
        for (pugi::xml_node child : tree.document.children()) {
          if (IsContentElement(tree, child)) return ToUtf16(ElementText(child));
        }
        return std::u16string();
      }
    }
    return std::u16string();
  });
}

DomNode DomNode::SelectSingleNode(std::u16string_view query) const {
  DomNodeImpl& node = Deref(impl_);
  return GuardedDomCall([&] {
    const Query parsed = ParseQuery(query);
    const std::shared_ptr<Tree> tree = node.SharedTree();
    pugi::xml_node found;
    if (pugi::xml_node root = QueryRoot(node, parsed)) {
      RunQuery(parsed, *tree, root, [&](pugi::xml_node match) {
        found = match;
        return false;
      });
    }
    return found ? ElementHandle(tree, found) : DomNode();
  });
}

DomNodeList DomNode::SelectNodes(std::u16string_view query) const {
  DomNodeImpl& node = Deref(impl_);
  return GuardedDomCall([&] {
    const Query parsed = ParseQuery(query);
    auto list = std::make_shared<DomNodeListImpl>();
    list->tree = node.SharedTree();
    if (pugi::xml_node root = QueryRoot(node, parsed)) {
      RunQuery(parsed, *list->tree, root, [&](pugi::xml_node match) {
        list->nodes.push_back(match);
        return true;
      });
    }
    return DomNodeList(std::move(list));
  });
}

// --- DomDocument ------------------------------------------------------------

namespace {

DomNodeImpl& DocumentOf(const std::shared_ptr<DomNodeImpl>& impl) {
  DomNodeImpl& node = Deref(impl);
  if (node.kind != NodeKind::Document) RaiseDomError(DomNoInterface);
  return node;
}

}  // namespace

DomNode DomDocument::CreateNode(int32_t type, std::u16string_view name,
                                std::u16string_view namespaceUri) const {
  DomNodeImpl& document = DocumentOf(impl_);
  return GuardedDomCall([&] {
    CheckNewDomNode(type, name, namespaceUri);
    std::string utf8Name = ToUtf8(name);
    auto node = NewImpl<DomNodeImpl>();
    node->tree = document.document->tree;
    if (type == DomAttributeNode) {
      node->kind = NodeKind::Attribute;
      node->name = std::move(utf8Name);
    } else {
      node->kind = NodeKind::Element;
      node->element = node->tree->Limbo().append_child(utf8Name.c_str());
      if (!node->element) throw std::bad_alloc();
    }
    return DomNode(std::move(node));
  });
}

bool DomDocument::Load(std::u16string_view path) const {
  DomNodeImpl& document = DocumentOf(impl_);
  return GuardedDomCall([&] {
    DocumentState& state = *document.document;
    // Old nodes keep the old tree; the document starts afresh whatever happens.
    state.tree = std::make_shared<Tree>();
    state.parseError = ParseErrorRecord();
    const std::string ansiPath = ToAnsiPath(path);
    FileBytes bytes;
    if (!ReadWholeFile(ansiPath, bytes, state.parseError)) return false;
    if (!ParseInto(*state.tree, std::move(bytes), ansiPath, state.parseError)) {
      state.tree = std::make_shared<Tree>();
      return false;
    }
    return true;
  });
}

DomParseError DomDocument::ParseError() const {
  DomNodeImpl& document = DocumentOf(impl_);
  return GuardedDomCall([&] {
    auto error = std::make_shared<DomParseErrorImpl>();
    error->record = document.document->parseError;
    return DomParseError(std::move(error));
  });
}

DomNode DomDocument::DocumentElement() const {
  DomNodeImpl& document = DocumentOf(impl_);
  return GuardedDomCall([&] {
    const std::shared_ptr<Tree>& tree = document.document->tree;
    for (pugi::xml_node child : tree->document.children()) {
      if (IsContentElement(*tree, child)) return ElementHandle(tree, child);
    }
    return DomNode();
  });
}

void DomDocument::Save(std::u16string_view path) const {
  DomNodeImpl& document = DocumentOf(impl_);
  GuardedDomCall([&] {
    WriteTreeFile(*document.document->tree, ToAnsiPath(path));
  });
}

// --- Lists, maps, parse errors ----------------------------------------------

int32_t DomNodeList::Length() const { return static_cast<int32_t>(Deref(impl_).nodes.size()); }

DomNode DomNodeList::Item(int32_t index) const {
  DomNodeListImpl& list = Deref(impl_);
  return GuardedDomCall([&] {
    if (index < 0 || static_cast<size_t>(index) >= list.nodes.size()) return DomNode();
    return ElementHandle(list.tree, list.nodes[static_cast<size_t>(index)]);
  });
}

void DomAttributeMap::SetNamedItem(const DomNode& attribute) const {
  DomAttributeMapImpl& map = Deref(impl_);
  GuardedDomCall([&] {
    if (!attribute) RaiseDomError(DomInvalidArgument);
    DomNodeImpl& node = *attribute.Impl();
    if (node.kind != NodeKind::Attribute)
      RaiseDomError(DomInvalidArgument, "The node is not an attribute.");
    if (node.tree != map.tree)
      RaiseDomError(DomInvalidArgument, "The node belongs to another document.");
    if (node.attribute) {
      if (node.owner == map.element) return;
      RaiseDomError(DomFailure, "The attribute belongs to another element.");
    }
    pugi::xml_attribute target = map.element.attribute(node.name.c_str());
    if (!target) target = map.element.append_attribute(node.name.c_str());
    if (!target || !target.set_value(node.value.c_str(), node.value.size())) {
      throw std::bad_alloc();
    }
    node.attribute = target;
    node.owner = map.element;
    node.value.clear();
  });
}

DomNode DomAttributeMap::GetNamedItem(std::u16string_view name) const {
  DomAttributeMapImpl& map = Deref(impl_);
  return GuardedDomCall([&] {
    const pugi::xml_attribute found = FindAttribute(map.element, name);
    if (!found) return DomNode();
    auto node = NewImpl<DomNodeImpl>();
    node->kind = NodeKind::Attribute;
    node->tree = map.tree;
    node->attribute = found;
    node->owner = map.element;
    return DomNode(std::move(node));
  });
}

int32_t DomParseError::ErrorCode() const { return Deref(impl_).record.code; }
std::u16string DomParseError::Reason() const {
  const DomParseErrorImpl& error = Deref(impl_);
  return GuardedDomCall([&] { return error.record.reason; });
}
int32_t DomParseError::Line() const { return Deref(impl_).record.line; }
int32_t DomParseError::LinePosition() const { return Deref(impl_).record.position; }

int32_t CreateDomInstance(DomDocument& document) {
  try {
    auto node = std::make_shared<DomNodeImpl>();
    node->kind = NodeKind::Document;
    node->document = std::make_shared<DocumentState>();
    document = DomDocument(std::move(node));
    return 0;
  } catch (const std::bad_alloc&) {
    document = DomDocument();
    return DomOutOfMemory;
  }
}

}  // namespace brenwick
