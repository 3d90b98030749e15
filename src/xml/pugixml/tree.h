// The objects of the pugixml backend (every platform but Windows): trees,
// documents and the objects behind the DOM layer's handles, shared by the
// backend's sources (xml/pugixml/) and by nothing else.
//
// pugixml keeps a document's nodes in one tree and has no detached nodes, so
// each tree holds a hidden "limbo" element under the document node: created
// nodes wait there until they are attached, and it is never content (the
// document element, the queries and the writer skip it). Loading gives the
// document a fresh tree; nodes of the old one keep it alive, as COM nodes
// keep theirs. Every walk over a tree is iterative: no input nests deep
// enough to exhaust the stack.
//
// Names and texts in a tree are UTF-8; the handles convert them from and to
// the ANSI code page (text.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/large_memory.h"
#include "xml/pugixml/flat.h"
#include "xml/xml_dom.h"
#include "xml/xml_dom_rules.h"

namespace brenwick {

// The parser keeps an element's text before its first child as the element's
// value rather than as a text node of its own: a dictionary entry is then one
// node, not two, which halves the nodes of a loaded dictionary. Every reader
// of texts takes an element's value as its first text.
inline constexpr unsigned int EmbeddedText = pugi::parse_embed_pcdata;

// Speed device 13 (bench/SPEED_DEVICES.md): -s TRAIN XML 1,354 -> 1,166 page faults.
// The bytes of a loaded file, which the tree built over them points into.
// A dictionary's file is large and read in whole: its memory comes in huge
// pages where the system has them, not faulted in page by page.
struct FileBytes {
  LargeBytes data;
  size_t size = 0;
  std::string_view View() const { return {data.get(), size}; }
};

// The text of an element as a piece of its parent's text (white space at its
// ends kept), and where in it lie its CDATA sections and what trimming cannot
// drop (npos / 0 for none).
struct ElementTextRecord {
  std::string text;
  bool spacedAtEnd = false;
  size_t firstCdata = std::string::npos;
  size_t lastCdataEnd = 0;
  size_t firstKept = std::string::npos;
  size_t keptEnd = 0;
};

// Speed device 20 (bench/SPEED_DEVICES.md): -c XML 0.84x; -p 200k XML 285 -> 223 ms.
// Elements that AppendElement appended below one element and has not built
// yet: leaves, each of a name, attributes and perhaps a text, kept as UTF-8
// strings. A save writes them as they are; any other call that reaches the
// tree builds them first (BuildPendingLeaves), so that appending a
// dictionary's entries and saving them makes no node per entry. They are the
// last children of their parent, in order: whatever could append after them
// builds them first.
struct PendingLeaves {
  struct Leaf {
    uint32_t firstString = 0;  // the name; then name and value of each attribute; then the text
    uint32_t attributes = 0;   // distinct names: a repeated name has given its first its value
    bool hasText = false;
  };
  // String i, NUL-terminated. The strings of one leaf are consecutive.
  const char* String(uint32_t i) const { return bytes.data() + starts[i]; }
  size_t Length(uint32_t i) const { return starts[i + 1] - starts[i] - 1; }

  pugi::xml_node parent;
  std::vector<Leaf> leaves;
  std::string bytes;
  std::vector<uint32_t> starts{0};
  // Once built: the node of each leaf, for the handles that name a leaf.
  std::vector<pugi::xml_node> built;
};

struct Tree {
  // The loaded file, parsed in place: the document's names and texts point
  // into it, so it is declared first and outlives the document.
  FileBytes source;
  pugi::xml_document document;
  // Created nodes not yet attached live below it; made on first need.
  pugi::xml_node limbo;
  // Some element has (or had) an xml:space attribute; until then no element
  // is in the scope of xml:space="preserve" and none needs looking up.
  bool usesXmlSpace = false;
  // Set by a load that read the document flat (flat.h):
  // source then still holds the text, unparsed, and document is empty until
  // the first call that needs the tree builds it (BuildDeferredTree).
  std::shared_ptr<const FlatDocument> flat;
  // The loaded text holds texts of white space only, for that build.
  bool blankText = false;
  // Leaves appended and not built yet, or null.
  std::shared_ptr<PendingLeaves> pending;

  pugi::xml_node Limbo() {
    if (!limbo) {
      limbo = document.append_child(pugi::node_element);
      if (!limbo) throw std::bad_alloc();
    }
    return limbo;
  }
  bool IsContent(pugi::xml_node node) const { return node != limbo; }

