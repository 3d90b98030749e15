// The XML DOM over MSXML 3, reached through COM (Windows).
//
// Every handle holds one COM reference to its object; the last handle to go
// releases it, and a node keeps its document alive as COM does. A failing
// call raises DomError with the HRESULT and, when the object supplies error
// information for the interface called, its source and description.
//
// MSXML parses, queries and writes; this file adds only what the DOM layer
// promises beyond MSXML's defaults:
// - DTDs are prohibited and external entities never resolved; a document that
//   still arrives with a DTD (an MSXML that ignores ProhibitDTD, as Wine's
//   does) is refused after the load as a parse error, so the result is the
//   same on every platform;
// - calls the DOM layer does not support (other node types, namespaces, other
//   query forms) fail before they reach MSXML, as on every platform;
// - a save writes the document into memory and replaces the file only with
//   the complete new content;
// - texts, names, queries and paths go between the callers' ANSI code page
//   and MSXML's UTF-16 (xml/msxml/text.h).
// The backend's texts first: they bring <windows.h>, on whose types the
// headers below rely.
#include "xml/msxml/text.h"
// clang-format off
#include <msxml2.h>
#include <ole2.h>
// clang-format on

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "platform/buffered_file_writer.h"
#include "platform/error_text.h"
#include "platform/file_replacement.h"
#include "platform/file_system.h"
#include "xml/xml_dom.h"
#include "xml/xml_dom_rules.h"

