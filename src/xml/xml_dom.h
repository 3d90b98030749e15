// A small XML DOM: documents, nodes, node lists, attribute maps and parse
// errors, with exactly the operations the XML dictionary file needs. On
// Windows it stands over the MSXML 3 DOM reached through COM; elsewhere over
// pugixml. Both backends give the same results for the same calls, and save
// the same document as the same bytes.
//
// Calling convention (the COM one, made C++):
// - Handles are reference-counted: copying a handle shares the object, the
//   last handle to go releases it. A node keeps its document's content alive,
//   also after the document has loaded other content.
// - Every failed call raises DomError with an HRESULT-style code and, where
//   the backend has them, a source and a description.
// - A call through a null handle raises DomError with DomInvalidPointer and
//   neither source nor description.
// - A call that succeeds but finds nothing (no such attribute, no matching
//   node, an index past the end) returns a null handle and raises nothing.
// Texts, names, queries and paths are bytes in the ANSI code page, as the
// dictionary holds them (the system's on Windows, Windows-1252 elsewhere);
// each backend converts them to and from what its DOM keeps. A character the
// code page lacks comes back as a best fit or "?".
//
// Safety: a document is never taken from anywhere but the file named to Load,
// no external entity or DTD is ever fetched, and a document with a DTD is
// refused as a parse error (a dictionary file is outside input).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brenwick {

class FileSystem;

// Result codes the DOM layer raises and its callers name.
inline constexpr int32_t DomNotImplemented = static_cast<int32_t>(0x80004001);   // E_NOTIMPL
inline constexpr int32_t DomNoInterface = static_cast<int32_t>(0x80004002);      // E_NOINTERFACE
inline constexpr int32_t DomInvalidPointer = static_cast<int32_t>(0x80004003);   // E_POINTER
inline constexpr int32_t DomFailure = static_cast<int32_t>(0x80004005);          // E_FAIL
inline constexpr int32_t DomOutOfMemory = static_cast<int32_t>(0x8007000E);      // E_OUTOFMEMORY
inline constexpr int32_t DomInvalidArgument = static_cast<int32_t>(0x80070057);  // E_INVALIDARG

// Node types of CreateNode.
inline constexpr int32_t DomElementNode = 1;
inline constexpr int32_t DomAttributeNode = 2;

// The failure of a DOM call.
struct DomError {
  // The HRESULT: negative for a failure.
  int32_t code = DomFailure;
  // Present only when the failing object supplied them; ANSI code page.
  std::optional<std::string> source;
  std::optional<std::string> description;
  // What the code means, made on first request by the error report and kept
  // with the error so that a second request gives the same text.
  mutable std::optional<std::string> meaning;
};

// Backend objects behind the handles; each backend defines them.
struct DomNodeImpl;
struct DomNodeListImpl;
struct DomAttributeMapImpl;
struct DomParseErrorImpl;

class DomNodeList;
class DomAttributeMap;
class DomParseError;

// One element met by DomNode::ReadSelected: its attribute values and its
// text, as the handle calls give them, read without a handle. Valid only
// while the visit that received it runs.
class DomElementReader {
 public:
  // The value of the attribute name (Attributes().GetNamedItem(name).Text());
  // false, and value untouched, when the element has none.
  virtual bool Attribute(std::string_view name, std::string& value) const = 0;
  // The element's TextPrefix(maxBytes).
  virtual std::string TextPrefix(size_t maxBytes) const = 0;

 protected:
  ~DomElementReader() = default;
};

// An attribute of an element that DomDocument::AppendElement builds.
struct DomAttributeText {
  std::string_view name;
  std::string_view value;
};

class DomNode {
 public:
  DomNode() = default;
  explicit DomNode(std::shared_ptr<DomNodeImpl> impl) : impl_(std::move(impl)) {}
  explicit operator bool() const { return impl_ != nullptr; }

  // Attaches child as the last child of this node (appendChild). A child that
  // was attached elsewhere in the same document moves.
  void AppendChild(const DomNode& child) const;
  // The attribute map of an element (get_attributes).
  DomAttributeMap Attributes() const;
  // Replaces the text content of an element, or the value of an attribute (put_text).
  void PutText(std::string_view text) const;
  // The text content of an element or the document (get_text), as MSXML
  // gives it when it does not preserve white space by default: the texts and
  // CDATA sections below it in document order; a text of white space only
  // counts as one space between the texts around it within one element; the
  // white space at both ends is dropped, none that a CDATA section holds,
  // unless the element is in the scope of xml:space="preserve". The value of
  // an attribute.
  std::string Text() const;
  // The first maxBytes bytes of Text(). Where the backend can, it reads no
  // further below the node than they take, so that reading every element's
  // text costs time in proportion to the document even when they nest.
  std::string TextPrefix(size_t maxBytes) const;
  // Path queries made of "/" (a direct child) and "//" (an element at any
  // depth below) steps, each followed by an element name matched exactly.
  // A query that starts with a step is taken from the document; one that
  // starts with a name from this node, as a child step. Other XPath forms
  // raise DomError.
  // The first matching element in document order, or null (selectSingleNode).
  DomNode SelectSingleNode(std::string_view query) const;
  // All matching elements in document order (selectNodes).
  DomNodeList SelectNodes(std::string_view query) const;
  // Speed device 12 (bench/SPEED_DEVICES.md): -s TRAIN XML 125.1M -> 95.3M instructions.
  // Visits the elements SelectNodes(query) lists, in their order, until visit
  // returns false. The answers are those of the handle calls; a backend that
  // can reads them without making a handle per element, so that a document
  // of hundreds of thousands of elements is read in one pass. What visit
  // raises passes through.
  void ReadSelected(std::string_view query,
                    const std::function<bool(const DomElementReader&)>& visit) const;

