// Building and changing a pugixml tree: new nodes, children, texts and
// attributes.

#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "platform/xml_dom.h"
#include "platform/xml_dom_pugixml_text.h"
#include "platform/xml_dom_pugixml_tree.h"
#include "platform/xml_dom_rules.h"

namespace brenwick {

// Creates nodes and changes the tree through pugixml, with each body run inside GuardedDomCall. A
// new element is parked in its tree's limbo until AppendChild moves it to its place, while a new
// attribute lives only in its DomNodeImpl until SetNamedItem writes it onto an element. PutText
// follows the same split: it writes to the tree for elements and attached attributes, and to the
// impl for loose attributes. The three changing methods call ForgetTexts before they alter nodes
// or attributes in the tree.
DomNode DomDocument::CreateNode(int32_t type, std::string_view name,
                                std::string_view namespaceUri) const {
  DomNodeImpl& document = DocumentOf(impl_);
  return GuardedDomCall([&] {
    std::string storage;
    // The rules read UTF-8 as they read the code page's bytes.
    std::string utf8Name(Utf8Of(name, storage));
    CheckNewDomNode(type, utf8Name, namespaceUri);
    auto node = NewImpl<DomNodeImpl>();
    node->tree = document.document->BuiltTree();
    if (type == DomAttributeNode) {
      node->kind = NodeKind::Attribute;
      // pugixml has no attribute without an owning element, so the name is kept here and
      // node->attribute stays empty, which marks the node as loose.
      node->name = std::move(utf8Name);
    } else {
      node->kind = NodeKind::Element;
      node->element = node->tree->Limbo().append_child(utf8Name.c_str());
      if (!node->element) throw std::bad_alloc();
    }
    return DomNode(std::move(node));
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
    if (parent.kind == NodeKind::Attribute) {
      RaiseDomError(DomFailure, "An attribute cannot hold elements.");
    }
    // append_move relinks a node only within one pugixml document, so both sides must share the
    // same tree.
    if (node.tree.get() != &parent.CurrentTree()) {
      RaiseDomError(DomInvalidArgument, "The node belongs to another document.");
    }
    Tree& tree = *node.tree;
    if (parent.kind == NodeKind::Document) {
      for (pugi::xml_node existing : tree.document.children()) {
        // The node itself is skipped, so appending the current top level element again just moves
        // it to the end, while a second element is refused.
        if (IsContentElement(tree, existing) && existing != node.element) {
          RaiseDomError(DomFailure, "Only one top level element is allowed in an XML document.");
        }
      }
    }
    pugi::xml_node target =
        parent.kind == NodeKind::Document ? pugi::xml_node(tree.document) : parent.element;
    tree.ForgetTexts();
    // pugixml returns an empty handle when the target is the node itself or one of its
    // descendants, and leaves the tree as it was.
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
          // A loose attribute only remembers the value; SetNamedItem copies it into the tree
          // later.
          node.value = value;
        }
        return;
      case NodeKind::Element: {
        node.tree->ForgetTexts();
        // With embedded PCDATA parsing, pugixml stores text in the element's own value, which
        // removing the children would not clear.
        if (*node.element.value() != '\0' && !node.element.text().set("")) {
          throw std::bad_alloc();
        }
        // The old children go to limbo rather than being freed: pugixml frees
        // a subtree recursively, and a loaded subtree may be deep.
        pugi::xml_node limbo = node.tree->Limbo();
        while (pugi::xml_node child = node.element.first_child()) limbo.append_move(child);
        // Empty text leaves the element with no children rather than with an empty text node.
        if (value.empty()) return;
        pugi::xml_node textNode = node.element.append_child(pugi::node_pcdata);
        if (!textNode || !textNode.set_value(value.data(), value.size())) {
          throw std::bad_alloc();
        }
        return;
      }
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
      // Setting an attribute again on the element that already holds it changes nothing.
      if (node.owner == map.element) return;
      RaiseDomError(DomFailure, "The attribute belongs to another element.");
    }
    if (node.name == "xml:space") map.tree->usesXmlSpace = true;
    map.tree->ForgetTexts();
    // An existing attribute of that name is reused and keeps its position: setting a="2" on an
    // element with a="1" b="3" gives a="2" b="3".
    pugi::xml_attribute target = map.element.attribute(node.name.c_str());
    if (!target) target = map.element.append_attribute(node.name.c_str());
    if (!target || !target.set_value(node.value.c_str(), node.value.size())) {
      throw std::bad_alloc();
    }
    // From here the node is attached, so a later PutText writes straight to the tree and the
    // remembered value is no longer needed.
    node.attribute = target;
    node.owner = map.element;
    node.value.clear();
  });
}

}  // namespace brenwick