  // Texts of elements the text reader read whole, for the next reader that
  // meets them (see TextCollector). Any change of the tree forgets them.
  const ElementTextRecord* KnownText(pugi::xml_node element) const {
    const auto found = knownTexts.find(element.internal_object());
    return found == knownTexts.end() ? nullptr : &found->second;
  }
  void KeepText(pugi::xml_node element, ElementTextRecord record) const {
    knownTexts[element.internal_object()] = std::move(record);
  }
  void ForgetTexts() { knownTexts.clear(); }

 private:
  mutable std::unordered_map<const void*, ElementTextRecord> knownTexts;
};

inline bool IsContentElement(const Tree& tree, pugi::xml_node node) {
  return node.type() == pugi::node_element && tree.IsContent(node);
}

// White space in texts, as MSXML treats it when it does not preserve white
// space by default: a text of white space only between or around elements
// is not content (the loader blanks such a text, and keeps an element's
// embedded one, which only a load makes), and an element's text loses the
// white space at its ends; both unless the element is in the scope of
// xml:space="preserve".
inline bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// text without the XML white space at both ends.
inline std::string_view TrimXmlSpace(std::string_view text) {
  while (!text.empty() && IsXmlSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsXmlSpace(text.back())) text.remove_suffix(1);
  return text;
}
bool IsBlank(const char* text);
// What element's own xml:space attribute says: true for "preserve", false
// for "default", nothing for none or another value.
std::optional<bool> OwnXmlSpace(pugi::xml_node element);
// Whether element is in the scope of xml:space="preserve".
bool PreservesSpace(const Tree& tree, pugi::xml_node element);
// Whether the embedded text of element is white space the load left out.
bool IsLeftOutSpace(const Tree& tree, pugi::xml_node element);

// Why a load failed; the reason in UTF-8, as pugixml and the system give it.
struct ParseErrorRecord {
  int32_t code = 0;
  std::string reason;
  int32_t line = 0;
  int32_t position = 0;
};

// Builds the tree of a document its load read flat, and forgets the flat
// reading. Raises DomFailure should pugixml refuse what the load accepted.
void BuildDeferredTree(Tree& tree);

// Builds the tree's pending leaves as nodes, as the handle calls would have,
// and forgets them (their record keeps the nodes for the leaves' handles).
void BuildPendingLeaves(Tree& tree);

struct DocumentState {
  // The current tree, which may still be a flat reading: every reader but
  // ReadSelected takes it through BuiltTree().
  std::shared_ptr<Tree> tree = std::make_shared<Tree>();
  ParseErrorRecord parseError;
  // Where loads and saves reach files.
  FileSystem* files = nullptr;

  const std::shared_ptr<Tree>& BuiltTree() {
    if (tree->flat) BuildDeferredTree(*tree);
    return tree;
  }
};

enum class NodeKind { Document, Element, Attribute };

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
  // An element AppendElement left pending: leaf number pendingLeaf of these
  // leaves; element is null until the first call through the handle, which
  // builds the leaves.
  std::shared_ptr<PendingLeaves> pendingLeaves;
  uint32_t pendingLeaf = 0;

  Tree& CurrentTree() const { return kind == NodeKind::Document ? *document->BuiltTree() : *tree; }
  std::shared_ptr<Tree> SharedTree() const {
    return kind == NodeKind::Document ? document->BuiltTree() : tree;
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

// The object behind a handle; raises DomInvalidPointer for a null handle.
template <typename Impl>
Impl& Deref(const std::shared_ptr<Impl>& impl) {
  if (!impl) RaiseDomError(DomInvalidPointer);
  return *impl;
}

// The node behind a node handle; raises DomInvalidPointer for a null handle.
// A document read flat gives its root element as a handle without its node
// (DocumentElement), and so does AppendElement for a leaf it left pending:
// the first call through such a handle builds the tree, and the handle then
// holds its node like any other. Builds the pending leaves of the node's
// tree, which every call through a node handle may read.
DomNodeImpl& Deref(const std::shared_ptr<DomNodeImpl>& impl);

// The root element of a built tree, or null when it has none.
pugi::xml_node RootElement(const Tree& tree);

// The document behind a handle; raises DomNoInterface when it is another
// node. Leaves pending leaves as they are: the document's own calls (create,
// append, load, save, the document element) need no more.
DomNodeImpl& DocumentOf(const std::shared_ptr<DomNodeImpl>& impl);

// A new handle of an element of tree.
DomNode ElementHandle(const std::shared_ptr<Tree>& tree, pugi::xml_node element);

}  // namespace brenwick
