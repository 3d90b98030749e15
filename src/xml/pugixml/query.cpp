// Reading a pugixml tree: path queries, element texts and attribute lookups.

#include <algorithm>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "xml/pugixml/text.h"
#include "xml/pugixml/tree.h"
#include "xml/xml_dom.h"
#include "xml/xml_dom_rules.h"

namespace brenwick {
namespace {

// --- Path queries -------------------------------------------------------------

// The shared grammar's query, with names in UTF-8 as pugixml keeps them. The
// grammar's ASCII rules read UTF-8 as they read the code page's bytes.
DomQuery ParseQuery(std::string_view text) {
  std::string storage;
  return ParseDomQuery(Utf8Of(text, storage));
}

// How far the steps of a query have matched on the way down to an element's
// children. Bit j of a mask means "steps 1 to j have matched, ending at this
// element" (bit 0: the context itself). childMask holds the bits of the
// parent, anyDepthMask those of it and all its ancestors; step j matches an
// element of its name when bit j-1 is in childMask ("/") or in anyDepthMask
// ("//").
struct QueryFrame {
  uint32_t childMask;
  uint32_t anyDepthMask;

  // The frame for the children of an element whose own bits are mask.
  QueryFrame Below(uint32_t mask) const { return {mask, anyDepthMask | mask}; }
};

// The bits of an element named name (UTF-8) whose parent's children have frame.
uint32_t StepMask(const DomQuery& query, QueryFrame frame, std::string_view name) {
  uint32_t mask = 0;
  for (size_t j = 1; j <= query.steps.size(); ++j) {
    const DomQueryStep& step = query.steps[j - 1];
    const uint32_t wanted = step.anyDepth ? frame.anyDepthMask : frame.childMask;
    if ((wanted >> (j - 1) & 1u) && name == step.name) mask |= 1u << j;
  }
  return mask;
}

// Whether the element of mask is one the query selects.
bool Selects(const DomQuery& query, uint32_t mask) {
  return (mask >> query.steps.size() & 1u) != 0;
}

// Visits, in document order, the elements below context that the query
// selects, until visit returns false. One walk over the subtree, no recursion.
template <typename Visit>
void RunQuery(const DomQuery& query, const Tree& tree, pugi::xml_node context, Visit&& visit) {
  std::vector<QueryFrame> frames{{1u, 1u}};
  pugi::xml_node node = context.first_child();
  while (node) {
    bool descend = false;
    if (IsContentElement(tree, node)) {
      const QueryFrame frame = frames.back();
      const uint32_t mask = StepMask(query, frame, node.name());
      if (Selects(query, mask) && !visit(node)) return;
      const QueryFrame below = frame.Below(mask);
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

pugi::xml_node QueryRoot(const DomNodeImpl& impl, const DomQuery& query) {
  if (query.fromDocument) return impl.CurrentTree().document;
  if (impl.kind == NodeKind::Attribute) return {};
  return impl.QueryContext();
}

// --- Texts --------------------------------------------------------------------

// text in the code page, cut to its first maxBytes bytes.
std::string AnsiPrefix(std::string_view utf8, size_t maxBytes) {
  std::string text = AnsiOf(utf8);
  if (text.size() > maxBytes) text.resize(maxBytes);
  return text;
}

// The text of top (an element, or the document node) as MSXML gives it when
// it does not preserve white space by default:
// - the texts and CDATA sections below top, in document order, each element's
//   whole text being one piece of its parent's;
// - a text of white space only (outside the scope of xml:space="preserve") is
//   no piece: where one stood, a single space goes before the next piece of
//   the same element, when that element already has a piece;
// - unless top is in the scope of xml:space="preserve", the white space at
//   both ends is dropped, but none that a CDATA section holds.
// One walk over the subtree, no recursion. It stops once it has the bytes
// asked for, and an element whose short text an earlier walk read whole
// counts as that text without a walk below it: reading the text of every
// element of a tree, however they nest, takes time in proportion to it.
class TextCollector {
 public:
  // Collects at most the first maxBytes bytes of the text (in the code page),
  // stopping the walk once it has them.
  TextCollector(const Tree& tree, size_t maxBytes)
      : tree_(tree),
        maxBytes_(maxBytes),
        wanted_(maxBytes > MaxWanted ? std::string::npos : Utf8BytesPerByte * maxBytes + 4) {}

  std::string Collect(pugi::xml_node top, bool topPreserves) {
    topPreserves_ = topPreserves;
    frames_.push_back(Frame{0, topPreserves, false, false, Marks{}});
    if (top.type() == pugi::node_element) AddText(top.value(), false);
    pugi::xml_node node = top.first_child();
    while (node) {
      bool descend = false;
      switch (node.type()) {
        case pugi::node_element:
          if (!tree_.IsContent(node)) break;
          if (const ElementTextRecord* known = tree_.KnownText(node)) {
            Splice(*known);
            break;
          }
          Enter(node);
          if (node.first_child()) {
            descend = true;
          } else {
            Leave(node);
          }
          break;
        case pugi::node_pcdata:
          AddText(node.value(), true);
          break;
        case pugi::node_cdata:
          AddPiece(node.value(), true);
          break;
        default:
          break;
      }
      if (HasWanted()) break;
      if (descend) {
        node = node.first_child();
        continue;
      }
      while (node != top && !node.next_sibling()) {
        node = node.parent();
        if (node != top) Leave(node);
      }
      if (node == top) break;
      node = node.next_sibling();
    }
    const size_t lead = Lead();
    size_t end = text_.size();
    if (!topPreserves) {
      const size_t keep = std::max(marks_.lastCdataEnd, lead);
      while (end > keep && IsXmlSpace(text_[end - 1])) --end;
    }
    return AnsiPrefix(std::string_view(text_).substr(lead, std::min(end - lead, wanted_)),
                      maxBytes_);
  }

 private:
  // Where in text_ lie the first CDATA section, the end of the last, the
  // first byte that trimming cannot drop and the end of the last.
  struct Marks {
    size_t firstCdata = std::string::npos;
    size_t lastCdataEnd = 0;
    size_t firstKept = std::string::npos;
    size_t keptEnd = 0;

    void Take(const Marks& other, size_t shift) {
      if (other.firstCdata != std::string::npos) {
        firstCdata = std::min(firstCdata, other.firstCdata + shift);
        lastCdataEnd = std::max(lastCdataEnd, other.lastCdataEnd + shift);
      }
      if (other.firstKept != std::string::npos) {
        firstKept = std::min(firstKept, other.firstKept + shift);
        keptEnd = std::max(keptEnd, other.keptEnd + shift);
      }
    }
  };

  struct Frame {
    size_t start;    // where the element's text begins in text_
    bool preserves;  // in the scope of xml:space="preserve"
    bool spaced;     // white space stood since the element's last piece
    bool owed;       // a space goes before the element's first piece
    Marks marks;     // the element's own, in text_
  };

  // A character takes at most this many bytes of UTF-8 per byte of the code page.
  static constexpr size_t Utf8BytesPerByte = 4;
  static constexpr size_t MaxWanted = std::string::npos / (2 * Utf8BytesPerByte);
  // The longest text of an element kept for later readers.
  static constexpr size_t MaxKnownText = 256;

  bool HasPiece(const Frame& frame) const { return text_.size() > frame.start; }

  // Where the text begins once the white space at its start is dropped.
  size_t Lead() const {
    if (topPreserves_) return 0;
    return std::min({marks_.firstKept, marks_.firstCdata, text_.size()});
  }

  // Whether the wanted bytes are collected: they are, once something the end
  // trimming cannot drop follows them, as nothing after it can change them.
  bool HasWanted() const {
    return wanted_ != std::string::npos && marks_.firstKept != std::string::npos &&
           marks_.keptEnd >= Lead() + wanted_;
  }

  // A space owed before the first piece of the elements that have none yet
  // belongs to the element around them: their texts begin after it.
  void PayOwedSpace() {
    const size_t before = text_.size();
    text_ += ' ';
    for (auto frame = frames_.rbegin(); frame != frames_.rend() && frame->start == before;
         ++frame) {
      frame->start = text_.size();
    }
  }

  // An element whose text is known stands for its whole subtree.
  void Splice(const ElementTextRecord& known) {
    Frame& parent = frames_.back();
    if (!known.text.empty()) {
      if (HasPiece(parent) ? parent.spaced : parent.owed) PayOwedSpace();
      parent.spaced = false;
    }
    Marks marks;
    marks.firstCdata = known.firstCdata;
    marks.lastCdataEnd = known.lastCdataEnd;
    marks.firstKept = known.firstKept;
    marks.keptEnd = known.keptEnd;
    const size_t shift = text_.size();
    text_ += known.text;
    parent.marks.Take(marks, shift);
    marks_.Take(marks, shift);
    parent.spaced = parent.spaced || known.spacedAtEnd;
  }

  void Enter(pugi::xml_node element) {
    const Frame& parent = frames_.back();
    const bool preserves =
        tree_.usesXmlSpace ? OwnXmlSpace(element).value_or(parent.preserves) : false;
    const bool owed = HasPiece(parent) ? parent.spaced : parent.owed;
    frames_.push_back(Frame{text_.size(), preserves, false, owed, Marks{}});
    AddText(element.value(), false);
  }

  void Leave(pugi::xml_node element) {
    const Frame child = frames_.back();
    frames_.pop_back();
    Frame& parent = frames_.back();
    if (HasPiece(child)) parent.spaced = false;
    parent.spaced = parent.spaced || child.spaced;
    parent.marks.Take(child.marks, 0);
    // The text of an element read whole is kept for the next reader that
    // meets it: entries nested in one another are then each read once.
    if (element.first_child() && text_.size() - child.start <= MaxKnownText) {
      ElementTextRecord known;
      known.text = text_.substr(child.start);
      known.spacedAtEnd = child.spaced;
      const auto relative = [&](size_t at) {
        return at == std::string::npos ? at : at - child.start;
      };
      known.firstCdata = relative(child.marks.firstCdata);
      known.lastCdataEnd =
          child.marks.firstCdata == std::string::npos ? 0 : child.marks.lastCdataEnd - child.start;
      known.firstKept = relative(child.marks.firstKept);
      known.keptEnd =
          child.marks.firstKept == std::string::npos ? 0 : child.marks.keptEnd - child.start;
      tree_.KeepText(element, std::move(known));
    }
  }

  // The value of a text node, or an element's embedded text. An empty text
  // node marks white space the load left out; an empty embedded text is none.
  void AddText(const char* value, bool textNode) {
    Frame& frame = frames_.back();
    if (*value == '\0') {
      if (textNode) frame.spaced = true;
      return;
    }
    if (!frame.preserves && IsBlank(value)) {
      frame.spaced = true;
      return;
    }
    AddPiece(value, false);
  }

  void AddPiece(std::string_view piece, bool cdata) {
    Frame& frame = frames_.back();
    if (HasPiece(frame)) {
      if (frame.spaced) text_ += ' ';
    } else if (frame.owed && !piece.empty()) {
      PayOwedSpace();
    }
    frame.spaced = false;
    const size_t start = text_.size();
    text_.append(piece);
    Marks marks;
    if (cdata) {
      marks.firstCdata = start;
      marks.lastCdataEnd = text_.size();
    }
    // What trimming cannot drop: anything but white space, and a CDATA
    // section as a whole.
    for (size_t i = start; i < text_.size(); ++i) {
      if (cdata || !IsXmlSpace(text_[i])) {
        marks.firstKept = i;
        break;
      }
    }
    for (size_t i = text_.size(); i > start; --i) {
      if (cdata || !IsXmlSpace(text_[i - 1])) {
        marks.keptEnd = i;
        break;
      }
    }
    frame.marks.Take(marks, 0);
    marks_.Take(marks, 0);
  }

  const Tree& tree_;
  const size_t maxBytes_;
  // UTF-8 bytes enough for maxBytes_ bytes of the code page; npos for all.
  const size_t wanted_;
  bool topPreserves_ = false;
  std::vector<Frame> frames_;
  std::string text_;
  // Of the whole text so far.
  Marks marks_;
};

std::string ElementText(const Tree& tree, pugi::xml_node element, size_t maxBytes) {
  if (!element.first_child()) {
    // An element that holds only its embedded text, as a dictionary entry
    // does: that text, trimmed unless white space is preserved.
    std::string_view value = element.value();
    const bool spaceAtEnds =
        !value.empty() && (IsXmlSpace(value.front()) || IsXmlSpace(value.back()));
    if (spaceAtEnds && !PreservesSpace(tree, element)) value = TrimXmlSpace(value);
    return AnsiPrefix(value, maxBytes);
  }
  return TextCollector(tree, maxBytes).Collect(element, PreservesSpace(tree, element));
}

pugi::xml_attribute FindAttribute(pugi::xml_node element, std::string_view name) {
  std::string storage;
  const std::string_view utf8 = Utf8Of(name, storage);
  for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
       attribute = attribute.next_attribute()) {
    // Compared in place: most elements hold two short attributes, and
    // measuring each name first would cost more than the comparison.
    const char* candidate = attribute.name();
    if (std::strncmp(candidate, utf8.data(), utf8.size()) == 0 && candidate[utf8.size()] == '\0') {
      return attribute;
    }
  }
  return {};
}

}  // namespace

std::string DomNode::TextPrefix(size_t maxBytes) const {
  DomNodeImpl& node = Deref(impl_);
  return GuardedDomCall([&] {
    switch (node.kind) {
      case NodeKind::Attribute:
        return AnsiPrefix(node.attribute ? node.attribute.value() : node.value, maxBytes);
      case NodeKind::Element:
        return ElementText(*node.tree, node.element, maxBytes);
      case NodeKind::Document: {
        const Tree& tree = node.CurrentTree();
        return TextCollector(tree, maxBytes).Collect(tree.document, false);
      }
    }
    return std::string();
  });
}

std::string DomNode::Text() const { return TextPrefix(std::string::npos); }

DomNode DomNode::SelectSingleNode(std::string_view query) const {
  DomNodeImpl& node = Deref(impl_);
  return GuardedDomCall([&] {
    const DomQuery parsed = ParseQuery(query);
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

DomNodeList DomNode::SelectNodes(std::string_view query) const {
  DomNodeImpl& node = Deref(impl_);
  return GuardedDomCall([&] {
    const DomQuery parsed = ParseQuery(query);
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

namespace {

// An element of a tree as ReadSelected hands it to its visitor.
class TreeElementReader final : public DomElementReader {
 public:
  explicit TreeElementReader(const Tree& tree) : tree_(tree) {}
  void Select(pugi::xml_node element) { element_ = element; }

  bool Attribute(std::string_view name, std::string& value) const override {
    return GuardedDomCall([&] {
      const pugi::xml_attribute found = FindAttribute(element_, name);
      if (!found) return false;
      AssignAnsiOf(found.value(), value);
      return true;
    });
  }
  std::string TextPrefix(size_t maxBytes) const override {
    return GuardedDomCall([&] { return ElementText(tree_, element_, maxBytes); });
  }

 private:
  const Tree& tree_;
  pugi::xml_node element_;
};

// An element of a flat document (flat.h) as ReadSelected
// hands it to its visitor. The root's and the list's texts come from the
// tree, which asking for them builds.
class FlatElementReader final : public DomElementReader {
 public:
  FlatElementReader(const FlatDocument& flat, Tree& tree) : flat_(flat), tree_(tree) {}
  void Select(size_t index) { index_ = index; }

  bool Attribute(std::string_view name, std::string& value) const override {
    return GuardedDomCall([&] {
      std::string storage;
      const std::string_view utf8 = Utf8Of(name, storage);
      const FlatElement& element = flat_.elements[index_];
      for (uint32_t i = 0; i < element.attributeCount; ++i) {
        const FlatAttribute& attribute = flat_.attributes[element.firstAttribute + i];
        if (flat_.View(attribute.name) == utf8) {
          AssignAnsiOf(flat_.View(attribute.value), value);
          return true;
        }
      }
      return false;
    });
  }
  std::string TextPrefix(size_t maxBytes) const override {
    return GuardedDomCall([&] {
      if (index_ >= FlatFirstLeaf) {
        return AnsiPrefix(flat_.View(flat_.elements[index_].text), maxBytes);
      }
      if (tree_.flat) BuildDeferredTree(tree_);
      const pugi::xml_node root = RootElement(tree_);
      return ElementText(tree_, index_ == FlatList ? root.first_child() : root, maxBytes);
    });
  }

 private:
  const FlatDocument& flat_;
  Tree& tree_;
  size_t index_ = 0;
};

// ReadSelected over a flat document from the document node: the root, the
// list and each leaf in document order, with the steps matched as RunQuery
// matches them.
void ReadFlatSelection(const DomQuery& query, const std::shared_ptr<Tree>& tree,
                       const std::function<bool(const DomElementReader&)>& visit) {
  // Held for the walk: a visitor that asks for the root's text builds the
  // tree, which lets the flat reading go.
  const std::shared_ptr<const FlatDocument> flat = tree->flat;
  FlatElementReader reader(*flat, *tree);
  const QueryFrame top{1u, 1u};
  const uint32_t rootMask = StepMask(query, top, flat->View(flat->elements[FlatRoot].name));
  reader.Select(FlatRoot);
  if (Selects(query, rootMask) && !visit(reader)) return;
  const QueryFrame belowRoot = top.Below(rootMask);
  const uint32_t listMask = StepMask(query, belowRoot, flat->View(flat->elements[FlatList].name));
  reader.Select(FlatList);
  if (Selects(query, listMask) && !visit(reader)) return;
  const QueryFrame belowList = belowRoot.Below(listMask);
  // Nothing below the list can match when no step can continue from it.
  if ((belowList.childMask | belowList.anyDepthMask) == 0) return;
  // Speed device 28 (bench/SPEED_DEVICES.md): -s TRAIN XML 71.0M -> 68.9M instructions.
  // The leaves share one frame, so a leaf named as the one before it has the
  // same bits; a list's leaves mostly are.
  std::string_view lastName;
  uint32_t mask = 0;
  for (size_t index = FlatFirstLeaf; index < flat->elements.size(); ++index) {
    const std::string_view name = flat->View(flat->elements[index].name);
    if (index == FlatFirstLeaf || name != lastName) {
      mask = StepMask(query, belowList, name);
      lastName = name;
    }
    reader.Select(index);
    if (Selects(query, mask) && !visit(reader)) return;
  }
}

}  // namespace

void DomNode::ReadSelected(std::string_view query,
                           const std::function<bool(const DomElementReader&)>& visit) const {
  DomNodeImpl& node = Deref(impl_);
  const DomQuery parsed = GuardedDomCall([&] { return ParseQuery(query); });
  if (node.kind == NodeKind::Document && node.document->tree->flat) {
    // Held for the walk: a visitor may load other content into the document.
    const std::shared_ptr<Tree> tree = node.document->tree;
    ReadFlatSelection(parsed, tree, visit);
    return;
  }
  // Held for the walk: a visitor may load other content into the document.
  const std::shared_ptr<Tree> tree = node.SharedTree();
  const pugi::xml_node root = QueryRoot(node, parsed);
  if (!root) return;
  TreeElementReader reader(*tree);
  RunQuery(parsed, *tree, root, [&](pugi::xml_node match) {
    reader.Select(match);
    return visit(reader);
  });
}

DomNode DomAttributeMap::GetNamedItem(std::string_view name) const {
  DomAttributeMapImpl& map = Deref(impl_);
  return GuardedDomCall([&] {
    const pugi::xml_attribute found = FindAttribute(map.element, name);
    if (!found) return DomNode();
    auto node = std::make_shared<DomNodeImpl>();
    node->kind = NodeKind::Attribute;
    node->tree = map.tree;
    node->attribute = found;
    node->owner = map.element;
    return DomNode(std::move(node));
  });
}

}  // namespace brenwick
