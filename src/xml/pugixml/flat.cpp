#include "xml/pugixml/flat.h"

#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "xml/pugixml/text.h"
#include "xml/pugixml/tree.h"
#include "xml/pugixml/wellformed.h"

namespace brenwick {
namespace {

// ASCII name characters; a name of others (a colon, bytes beyond ASCII) is
// not read flat.
bool IsFlatNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}

// Names of the xml prefix's family ("xml:space", "xmlns") change how the
// tree reads the document: such a document is not read flat.
bool IsReservedName(std::string_view name) {
  if (name.size() < 3) return false;
  const auto lower = [](char c) { return static_cast<char>(c | 0x20); };
  return lower(name[0]) == 'x' && lower(name[1]) == 'm' && lower(name[2]) == 'l';
}

// The shortest attribute a tag can hold (' a=""'): bounds their number.
constexpr size_t ShortestAttributeBytes = 5;

class FlatReader {
 public:
  FlatReader(std::string_view text, FlatDocument& document)
      : begin_(text.data()),
        at_(begin_),
        end_(begin_ + text.size()),
        size_(text.size()),
        document_(document) {}

  bool Read() {
    FlatElement root;
    bool empty = false;
    if (!StartTag(root, empty) || empty || root.attributeCount != 0) return false;
    document_.elements.push_back(root);
    FlatElement list;
    if (!StartTag(list, empty)) return false;
    document_.elements.push_back(list);
    if (!empty) {
      while (!Next("</")) {
        if (!Leaf()) return false;
      }
      if (!EndTag(list.name)) return false;
    }
    if (!EndTag(root.name)) return false;
    for (; at_ < end_; ++at_) {
      if (!IsXmlSpace(*at_)) return false;
    }
    return true;
  }

 private:
  bool Next(std::string_view literal) const {
    return static_cast<size_t>(end_ - at_) >= literal.size() &&
           std::memcmp(at_, literal.data(), literal.size()) == 0;
  }

  // The bytes from from to to of the text.
  FlatSpan Span(const char* from, const char* to) const {
    return FlatSpan{static_cast<uint32_t>(from - begin_), static_cast<uint32_t>(to - from)};
  }

  bool Name(FlatSpan& name) {
    const char* start = at_;
    while (at_ < end_ && IsFlatNameByte(*at_)) ++at_;
    name = Span(start, at_);
    return at_ != start && !IsReservedName(std::string_view(start, name.size));
  }

  // A start tag at at_, its attributes separated by single spaces and quoted
  // with '"', their values without references or the white space the tree
  // would turn into spaces.
  bool StartTag(FlatElement& element, bool& empty) {
    if (!Next("<")) return false;
    ++at_;
    if (!Name(element.name)) return false;
    element.firstAttribute = static_cast<uint32_t>(document_.attributes.size());
    for (;;) {
      if (at_ >= end_) return false;
      if (*at_ == '>') {
        ++at_;
        empty = false;
        return true;
      }
      if (Next("/>")) {
        at_ += 2;
        empty = true;
        return true;
      }
      if (*at_ != ' ') return false;
      ++at_;
      FlatAttribute attribute;
      if (!Name(attribute.name) || !Next("=\"")) return false;
      at_ += 2;
      const char* value = at_;
      for (; at_ < end_ && *at_ != '"'; ++at_) {
        const char c = *at_;
        if (c == '&' || c == '\t' || c == '\n' || c == '\r') return false;
      }
      if (at_ >= end_) return false;
      attribute.value = Span(value, at_++);
      document_.attributes.push_back(attribute);
      ++element.attributeCount;
    }
  }

  bool EndTag(FlatSpan name) {
    const std::string_view expected(begin_ + name.at, name.size);
    if (!Next("</")) return false;
    at_ += 2;
    if (static_cast<size_t>(end_ - at_) < expected.size() + 1 ||
        std::memcmp(at_, expected.data(), expected.size()) != 0 || at_[expected.size()] != '>') {
      return false;
    }
    at_ += expected.size() + 1;
    return true;
  }

