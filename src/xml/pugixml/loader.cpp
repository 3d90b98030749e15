// Loading a file into a pugixml tree, and the parse errors of a failed load.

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

#include "platform/file_system.h"
#include "platform/large_memory.h"
#include "xml/pugixml/encoding.h"
#include "xml/pugixml/flat.h"
#include "xml/pugixml/refusal.h"
#include "xml/pugixml/text.h"
#include "xml/pugixml/tree.h"
#include "xml/pugixml/wellformed.h"
#include "xml/xml_dom.h"
#include "xml/xml_dom_rules.h"

namespace brenwick {
namespace {

// The largest file one load takes, so that no file can make the parser use
// memory out of proportion (the well-formedness check bounds the markup). A
// full dictionary of 200,000 entries is about 6 MB.
constexpr size_t MaxDocumentBytes = 64u * 1024 * 1024;

// A file is read in steps of at least this many bytes.
constexpr size_t ReadBlockBytes = 64 * 1024;

ParseErrorRecord OpenError(const SystemError& error) {
  ParseErrorRecord record;
  record.code = DomFailure;
  record.reason = "The file cannot be read: " + error.text;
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
      // of a tag left open at the end (at the last byte).
      if (offset + 1 >= bytes.size()) {
        record.code = xml_error::UnexpectedEnd;
        record.reason = UnexpectedEndText;
        LocateOffset(bytes, bytes.size(), record);
        return record;
      }
      record.code = IsInEndTag(bytes, offset) ? xml_error::EndTagMismatch : DomFailure;
      break;
    default:
      record.code = DomFailure;
  }
  record.reason = result.description();
  LocateOffset(bytes, offset, record);
  return record;
}

ParseErrorRecord RefusalRecord(const Refusal& refusal, std::string_view text) {
  ParseErrorRecord record;
  record.code = refusal.code;
  record.reason = refusal.reason;
  LocateOffset(text, refusal.offset, record);
  return record;
}

// What pugixml parses as a fragment but an XML document may not hold: no
// root element or more than one, and text beside the root element (white
// space aside). size is the parsed text's.
std::optional<Refusal> CheckTopLevel(const pugi::xml_document& document, size_t size) {
  int roots = 0;
  for (pugi::xml_node node : document.children()) {
    const size_t offset = static_cast<size_t>(std::max<ptrdiff_t>(node.offset_debug(), 0));
    switch (node.type()) {
      case pugi::node_element:
        if (++roots > 1) {
          return Refusal{xml_error::MultipleRoots,
                         "Only one top level element is allowed in an XML document.", offset};
        }
        break;
      case pugi::node_pcdata:
        if (IsBlank(node.value())) break;
        [[fallthrough]];
      case pugi::node_cdata:
        return Refusal{xml_error::InvalidAtRootLevel, "Invalid at the top level of the document.",
                       offset};
      default:
        break;
    }
  }
  if (roots == 0) {
    return Refusal{xml_error::MissingRoot, "XML document must have a top level element.", size};
  }
  return std::nullopt;
}

// Blanks every text of white space only outside the scope of
// xml:space="preserve", as MSXML leaves such texts out of a loaded document;
// an element's embedded text stays (IsLeftOutSpace tells it apart). An empty
// text still marks where white space stood, which an element's text needs.
void LeaveOutBlankTexts(Tree& tree) {
  std::vector<bool> preserving{false};
  const pugi::xml_node root = tree.document;
  pugi::xml_node node = root.first_child();
  while (node) {
    if (node.type() == pugi::node_element) {
      bool preserve = preserving.back();
      if (tree.usesXmlSpace) preserve = OwnXmlSpace(node).value_or(preserve);
      if (node.first_child()) {
        preserving.push_back(preserve);
        node = node.first_child();
        continue;
      }
    } else if (node.type() == pugi::node_pcdata && !preserving.back() && IsBlank(node.value())) {
      node.set_value("", 0);
    }
    while (node != root && !node.next_sibling()) {
      node = node.parent();
      preserving.pop_back();
    }
    if (node == root) break;
    node = node.next_sibling();
  }
}

bool ReadWholeFile(FileSystem& files, const std::string& path, FileBytes& bytes,
                   ParseErrorRecord& record) {
  int64_t size = -1;
  SystemError error;
  const std::unique_ptr<OpenedFile> file = files.OpenForReading(path.c_str(), &size, error);
  if (!file) {
    record = OpenError(error);
    return false;
  }
  // Read straight into memory of the file's size (one allocation, one copy),
  // which grows only for a file that grows meanwhile; a file over the limit
  // is refused after at most the limit and one block.
  const size_t expected = size > 0 ? static_cast<size_t>(size) : 0;
  size_t capacity = std::min(expected, MaxDocumentBytes) + ReadBlockBytes;
  bytes.data = MakeLargeBytes(capacity);
  bytes.size = 0;
  size_t got;
  while ((got = file->Read(bytes.data.get() + bytes.size, capacity - bytes.size)) > 0) {
    bytes.size += got;
    if (bytes.size > MaxDocumentBytes) {
      record.code = DomFailure;
      record.reason = "The file is larger than " + std::to_string(MaxDocumentBytes) + " bytes.";
      return false;
    }
    if (bytes.size == capacity) {
      capacity += std::max(ReadBlockBytes, capacity / 2);
      auto larger = MakeLargeBytes(capacity);
      std::memcpy(larger.get(), bytes.data.get(), bytes.size);
      bytes.data = std::move(larger);
    }
  }
  if (file->Failed()) {
    record = OpenError(file->Error());
    return false;
  }
  return true;
}

// The text of the file at path in UTF-8, read again to say where pugixml
// failed (parsing in place wrote over the first copy). A file changed
// meanwhile is still refused, but the place named may be off.
FileBytes TextAgain(FileSystem& files, const std::string& path) {
  FileBytes bytes;
  ParseErrorRecord unread;
  if (!ReadWholeFile(files, path, bytes, unread) || DecodeDocument(bytes)) return FileBytes();
  return bytes;
}

// Builds pugixml's tree over tree.source, which the well-formedness check
// has passed. false, with result or refusal set, when pugixml or the check of
// the top level refuses it.
bool BuildTree(Tree& tree, pugi::xml_parse_result& result, std::optional<Refusal>& refusal) {
  // White space only texts are kept, so that an element's text can tell
  // where white space stood; the check has refused all that pugixml would
  // let through.
  result = tree.document.load_buffer_inplace(
      tree.source.data.get(), tree.source.size,
      EmbeddedText | pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_fragment,
      pugi::encoding_utf8);
  if (result.status == pugi::status_out_of_memory) throw std::bad_alloc();
  if (!result) return false;
  refusal = CheckTopLevel(tree.document, tree.source.size);
  if (refusal) return false;
  if (tree.blankText) LeaveOutBlankTexts(tree);
  return true;
}

// Parses bytes, the content of the file at path, into tree: flat where the
// document has the shape of a dictionary file, else into pugixml's tree.
bool ParseInto(Tree& tree, FileBytes bytes, FileSystem& files, const std::string& path,
               ParseErrorRecord& record) {
  if (const std::optional<Refusal> refusal = DecodeDocument(bytes)) {
    record = RefusalRecord(*refusal, bytes.View());
    return false;
  }
  const std::string_view text = bytes.View();
  DocumentFacts facts;
  if (const std::optional<Refusal> refusal = CheckWellFormed(text, facts)) {
    record = RefusalRecord(*refusal, text);
    return false;
  }
  tree.usesXmlSpace = facts.xmlSpace;
  tree.blankText = facts.blankText;
  tree.flat = ReadFlatDocument(bytes.data, bytes.size, facts.markup);
  if (tree.flat) return true;
  tree.source = std::move(bytes);
  pugi::xml_parse_result result;
  std::optional<Refusal> refusal;
  if (BuildTree(tree, result, refusal)) return true;
  // Parsing in place wrote over the text: the place is found in a new copy.
  const FileBytes again = TextAgain(files, path);
  record = refusal ? RefusalRecord(*refusal, again.View()) : ParseFailure(again.View(), result);
  return false;
}

}  // namespace

