// The handles of the pugixml backend: documents, lists and their creation.

#include "xml/pugixml/tree.h"

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <pugixml.hpp>

#include "xml/xml_dom.h"
#include "xml/xml_dom_rules.h"

namespace brenwick {

// The terminating NUL is not white space, so it ends the loop; an empty text counts as blank.
bool IsBlank(const char* text) {
  while (IsXmlSpace(*text)) ++text;
  return *text == '\0';
}

// Only the first xml:space attribute counts. A value other than the two known ones gives nothing,
// so PreservesSpace goes on to the parent as if the attribute were absent.
std::optional<bool> OwnXmlSpace(pugi::xml_node element) {
  for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
       attribute = attribute.next_attribute()) {
    if (std::strcmp(attribute.name(), "xml:space") != 0) continue;
    if (std::strcmp(attribute.value(), "preserve") == 0) return true;
    if (std::strcmp(attribute.value(), "default") == 0) return false;
    return std::nullopt;
  }
  return std::nullopt;
}

bool PreservesSpace(const Tree& tree, pugi::xml_node element) {
  if (!tree.usesXmlSpace) return false;
  // The nearest element that decides wins, so "default" inside "preserve" turns preserving off
  // again. The walk ends at the document node, which is not an element.
  for (; element && element.type() == pugi::node_element; element = element.parent()) {
    if (const std::optional<bool> own = OwnXmlSpace(element)) return *own;
  }
  return false;
}

bool IsLeftOutSpace(const Tree& tree, pugi::xml_node element) {
  const char* value = element.value();
  // The test for an empty value is needed because IsBlank accepts one, and an element without
  // embedded text has had nothing left out.
  return *value != '\0' && IsBlank(value) && !PreservesSpace(tree, element);
}

pugi::xml_node RootElement(const Tree& tree) {
  for (pugi::xml_node child : tree.document.children()) {
    // Passes over limbo, which is an element under the document node too and may stand beside the
    // root.
    if (IsContentElement(tree, child)) return child;
  }
  return {};
}

DomNodeImpl& Deref(const std::shared_ptr<DomNodeImpl>& impl) {
  if (!impl) RaiseDomError(DomInvalidPointer);
  GuardedDomCall([&] {
    // A document's tree is looked up at each call, since a load replaces it; an element stays with
    // the tree it came from.
    Tree& tree = impl->kind == NodeKind::Document ? *impl->document->tree : *impl->tree;
    // Must come before the handle is resolved: building fills the list of built nodes that the
    // next step indexes.
    if (tree.pending) BuildPendingLeaves(tree);
    if (impl->pendingLeaves) {
      impl->element = impl->pendingLeaves->built[impl->pendingLeaf];
      // The handle now has its node, so later calls skip this step, and its share of the record is
      // released.
      impl->pendingLeaves.reset();
    } else if (impl->kind == NodeKind::Element && !impl->element) {
      // Another handle may have built the tree already, in which case only the lookup of the root
      // is left to do.
      if (tree.flat) BuildDeferredTree(tree);
      impl->element = RootElement(tree);
    }
  });
  return *impl;
}

DomNodeImpl& DocumentOf(const std::shared_ptr<DomNodeImpl>& impl) {
  if (!impl) RaiseDomError(DomInvalidPointer);
  // Unlike Deref this builds nothing, so a document call can still find the tree flat or its
  // leaves pending.
  if (impl->kind != NodeKind::Document) RaiseDomError(DomNoInterface);
  return *impl;
}

DomNode ElementHandle(const std::shared_ptr<Tree>& tree, pugi::xml_node element) {
  auto impl = std::make_shared<DomNodeImpl>();
  impl->kind = NodeKind::Element;
  impl->tree = tree;
  impl->element = element;
  return DomNode(std::move(impl));
}

DomNode DomDocument::DocumentElement() const {
  DomNodeImpl& document = DocumentOf(impl_);
  return GuardedDomCall([&] {
    const std::shared_ptr<Tree>& tree = document.document->tree;
    // The root of a document read flat stays unresolved until used (Deref).
    if (tree->flat) return ElementHandle(tree, pugi::xml_node());
    const pugi::xml_node root = RootElement(*tree);
    return root ? ElementHandle(tree, root) : DomNode();
  });
}

DomAttributeMap DomNode::Attributes() const {
  DomNodeImpl& node = Deref(impl_);
  return GuardedDomCall([&] {
    // A node that is not an element gives a null map rather than an error.
    if (node.kind != NodeKind::Element) return DomAttributeMap();
    auto map = std::make_shared<DomAttributeMapImpl>();
    map->tree = node.tree;
    map->element = node.element;
    return DomAttributeMap(std::move(map));
  });
}

int32_t DomNodeList::Length() const { return static_cast<int32_t>(Deref(impl_).nodes.size()); }

DomNode DomNodeList::Item(int32_t index) const {
  DomNodeListImpl& list = Deref(impl_);
  return GuardedDomCall([&] {
    // An index out of range gives a null handle, not an error.
    if (index < 0 || static_cast<size_t>(index) >= list.nodes.size()) return DomNode();
    return ElementHandle(list.tree, list.nodes[static_cast<size_t>(index)]);
  });
}

int32_t CreateDomInstance(DomDocument& document, FileSystem& files) {
  try {
    auto node = std::make_shared<DomNodeImpl>();
    node->kind = NodeKind::Document;
    node->document = std::make_shared<DocumentState>();
    // Only the address is kept, so files must outlive the document and its use.
    node->document->files = &files;
    document = DomDocument(std::move(node));
    return 0;
  } catch (const std::bad_alloc&) {
    // Out of memory is reported by the return value, and the caller's handle is left null instead
    // of keeping an earlier document.
    document = DomDocument();
    return DomOutOfMemory;
  }
}

}  // namespace brenwick