  // A leaf: a start tag, then text without markup up to its end tag.
  bool Leaf() {
    FlatElement leaf;
    bool empty = false;
    if (!StartTag(leaf, empty)) return false;
    if (!empty) {
      const char* start = at_;
      const void* open = std::memchr(at_, '<', static_cast<size_t>(end_ - at_));
      if (open == nullptr) return false;
      at_ = static_cast<const char*>(open);
      if (!Text(start, at_, leaf.text) || !EndTag(leaf.name)) return false;
    }
    document_.elements.push_back(leaf);
    return true;
  }

  // The text between from and to, references decoded, trimmed as the tree
  // reader trims the decoded value. A raw CR (which the tree turns into LF)
  // keeps the document from being read flat.
  bool Text(const char* from, const char* to, FlatSpan& text) {
    const size_t length = static_cast<size_t>(to - from);
    if (std::memchr(from, '\r', length) != nullptr) return false;
    if (std::memchr(from, '&', length) == nullptr) {
      const std::string_view trimmed = TrimXmlSpace(std::string_view(from, length));
      text = Span(trimmed.data(), trimmed.data() + trimmed.size());
      return true;
    }
    std::vector<char, LargeAllocator<char>>& decoded = document_.decoded;
    const size_t start = decoded.size();
    for (const char* at = from; at < to;) {
      const char* reference =
          static_cast<const char*>(std::memchr(at, '&', static_cast<size_t>(to - at)));
      const char* plain = reference != nullptr ? reference : to;
      decoded.insert(decoded.end(), at, plain);
      if (reference == nullptr) break;
      at = Reference(reference, to);
      if (at == nullptr) return false;
    }
    const std::string_view whole(decoded.data() + start, decoded.size() - start);
    const std::string_view trimmed = TrimXmlSpace(whole);
    // Decoded texts are counted after the text itself.
    const size_t first = start + static_cast<size_t>(trimmed.data() - whole.data());
    text = FlatSpan{static_cast<uint32_t>(size_ + first), static_cast<uint32_t>(trimmed.size())};
    return true;
  }

  // Decodes the reference at '&' (the well-formedness check has accepted
  // it) and returns what follows it, or null for one it does not know.
  const char* Reference(const char* at, const char* to) {
    const char* semicolon =
        static_cast<const char*>(std::memchr(at, ';', static_cast<size_t>(to - at)));
    if (semicolon == nullptr) return nullptr;
    const std::string_view name(at + 1, static_cast<size_t>(semicolon - at - 1));
    char32_t c = 0;
    if (const std::optional<char> entity = PredefinedEntity(name)) {
      c = static_cast<unsigned char>(*entity);
    } else if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x';
      for (char digit : name.substr(hex ? 2 : 1)) {
        const int value = digit >= '0' && digit <= '9' ? digit - '0'
                          : hex && (digit | 0x20) >= 'a' && (digit | 0x20) <= 'f'
                              ? (digit | 0x20) - 'a' + 10
                              : -1;
        if (value < 0 || c > 0x10FFFF) return nullptr;
        c = c * (hex ? 16 : 10) + static_cast<char32_t>(value);
      }
    } else {
      return nullptr;
    }
    char utf8[4];
    document_.decoded.insert(document_.decoded.end(), utf8, utf8 + EncodeUtf8(c, utf8));
    return semicolon + 1;
  }

  const char* const begin_;
  const char* at_;
  const char* const end_;
  const size_t size_;
  FlatDocument& document_;
};

}  // namespace

std::shared_ptr<const FlatDocument> ReadFlatDocument(LargeBytes& text, size_t size, size_t markup) {
  // Spans count in 32 bits, decoded texts after the text itself.
  if (size >= UINT32_MAX / 2) return nullptr;
  auto document = std::make_shared<FlatDocument>();
  document->elements.reserve(markup);
  document->attributes.reserve(size / ShortestAttributeBytes);
  if (!FlatReader(std::string_view(text.get(), size), *document).Read()) return nullptr;
  document->text = std::move(text);
  document->size = size;
  return document;
}

}  // namespace brenwick