namespace brenwick {
namespace {

// Published identifiers, spelled out: mingw's libuuid lacks some of them.
constexpr GUID ClsidDomDocument30 = {
    0xF5078F32, 0xC551, 0x11D3, {0x89, 0xB9, 0x00, 0x00, 0xF8, 0x1F, 0xE2, 0x21}};
constexpr GUID IidXmlDomNode = {
    0x2933BF80, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
constexpr GUID IidXmlDomDocument = {
    0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
constexpr GUID IidXmlDomNodeList = {
    0x2933BF82, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
constexpr GUID IidXmlDomNamedNodeMap = {
    0x2933BF83, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
constexpr GUID IidXmlDomDocument2 = {
    0x2933BF95, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
constexpr GUID IidXmlDomParseError = {
    0x3EFAA426, 0x272F, 0x11D2, {0x83, 0x6F, 0x00, 0x00, 0xF8, 0x7A, 0x77, 0x82}};

// One COM reference, released when the holder goes.
template <typename Interface>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() { Reset(); }
  ComRef(const ComRef& other) : object_(other.object_) {
    if (object_ != nullptr) object_->AddRef();
  }
  ComRef& operator=(ComRef other) {
    std::swap(object_, other.object_);
    return *this;
  }

  Interface* Get() const { return object_; }
  Interface* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // For an out-parameter: drops what was held and receives a new reference.
  Interface** Out() {
    Reset();
    return &object_;
  }
  void** OutVoid() { return reinterpret_cast<void**>(Out()); }

 private:
  void Reset() {
    if (object_ != nullptr) object_->Release();
    object_ = nullptr;
  }

  Interface* object_ = nullptr;
};

// A VARIANT argument, cleared when the holder goes.
class Variant {
 public:
  static Variant Number(int32_t number) {
    Variant variant;
    variant.value_.vt = VT_I4;
    variant.value_.lVal = number;
    return variant;
  }
  static Variant Flag(bool flag) {
    Variant variant;
    variant.value_.vt = VT_BOOL;
    variant.value_.boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
    return variant;
  }
  static Variant Text(std::string_view text) {
    Variant variant;
    BstrText held(text);
    variant.value_.vt = VT_BSTR;
    variant.value_.bstrVal = held.Release();
    return variant;
  }
  static Variant Object(IUnknown* object) {
    Variant variant;
    object->AddRef();
    variant.value_.vt = VT_UNKNOWN;
    variant.value_.punkVal = object;
    return variant;
  }

  Variant(Variant&& other) noexcept : value_(other.value_) { VariantInit(&other.value_); }
  ~Variant() { VariantClear(&value_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;

  const VARIANT& Get() const { return value_; }

 private:
  Variant() { VariantInit(&value_); }
  VARIANT value_;
};

// Raises the failure of a call made through interface iid of object, with
// the error information the object set for that interface, if any.
[[noreturn]] void RaiseCallFailure(HRESULT result, IUnknown* object, const IID& iid) {
  DomError error;
  error.code = static_cast<int32_t>(result);
  ComRef<ISupportErrorInfo> support;
  ComRef<IErrorInfo> info;
  if (object != nullptr &&
      SUCCEEDED(object->QueryInterface(IID_ISupportErrorInfo, support.OutVoid())) &&
      support->InterfaceSupportsErrorInfo(iid) == S_OK && GetErrorInfo(0, info.Out()) == S_OK &&
      info) {
    BstrText source;
    BstrText description;
    if (SUCCEEDED(info->GetSource(source.Out())) && source.Get() != nullptr) {
      error.source = source.Ansi();
    }
    if (SUCCEEDED(info->GetDescription(description.Out())) && description.Get() != nullptr) {
      error.description = description.Ansi();
    }
  }
  throw error;
}

template <typename Interface>
void Check(HRESULT result, const ComRef<Interface>& object, const IID& iid) {
  if (FAILED(result)) RaiseCallFailure(result, object.Get(), iid);
}

}  // namespace

namespace {

// A parse error this file makes itself (a DTD that MSXML let through).
struct Refusal {
  int32_t code = DomFailure;
  std::string reason;
  int32_t line = 0;  // where is not known
  int32_t position = 0;
};

Refusal DtdRefusal() { return {DomFailure, DomDtdRefused}; }

}  // namespace

struct DomNodeImpl {
  ComRef<IXMLDOMNode> node;
  // Set for a document only: the same object through its document interface.
  ComRef<IXMLDOMDocument> document;
  // Why the last load was refused here rather than by MSXML.
  std::optional<Refusal> refusal;
  // Set for a document only: where its saves go.
  FileSystem* files = nullptr;
};

struct DomNodeListImpl {
  ComRef<IXMLDOMNodeList> list;
};

struct DomAttributeMapImpl {
  ComRef<IXMLDOMNamedNodeMap> map;
};

struct DomParseErrorImpl {
  ComRef<IXMLDOMParseError> error;  // null when the refusal below holds
  Refusal refusal;
};

namespace {

template <typename Impl>
Impl& Deref(const std::shared_ptr<Impl>& impl) {
  if (!impl) RaiseDomError(DomInvalidPointer);
  return *impl;
}

DomNodeImpl& DocumentOf(const std::shared_ptr<DomNodeImpl>& impl) {
  DomNodeImpl& node = Deref(impl);
  if (!node.document) RaiseDomError(DomNoInterface);
  return node;
}

DomNode NodeHandle(const ComRef<IXMLDOMNode>& node) {
  if (!node) return DomNode();
  auto impl = std::make_shared<DomNodeImpl>();
  impl->node = node;
  return DomNode(std::move(impl));
}

// The document's content goes: what a failed load leaves.
void Empty(const ComRef<IXMLDOMDocument>& document) {
  BstrText nothing("");
  VARIANT_BOOL loaded = VARIANT_FALSE;
  Check(document->loadXML(nothing.Get(), &loaded), document, IidXmlDomDocument);
}

// Raises the failure of a file operation with the system's text for it.
[[noreturn]] void RaiseSystemError(DWORD error, const std::string& what) {
  std::string text = SystemErrorText(static_cast<int32_t>(error))
                         .value_or("system error " + std::to_string(error));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const std::string description = what + ": " + text;
  RaiseDomError(static_cast<int32_t>(HRESULT_FROM_WIN32(error)), description.c_str());
}

// Writes bytes over path as one atomic replacement: path keeps its old
// content unless the whole new one reached the disk.
void ReplaceFileWith(FileSystem& files, const std::string& path, const void* bytes, DWORD size) {
  FileReplacement replacement(files);
  if (OpenedFile* file = replacement.Open(path.c_str())) {
    // The writer's buffer is large: on the heap.
    const auto writer = std::make_unique<BufferedFileWriter>(*file);
    writer->Append(static_cast<const char*>(bytes), size);
    writer->Flush();
    if (replacement.Commit()) return;
  }
  RaiseSystemError(static_cast<DWORD>(replacement.ErrorCode()), "Cannot write " + path);
}

}  // namespace

// --- DomNode ----------------------------------------------------------------

void DomNode::AppendChild(const DomNode& child) const {
  const DomNodeImpl& node = Deref(impl_);
  if (!child) RaiseDomError(DomInvalidArgument);
  ComRef<IXMLDOMNode> appended;
  Check(node.node->appendChild(child.Impl()->node.Get(), appended.Out()), node.node, IidXmlDomNode);
}

DomAttributeMap DomNode::Attributes() const {
  const DomNodeImpl& node = Deref(impl_);
  return GuardedDomCall([&] {
    auto map = std::make_shared<DomAttributeMapImpl>();
    Check(node.node->get_attributes(map->map.Out()), node.node, IidXmlDomNode);
    return map->map ? DomAttributeMap(std::move(map)) : DomAttributeMap();
  });
}

void DomNode::PutText(std::string_view text) const {
  const DomNodeImpl& node = Deref(impl_);
  GuardedDomCall([&] {
    BstrText value(text);
    Check(node.node->put_text(value.Get()), node.node, IidXmlDomNode);
  });
}

std::string DomNode::Text() const {
  const DomNodeImpl& node = Deref(impl_);
  return GuardedDomCall([&] {
    BstrText text;
    Check(node.node->get_text(text.Out()), node.node, IidXmlDomNode);
    return text.Ansi();
  });
}

// MSXML gives the whole text or none: the prefix is cut from it.
std::string DomNode::TextPrefix(size_t maxBytes) const {
  std::string text = Text();
  if (text.size() > maxBytes) text.resize(maxBytes);
  return text;
}

DomNode DomNode::SelectSingleNode(std::string_view query) const {
  const DomNodeImpl& node = Deref(impl_);
  return GuardedDomCall([&] {
    ParseDomQuery(query);
    BstrText text(query);
    ComRef<IXMLDOMNode> found;
    Check(node.node->selectSingleNode(text.Get(), found.Out()), node.node, IidXmlDomNode);
    return NodeHandle(found);
  });
}

DomNodeList DomNode::SelectNodes(std::string_view query) const {
  const DomNodeImpl& node = Deref(impl_);
  return GuardedDomCall([&] {
    ParseDomQuery(query);
    BstrText text(query);
    auto list = std::make_shared<DomNodeListImpl>();
    Check(node.node->selectNodes(text.Get(), list->list.Out()), node.node, IidXmlDomNode);
    return list->list ? DomNodeList(std::move(list)) : DomNodeList();
  });
}

namespace {

// An element of a selection, read through its handles: MSXML has no cheaper
// way to its attributes and texts.
class HandleElementReader final : public DomElementReader {
 public:
  explicit HandleElementReader(DomNode element)
      : element_(std::move(element)), attributes_(element_.Attributes()) {}

  bool Attribute(std::string_view name, std::string& value) const override {
    const DomNode attribute = attributes_.GetNamedItem(name);
    if (!attribute) return false;
    value = attribute.Text();
    return true;
  }
  std::string TextPrefix(size_t maxBytes) const override { return element_.TextPrefix(maxBytes); }

 private:
  DomNode element_;
  DomAttributeMap attributes_;
};

}  // namespace

void DomNode::ReadSelected(std::string_view query,
                           const std::function<bool(const DomElementReader&)>& visit) const {
  const DomNodeList selected = SelectNodes(query);
  const int32_t length = selected.Length();
  for (int32_t index = 0; index < length; ++index) {
    if (!visit(HandleElementReader(selected.Item(index)))) return;
  }
}

// --- DomDocument ------------------------------------------------------------

DomNode DomDocument::CreateNode(int32_t type, std::string_view name,
                                std::string_view namespaceUri) const {
  const DomNodeImpl& document = DocumentOf(impl_);
  return GuardedDomCall([&] {
    CheckNewDomNode(type, name, namespaceUri);
    const Variant nodeType = Variant::Number(type);
    BstrText nodeName(name);
    BstrText nodeNamespace(namespaceUri);
    ComRef<IXMLDOMNode> created;
    Check(document.document->createNode(nodeType.Get(), nodeName.Get(), nodeNamespace.Get(),
                                        created.Out()),
          document.document, IidXmlDomDocument);
    return NodeHandle(created);
  });
}

// MSXML has no cheaper way to an element than its handle calls: the
// sequence itself.
DomNode DomDocument::AppendElement(const DomNode& parent, std::string_view name,
                                   std::span<const DomAttributeText> attributes,
                                   std::optional<std::string_view> text) const {
  const DomNode element = CreateNode(DomElementNode, name, "");
  const DomAttributeMap map = element.Attributes();
  for (const DomAttributeText& attribute : attributes) {
    const DomNode node = CreateNode(DomAttributeNode, attribute.name, "");
    node.PutText(attribute.value);
    map.SetNamedItem(node);
  }
  if (text) element.PutText(*text);
  parent.AppendChild(element);
  return element;
}

bool DomDocument::Load(std::string_view path) const {
  DomNodeImpl& document = DocumentOf(impl_);
  return GuardedDomCall([&] {
    document.refusal.reset();
    const Variant source = Variant::Text(path);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    Check(document.document->load(source.Get(), &loaded), document.document, IidXmlDomDocument);
    if (loaded != VARIANT_TRUE) return false;
    ComRef<IXMLDOMDocumentType> doctype;
    Check(document.document->get_doctype(doctype.Out()), document.document, IidXmlDomDocument);
    if (!doctype) return true;
    // MSXML let a DTD through: refuse the document as the DOM layer promises.
    Empty(document.document);
    document.refusal = DtdRefusal();
    return false;
  });
}

DomParseError DomDocument::ParseError() const {
  const DomNodeImpl& document = DocumentOf(impl_);
  return GuardedDomCall([&] {
    auto error = std::make_shared<DomParseErrorImpl>();
    if (document.refusal) {
      error->refusal = *document.refusal;
    } else {
      Check(document.document->get_parseError(error->error.Out()), document.document,
            IidXmlDomDocument);
      if (!error->error) RaiseDomError(DomFailure);
    }
    return DomParseError(std::move(error));
  });
}

DomNode DomDocument::DocumentElement() const {
  const DomNodeImpl& document = DocumentOf(impl_);
  return GuardedDomCall([&] {
    ComRef<IXMLDOMElement> element;
    Check(document.document->get_documentElement(element.Out()), document.document,
          IidXmlDomDocument);
    ComRef<IXMLDOMNode> node;
    if (element)
      Check(element->QueryInterface(IidXmlDomNode, node.OutVoid()), element, IID_IUnknown);
    return NodeHandle(node);
  });
}

void DomDocument::Save(std::string_view path) const {
  const DomNodeImpl& document = DocumentOf(impl_);
  GuardedDomCall([&] {
    ComRef<IStream> stream;
    const HRESULT created = CreateStreamOnHGlobal(nullptr, TRUE, stream.Out());
    if (FAILED(created)) RaiseDomError(static_cast<int32_t>(created));
    const Variant target = Variant::Object(stream.Get());
    Check(document.document->save(target.Get()), document.document, IidXmlDomDocument);

    STATSTG status = {};
    HGLOBAL memory = nullptr;
    Check(stream->Stat(&status, STATFLAG_NONAME), stream, IID_IStream);
    Check(GetHGlobalFromStream(stream.Get(), &memory), stream, IID_IStream);
    if (status.cbSize.QuadPart > MAXDWORD) RaiseDomError(DomOutOfMemory);
    const DWORD size = static_cast<DWORD>(status.cbSize.QuadPart);
    const void* bytes = GlobalLock(memory);
    if (bytes == nullptr && size > 0) RaiseDomError(DomOutOfMemory);
    try {
      ReplaceFileWith(*document.files, std::string(path), bytes, size);
    } catch (...) {
      GlobalUnlock(memory);
      throw;
    }
    GlobalUnlock(memory);
  });
}

// --- Lists, maps, parse errors ----------------------------------------------

int32_t DomNodeList::Length() const {
  const DomNodeListImpl& list = Deref(impl_);
  long length = 0;
  Check(list.list->get_length(&length), list.list, IidXmlDomNodeList);
  return static_cast<int32_t>(length);
}

DomNode DomNodeList::Item(int32_t index) const {
  const DomNodeListImpl& list = Deref(impl_);
  return GuardedDomCall([&] {
    ComRef<IXMLDOMNode> item;
    if (index < 0) return DomNode();  // before the start, as past the end
    Check(list.list->get_item(index, item.Out()), list.list, IidXmlDomNodeList);
    return NodeHandle(item);
  });
}

void DomAttributeMap::SetNamedItem(const DomNode& attribute) const {
  const DomAttributeMapImpl& map = Deref(impl_);
  if (!attribute) RaiseDomError(DomInvalidArgument);
  ComRef<IXMLDOMNode> replaced;
  Check(map.map->setNamedItem(attribute.Impl()->node.Get(), replaced.Out()), map.map,
        IidXmlDomNamedNodeMap);
}

DomNode DomAttributeMap::GetNamedItem(std::string_view name) const {
  const DomAttributeMapImpl& map = Deref(impl_);
  return GuardedDomCall([&] {
    BstrText text(name);
    ComRef<IXMLDOMNode> found;
    Check(map.map->getNamedItem(text.Get(), found.Out()), map.map, IidXmlDomNamedNodeMap);
    return NodeHandle(found);
  });
}

int32_t DomParseError::ErrorCode() const {
  const DomParseErrorImpl& error = Deref(impl_);
  if (!error.error) return error.refusal.code;
  long code = 0;
  Check(error.error->get_errorCode(&code), error.error, IidXmlDomParseError);
  return static_cast<int32_t>(code);
}

std::string DomParseError::Reason() const {
  const DomParseErrorImpl& error = Deref(impl_);
  return GuardedDomCall([&] {
    if (!error.error) return error.refusal.reason;
    BstrText reason;
    Check(error.error->get_reason(reason.Out()), error.error, IidXmlDomParseError);
    return reason.Ansi();
  });
}

int32_t DomParseError::Line() const {
  const DomParseErrorImpl& error = Deref(impl_);
  if (!error.error) return error.refusal.line;
  long line = 0;
  Check(error.error->get_line(&line), error.error, IidXmlDomParseError);
  return static_cast<int32_t>(line);
}

int32_t DomParseError::LinePosition() const {
  const DomParseErrorImpl& error = Deref(impl_);
  if (!error.error) return error.refusal.position;
  long position = 0;
  Check(error.error->get_linepos(&position), error.error, IidXmlDomParseError);
  return static_cast<int32_t>(position);
}

// --- Creation ---------------------------------------------------------------

namespace {

// The safe settings: no DTD, no external entity. ProhibitDTD is honoured
// where MSXML knows it (the load refuses a DTD in any case); resolveExternals
// must take, or the document is not used.
HRESULT MakeSafe(const ComRef<IXMLDOMDocument>& document) {
  ComRef<IXMLDOMDocument2> document2;
  if (SUCCEEDED(document->QueryInterface(IidXmlDomDocument2, document2.OutVoid()))) {
    BstrText name("ProhibitDTD");
    const Variant on = Variant::Flag(true);
    document2->setProperty(name.Get(), on.Get());
  }
  return document->put_resolveExternals(VARIANT_FALSE);
}

}  // namespace

int32_t CreateDomInstance(DomDocument& document, FileSystem& files) {
  document = DomDocument();
  try {
    // The steps of the version-3 class: IUnknown, run, IXMLDOMDocument.
    ComRef<IUnknown> unknown;
    HRESULT result =
        CoCreateInstance(ClsidDomDocument30, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.OutVoid());
    if (SUCCEEDED(result)) result = OleRun(unknown.Get());
    auto impl = std::make_shared<DomNodeImpl>();
    if (SUCCEEDED(result)) {
      result = unknown->QueryInterface(IidXmlDomDocument, impl->document.OutVoid());
    }
    if (SUCCEEDED(result)) result = unknown->QueryInterface(IidXmlDomNode, impl->node.OutVoid());
    if (SUCCEEDED(result)) result = MakeSafe(impl->document);
    impl->files = &files;
    if (FAILED(result)) return static_cast<int32_t>(result);
    document = DomDocument(std::move(impl));
    return 0;
  } catch (const std::bad_alloc&) {
    return DomOutOfMemory;
  }
}

}  // namespace brenwick
