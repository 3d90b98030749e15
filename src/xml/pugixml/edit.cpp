// Building and changing a pugixml tree: new nodes, children, texts and
// attributes.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "xml/pugixml/text.h"
#include "xml/pugixml/tree.h"
#include "xml/xml_dom.h"
#include "xml/xml_dom_rules.h"

namespace brenwick {
namespace {

// What the handle calls and AppendElement, which stands for a sequence of
// them, share: each piece acts on the tree once the call's own checks passed.

// A new element named utf8Name, a valid name, below the tree's limbo: owned
// by the tree, not yet attached.
pugi::xml_node NewDetachedElement(Tree& tree, const std::string& utf8Name) {
  const pugi::xml_node element = tree.Limbo().append_child(utf8Name.c_str());
  if (!element) throw std::bad_alloc();
  return element;
}

// Gives element the attribute utf8Name, a valid name, with value (UTF-8):
// after the ones it has, or in place of the one of that name.
pugi::xml_attribute SetElementAttribute(Tree& tree, pugi::xml_node element, const char* utf8Name,
                                        std::string_view value) {
  if (std::strcmp(utf8Name, "xml:space") == 0) tree.usesXmlSpace = true;
  tree.ForgetTexts();
  pugi::xml_attribute target = element.attribute(utf8Name);
  if (!target) target = element.append_attribute(utf8Name);
  if (!target || !target.set_value(value.data(), value.size())) throw std::bad_alloc();
  return target;
}

// Replaces the content of element with value (UTF-8): one text, or nothing
// for an empty value.
void SetElementText(Tree& tree, pugi::xml_node element, std::string_view value) {
  tree.ForgetTexts();
  if (*element.value() != '\0' && !element.text().set("")) throw std::bad_alloc();
  // The old children go to limbo rather than being freed: pugixml frees a
  // subtree recursively, and a loaded subtree may be deep.
  pugi::xml_node limbo = tree.Limbo();
  while (pugi::xml_node child = element.first_child()) limbo.append_move(child);
  if (value.empty()) return;
  pugi::xml_node textNode = element.append_child(pugi::node_pcdata);
  if (!textNode || !textNode.set_value(value.data(), value.size())) throw std::bad_alloc();
}

// The node that parent gives its children in tree, once the checks of
// appendChild that do not concern what the child is have passed: element,
// the child, is passed over when parent is the document and holds it already.
pugi::xml_node ChildTarget(const DomNodeImpl& parent, Tree& tree, pugi::xml_node element) {
  if (parent.kind == NodeKind::Attribute) {
    RaiseDomError(DomFailure, "An attribute cannot hold elements.");
  }
  if (&tree != &parent.CurrentTree()) {
    RaiseDomError(DomInvalidArgument, "The node belongs to another document.");
  }
  if (parent.kind != NodeKind::Document) return parent.element;
  for (pugi::xml_node existing : tree.document.children()) {
    if (IsContentElement(tree, existing) && existing != element) {
      RaiseDomError(DomFailure, "Only one top level element is allowed in an XML document.");
    }
  }
  return tree.document;
}

// Adds text, and its terminator, as the next string of leaves.
void AddPendingString(PendingLeaves& leaves, std::string_view text) {
  if (leaves.bytes.size() + text.size() + 1 > UINT32_MAX) throw std::bad_alloc();
  leaves.bytes.append(text);
  leaves.bytes.push_back('\0');
  leaves.starts.push_back(static_cast<uint32_t>(leaves.bytes.size()));
}

// Leaves the element AppendElement builds (its name and attributes checked)
// pending below parent, an element of tree, after the leaves pending there.
// Returns the leaf's number.
uint32_t AddPendingLeaf(Tree& tree, pugi::xml_node parent, const std::string& utf8Name,
                        std::span<const DomAttributeText> attributes,
                        std::optional<std::string_view> text) {
  if (!tree.pending) {
    tree.pending = std::make_shared<PendingLeaves>();
    tree.pending->parent = parent;
  }
  PendingLeaves& leaves = *tree.pending;
  const size_t bytesBefore = leaves.bytes.size();
  const size_t startsBefore = leaves.starts.size();
  try {
    PendingLeaves::Leaf leaf{static_cast<uint32_t>(startsBefore - 1), 0, text.has_value()};
    AddPendingString(leaves, utf8Name);
    std::string storage;
    for (size_t i = 0; i < attributes.size(); ++i) {
      // A name given again replaces the value in place, as setNamedItem
      // does: the first of a name takes the value of the last. (Names are
      // the same in the code page exactly when they are in UTF-8.)
      const std::string_view attributeName = attributes[i].name;
      const auto same = [&](const DomAttributeText& other) { return other.name == attributeName; };
      if (std::any_of(attributes.begin(), attributes.begin() + static_cast<ptrdiff_t>(i), same)) {
        continue;
      }
      const auto last = std::find_if(attributes.rbegin(), attributes.rend(), same);
      const std::string utf8Attribute(Utf8Of(attributeName, storage));
      if (utf8Attribute == "xml:space") tree.usesXmlSpace = true;
      AddPendingString(leaves, utf8Attribute);
      AddPendingString(leaves, Utf8Of(last->value, storage));
      ++leaf.attributes;
    }
    if (text) AddPendingString(leaves, Utf8Of(*text, storage));
    leaves.leaves.push_back(leaf);
  } catch (const std::bad_alloc&) {
    leaves.bytes.resize(bytesBefore);
    leaves.starts.resize(startsBefore);
    throw;
  }
  tree.ForgetTexts();
  return static_cast<uint32_t>(leaves.leaves.size() - 1);
}

// Whether AppendElement may leave its element pending below parent: an
// element of tree, below which the leaves pending, if any, are.
bool TakesPendingLeaves(const Tree& tree, const DomNodeImpl& parent) {
  return parent.kind == NodeKind::Element && parent.element && !parent.pendingLeaves &&
         parent.tree.get() == &tree && (!tree.pending || tree.pending->parent == parent.element);
}

}  // namespace

void BuildPendingLeaves(Tree& tree) {
  PendingLeaves& leaves = *tree.pending;
  leaves.built.reserve(leaves.leaves.size());
  // From the first leaf not built yet: a build that ran out of memory goes
  // on where it stopped.
  for (size_t n = leaves.built.size(); n < leaves.leaves.size(); ++n) {
    const PendingLeaves::Leaf& leaf = leaves.leaves[n];
    uint32_t string = leaf.firstString;
    const pugi::xml_node element = leaves.parent.append_child(leaves.String(string++));
    if (!element) throw std::bad_alloc();
    try {
      for (uint32_t i = 0; i < leaf.attributes; ++i, string += 2) {
        SetElementAttribute(tree, element, leaves.String(string),
                            {leaves.String(string + 1), leaves.Length(string + 1)});
      }
      if (leaf.hasText)
        SetElementText(tree, element, {leaves.String(string), leaves.Length(string)});
    } catch (const std::bad_alloc&) {
      leaves.parent.remove_child(element);
      throw;
    }
    leaves.built.push_back(element);
  }
  // The handles of the leaves keep the record for its nodes; the strings go.
  leaves.leaves = {};
  leaves.bytes = {};
  leaves.starts = {};
  tree.ForgetTexts();
  tree.pending.reset();
}

DomNode DomDocument::CreateNode(int32_t type, std::string_view name,
                                std::string_view namespaceUri) const {
  DomNodeImpl& document = DocumentOf(impl_);
  return GuardedDomCall([&] {
    std::string storage;
    // The rules read UTF-8 as they read the code page's bytes.
    std::string utf8Name(Utf8Of(name, storage));
    CheckNewDomNode(type, utf8Name, namespaceUri);
    auto node = std::make_shared<DomNodeImpl>();
    node->tree = document.document->BuiltTree();
    if (type == DomAttributeNode) {
      node->kind = NodeKind::Attribute;
      node->name = std::move(utf8Name);
    } else {
      node->kind = NodeKind::Element;
      node->element = NewDetachedElement(*node->tree, utf8Name);
    }
    return DomNode(std::move(node));
  });
}

DomNode DomDocument::AppendElement(const DomNode& parent, std::string_view name,
                                   std::span<const DomAttributeText> attributes,
                                   std::optional<std::string_view> text) const {
  DomNodeImpl& document = DocumentOf(impl_);
  return GuardedDomCall([&] {
    // First the checks of the calls it stands for, in their order; then the
    // element is built where it belongs, and taken away again should memory
    // run short on the way.
    const std::shared_ptr<Tree>& tree = document.document->BuiltTree();
    std::string storage;
    const std::string elementName(Utf8Of(name, storage));
    CheckNewDomNode(DomElementNode, elementName, "");
    for (const DomAttributeText& attribute : attributes) {
      CheckNewDomNode(DomAttributeNode, Utf8Of(attribute.name, storage), "");
    }
    const std::shared_ptr<DomNodeImpl>& parentImpl = parent.Impl();
    if (!parentImpl) RaiseDomError(DomInvalidPointer);
    if (TakesPendingLeaves(*tree, *parentImpl)) {
      auto handle = std::make_shared<DomNodeImpl>();
      handle->kind = NodeKind::Element;
      handle->tree = tree;
      handle->pendingLeaf =
          AddPendingLeaf(*tree, parentImpl->element, elementName, attributes, text);
      handle->pendingLeaves = tree->pending;
      return DomNode(std::move(handle));
    }
    pugi::xml_node target = ChildTarget(Deref(parentImpl), *tree, pugi::xml_node());
    const pugi::xml_node element = target.append_child(elementName.c_str());
    if (!element) throw std::bad_alloc();
    try {
      for (const DomAttributeText& attribute : attributes) {
        const std::string attributeName(Utf8Of(attribute.name, storage));
        SetElementAttribute(*tree, element, attributeName.c_str(),
                            Utf8Of(attribute.value, storage));
      }
      if (text) SetElementText(*tree, element, Utf8Of(*text, storage));
    } catch (const std::bad_alloc&) {
      target.remove_child(element);
      throw;
    }
    tree->ForgetTexts();
    return ElementHandle(tree, element);
  });
}

void DomNode::AppendChild(const DomNode& child) const {
  DomNodeImpl& parent = Deref(impl_);
  GuardedDomCall([&] {
    if (!child) RaiseDomError(DomInvalidArgument);
    DomNodeImpl& node = Deref(child.Impl());
    if (node.kind != NodeKind::Element) {
      RaiseDomError(DomFailure, "Only elements can be appended here.");
    }
    Tree& tree = *node.tree;
    pugi::xml_node target = ChildTarget(parent, tree, node.element);
    tree.ForgetTexts();
    if (!target.append_move(node.element)) {
      RaiseDomError(DomFailure, "The node cannot be appended to itself or below itself.");
    }
  });
}

void DomNode::PutText(std::string_view text) const {
  DomNodeImpl& node = Deref(impl_);
  GuardedDomCall([&] {
    std::string storage;
    const std::string_view value = Utf8Of(text, storage);
    switch (node.kind) {
      case NodeKind::Document:
        RaiseDomError(DomFailure, "The document's text cannot be set.");
      case NodeKind::Attribute:
        if (node.attribute) {
          if (!node.attribute.set_value(value.data(), value.size())) throw std::bad_alloc();
        } else {
          node.value = value;
        }
        return;
      case NodeKind::Element:
        SetElementText(*node.tree, node.element, value);
        return;
    }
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
    node.attribute = SetElementAttribute(*map.tree, map.element, node.name.c_str(), node.value);
    node.owner = map.element;
    node.value.clear();
  });
}

}  // namespace brenwick