  const std::shared_ptr<DomNodeImpl>& Impl() const { return impl_; }

 protected:
  std::shared_ptr<DomNodeImpl> impl_;
};

// A document is also a node: the parent of the root element and the context
// of the path queries.
class DomDocument : public DomNode {
 public:
  DomDocument() = default;
  explicit DomDocument(std::shared_ptr<DomNodeImpl> impl) : DomNode(std::move(impl)) {}

  // A new node of type DomElementNode or DomAttributeNode, owned by this
  // document and not yet attached (createNode). Only the empty namespace is supported.
  DomNode CreateNode(int32_t type, std::string_view name, std::string_view namespaceUri) const;
  // Speed device 17 (bench/SPEED_DEVICES.md): -c XML 0.96x.
  // Builds an element and appends it to parent, as these calls would:
  // CreateNode(DomElementNode, name, ""); for each attribute in order,
  // CreateNode(DomAttributeNode, its name, ""), PutText(its value) and
  // Attributes().SetNamedItem; PutText(*text) when there is a text; then
  // parent.AppendChild. Raises what the first of them to fail would raise,
  // and appends nothing then. Returns the new element. A backend that can
  // builds it without a handle per node, so that building a document of
  // hundreds of thousands of elements costs little more than saving it.
  DomNode AppendElement(const DomNode& parent, std::string_view name,
                        std::span<const DomAttributeText> attributes,
                        std::optional<std::string_view> text) const;
  // Replaces the content with the document in the file at path (load).
  // Finished when it returns. The file is UTF-8 or UTF-16, or in the
  // single-byte encoding its XML declaration names; texts of white space
  // only between elements are left out unless xml:space="preserve" keeps them.
  // false when the file cannot be read, is in an encoding not supported or is
  // not well-formed XML 1.0: ParseError() then says why and the document is
  // empty.
  bool Load(std::string_view path) const;
  // Why the last Load failed (get_parseError).
  DomParseError ParseError() const;
  // The root element, or null when there is none (get_documentElement).
  DomNode DocumentElement() const;
  // Writes the whole document to path (save): UTF-8, no declaration, no
  // byte-order mark, no white space between elements, attributes in the order
  // added, an element without content self-closing, one LF after the root
  // element. An existing file is replaced only when the new one is complete.
  void Save(std::string_view path) const;
};

class DomNodeList {
 public:
  DomNodeList() = default;
  explicit DomNodeList(std::shared_ptr<DomNodeListImpl> impl) : impl_(std::move(impl)) {}
  explicit operator bool() const { return impl_ != nullptr; }

  int32_t Length() const;             // get_length
  DomNode Item(int32_t index) const;  // get_item: null past the end

 private:
  std::shared_ptr<DomNodeListImpl> impl_;
};

class DomAttributeMap {
 public:
  DomAttributeMap() = default;
  explicit DomAttributeMap(std::shared_ptr<DomAttributeMapImpl> impl) : impl_(std::move(impl)) {}
  explicit operator bool() const { return impl_ != nullptr; }

  // Adds an attribute node to the element, after the ones it has; one of the
  // same name is replaced in place (setNamedItem).
  void SetNamedItem(const DomNode& attribute) const;
  // The attribute of that name, or null (getNamedItem).
  DomNode GetNamedItem(std::string_view name) const;

 private:
  std::shared_ptr<DomAttributeMapImpl> impl_;
};

class DomParseError {
 public:
  DomParseError() = default;
  explicit DomParseError(std::shared_ptr<DomParseErrorImpl> impl) : impl_(std::move(impl)) {}
  explicit operator bool() const { return impl_ != nullptr; }

  int32_t ErrorCode() const;     // get_errorCode: 0 after a successful load
  std::string Reason() const;    // get_reason
  int32_t Line() const;          // get_line: counted from 1
  int32_t LinePosition() const;  // get_linepos: characters, counted from 1

 private:
  std::shared_ptr<DomParseErrorImpl> impl_;
};

// Creates an empty document of the version-3 class. Returns 0 and sets
// document, or the failing step's negative result code and leaves it null.
// No document property is changed but the safe ones (DTDs refused, external
// entities never resolved).
// Its loads and saves reach files through files (MSXML reads a file it loads
// itself).
int32_t CreateDomInstance(DomDocument& document, FileSystem& files);

}  // namespace brenwick
