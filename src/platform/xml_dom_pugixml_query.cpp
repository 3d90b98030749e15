// Reading a pugixml tree: path queries, element texts and attribute lookups.

#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml_dom.h"
#include "platform/xml_dom_pugixml_text.h"
#include "platform/xml_dom_pugixml_tree.h"
#include "platform/xml_dom_rules.h"

namespace brenwick {
namespace {

// --- Path queries -------------------------------------------------------------

// The shared grammar's query, with names in UTF-8 as pugixml keeps them. The
// grammar's ASCII rules read UTF-8 as they read the code page's bytes.
DomQuery ParseQuery(std::string_view text) {
  std::string storage;
  return ParseDomQuery(Utf8Of(text, storage));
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
void RunQuery(const DomQuery& query, const Tree& tree, pugi::xml_node context, Visit&& visit) {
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
        const DomQueryStep& step = query.steps[j - 1];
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

pugi::xml_node QueryRoot(const DomNodeImpl& impl, const DomQuery& query) {
  if (query.fromDocument) return impl.CurrentTree().document;
  if (impl.kind == NodeKind::Attribute) return {};
  return impl.QueryContext();
}

// --- Texts --------------------------------------------------------------------

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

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
  if (!element.first_child()) return AnsiOf(TrimXmlSpace(element.value()));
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
  return AnsiOf(text);
}

pugi::xml_attribute FindAttribute(pugi::xml_node element, std::string_view name) {
  std::string storage;
  const std::string_view utf8 = Utf8Of(name, storage);
  for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
       attribute = attribute.next_attribute()) {
    if (attribute.name() == utf8) return attribute;
  }
  return {};
}

}  // namespace

std::string DomNode::Text() const {
  DomNodeImpl& node = Deref(impl_);
  return GuardedDomCall([&] {
    switch (node.kind) {
      case NodeKind::Attribute:
        return AnsiOf(node.attribute ? node.attribute.value() : node.value);
      case NodeKind::Element:
        return ElementText(node.element);
      case NodeKind::Document: {
        Tree& tree = node.CurrentTree();
        for (pugi::xml_node child : tree.document.children()) {
          if (IsContentElement(tree, child)) return ElementText(child);
        }
        return std::string();
      }
    }
    return std::string();
  });
}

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

DomNode DomAttributeMap::GetNamedItem(std::string_view name) const {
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

}  // namespace brenwick