void BuildDeferredTree(Tree& tree) {
  const std::shared_ptr<const FlatDocument> flat = std::move(tree.flat);
  // Parsing in place writes over the text, which readers of the flat
  // document may still hold: the tree parses a copy.
  tree.source.data = MakeLargeBytes(flat->size);
  std::memcpy(tree.source.data.get(), flat->text.get(), flat->size);
  tree.source.size = flat->size;
  pugi::xml_parse_result result;
  std::optional<Refusal> refusal;
  if (!BuildTree(tree, result, refusal)) RaiseDomError(DomFailure);
}

bool DomDocument::Load(std::string_view path) const {
  DomNodeImpl& document = DocumentOf(impl_);
  return GuardedDomCall([&] {
    DocumentState& state = *document.document;
    // Old nodes keep the old tree; the document starts afresh whatever happens.
    state.tree = std::make_shared<Tree>();
    state.parseError = ParseErrorRecord();
    const std::string file(path);
    FileBytes bytes;
    if (!ReadWholeFile(*state.files, file, bytes, state.parseError)) return false;
    if (!ParseInto(*state.tree, std::move(bytes), *state.files, file, state.parseError)) {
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

int32_t DomParseError::ErrorCode() const { return Deref(impl_).record.code; }
std::string DomParseError::Reason() const {
  const DomParseErrorImpl& error = Deref(impl_);
  return GuardedDomCall([&] { return AnsiOf(error.record.reason); });
}
int32_t DomParseError::Line() const { return Deref(impl_).record.line; }
int32_t DomParseError::LinePosition() const { return Deref(impl_).record.position; }

}  // namespace brenwick
