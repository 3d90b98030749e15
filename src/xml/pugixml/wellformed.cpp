#include "xml/pugixml/wellformed.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "xml/pugixml/text.h"
#include "xml/xml_dom_rules.h"

namespace brenwick {
namespace {

using Byte = unsigned char;

constexpr char BadCharacterText[] = "An invalid character was found in text content.";
constexpr char MissingSpaceText[] = "Required white space was missing.";
constexpr char BadDeclarationText[] = "Invalid xml declaration.";

// An entity name quoted in a reason is cut to this many bytes.
constexpr size_t MaxQuotedName = 64;
// A tag with more attributes than this is checked for duplicates by sorting
// their names rather than by comparing each pair.
constexpr size_t PairwiseAttributeLimit = 16;

bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsXmlChar(char32_t c) {
  return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool IsNameStart(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
         (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(char32_t c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Text bytes by what the text scan does with them: most pass at one step.
enum TextClass : uint8_t { Plain, Blank, Special };

constexpr std::array<uint8_t, 256> MakeTextClasses() {
  std::array<uint8_t, 256> classes{};
  for (int b = 0; b < 256; ++b) {
    if (b < 0x20 || b >= 0x80 || b == '<' || b == '&' || b == ']') {
      classes[b] = Special;
    }
  }
  classes[' '] = classes['\t'] = classes['\n'] = classes['\r'] = Blank;
  return classes;
}
constexpr std::array<uint8_t, 256> TextClasses = MakeTextClasses();

// ASCII bytes that a name or an attribute value passes at one step; bytes
// beyond ASCII take the full check of a character.
enum AsciiFlag : uint8_t { NameStartByte = 1, NameByte = 2, ValueByte = 4, ColonByte = 8 };

constexpr std::array<uint8_t, 256> MakeAsciiFlags() {
  std::array<uint8_t, 256> flags{};
  for (int b = 0; b < 0x80; ++b) {
    const bool start = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_' || b == ':';
    if (start) flags[b] |= NameStartByte;
    if (start || (b >= '0' && b <= '9') || b == '-' || b == '.') flags[b] |= NameByte;
    if (b == ':') flags[b] |= ColonByte;
    if ((b >= 0x20 || b == '\t' || b == '\n' || b == '\r') && b != '<' && b != '&' && b != '"' &&
        b != '\'') {
      flags[b] |= ValueByte;
    }
  }
  return flags;
}
constexpr std::array<uint8_t, 256> AsciiFlags = MakeAsciiFlags();

class Scanner {
 public:
  Scanner(std::string_view text, DocumentFacts& facts)
      : begin_(reinterpret_cast<const Byte*>(text.data())),
        at_(begin_),
        end_(begin_ + text.size()),
        facts_(facts) {}

  std::optional<Refusal> Run() {
    while (at_ < end_) {
      const bool ok = *at_ == '<' ? Markup() : Text();
      if (!ok) return std::move(refusal_);
    }
    return std::nullopt;
  }

 private:
  bool Fail(int32_t code, std::string reason, const Byte* where) {
    refusal_ = Refusal{code, std::move(reason), static_cast<size_t>(where - begin_)};
    return false;
  }
  bool FailAtEnd() { return Fail(xml_error::UnexpectedEnd, UnexpectedEndText, end_); }

  bool Next(std::string_view literal) const {
    return static_cast<size_t>(end_ - at_) >= literal.size() &&
           std::memcmp(at_, literal.data(), literal.size()) == 0;
  }

  bool SkipSpace() {
    const Byte* start = at_;
    while (at_ < end_ && TextClasses[*at_] == Blank) ++at_;
    return at_ != start;
  }

  // Reads the character at at_ (not at the end) into c and moves past it;
  // refuses malformed UTF-8 and what XML does not allow as a character.
  bool TakeChar(char32_t& c) {
    const Byte* start = at_;
    if (*at_ < 0x80) {
      c = *at_++;
    } else {
      c = DecodeUtf8(at_, end_);
      // A malformed sequence decodes as U+FFFD from one byte.
      if (c == 0xFFFD && at_ - start != 3) c = 0;
    }
    if (!IsXmlChar(c)) {
      at_ = start;
      return Fail(xml_error::BadCharData, BadCharacterText, start);
    }
    return true;
  }
  bool TakeChar() {
    char32_t c;
    return TakeChar(c);
  }

  // Reads a name at at_ into name. Inlined: it runs for every tag and attribute.
  [[gnu::always_inline]] bool Name(std::string_view& name) {
    if (at_ >= end_) return FailAtEnd();
    const Byte* start = at_;
    // Most names are ASCII: a run of name bytes that ends on ASCII is one.
    if (AsciiFlags[*at_] & NameStartByte) {
      uint8_t seen = AsciiFlags[*at_++];
      while (at_ < end_ && (AsciiFlags[*at_] & NameByte)) seen |= AsciiFlags[*at_++];
      if (at_ >= end_ || *at_ < 0x80) {
        name = View(start, at_);
        nameHasColon_ = (seen & ColonByte) != 0;
        return true;
      }
      at_ = start;
    }
    char32_t c;
    if (!TakeChar(c)) return false;
    if (!IsNameStart(c)) {
      at_ = start;
      if (IsSpace(c)) {
        return Fail(xml_error::UnexpectedWhiteSpace, "Whitespace is not allowed at this location.",
                    start);
      }
      return Fail(xml_error::BadStartNameChar, "A name was started with an invalid character.",
                  start);
    }
    while (at_ < end_) {
      const Byte* here = at_;
      if (!TakeChar(c)) return false;
      if (!IsNameChar(c)) {
        at_ = here;
        break;
      }
    }
    name = View(start, at_);
    nameHasColon_ = name.find(':') != std::string_view::npos;
    return true;
  }

  // A reference at '&': to one of the five predefined entities (no
  // document here declares others) or to a character XML allows.
  bool Reference() {
    const Byte* start = at_++;
    if (at_ < end_ && *at_ == '#') {
      ++at_;
      const bool hex = at_ < end_ && *at_ == 'x';
      if (hex) ++at_;
      const int32_t code = hex ? xml_error::InvalidHexadecimal : xml_error::InvalidDecimal;
      const char* reason = hex ? "Invalid character in a hexadecimal number."
                               : "Invalid character in a decimal number.";
      uint32_t value = 0;
      const Byte* digits = at_;
      for (; at_ < end_ && *at_ != ';'; ++at_) {
        const Byte b = *at_;
        uint32_t digit;
        if (b >= '0' && b <= '9') {
          digit = b - '0';
        } else if (hex && ((b | 0x20) >= 'a' && (b | 0x20) <= 'f')) {
          digit = (b | 0x20) - 'a' + 10;
        } else {
          return Fail(code, reason, at_);
        }
        // Past the last code point the value stays where it is: no overflow.
        value = std::min<uint32_t>(value * (hex ? 16 : 10) + digit, 0x110000);
      }
      if (at_ >= end_) {
        return Fail(xml_error::MissingSemicolon, "A semicolon character was expected.", at_);
      }
      if (at_ == digits) return Fail(code, reason, at_);
      ++at_;
      if (!IsXmlChar(value))
        return Fail(xml_error::InvalidUnicode, "Invalid unicode character.", start);
      return true;
    }
    std::string_view name;
    if (!Name(name)) return false;
    if (at_ >= end_ || *at_ != ';') {
      return Fail(xml_error::MissingSemicolon, "A semicolon character was expected.", at_);
    }
    ++at_;
    if (PredefinedEntity(name)) return true;
    return Fail(
        xml_error::UndefinedEntity,
        "Reference to undefined entity '" + std::string(name.substr(0, MaxQuotedName)) + "'.",
        start);
  }

  // Character data up to the next '<' or the end.
  bool Text() {
    const Byte* start = at_;
    bool blank = true;
    while (at_ < end_) {
      const Byte* run = at_;
      while (at_ < end_ && TextClasses[*at_] == Plain) ++at_;
      if (at_ != run) blank = false;
      if (at_ >= end_) break;
      const Byte b = *at_;
      if (b == '<') break;
      if (TextClasses[b] == Blank) {
        ++at_;
      } else if (b == '&') {
        if (!Reference()) return false;
      } else if (b == ']') {
        if (Next("]]>")) {
          return Fail(xml_error::CdataClosingTag,
                      "The character sequence ']]>' is not allowed in character data.", at_);
        }
        ++at_;
        blank = false;
      } else {
        if (!TakeChar()) return false;
        blank = false;
      }
    }
    if (blank && at_ != start) facts_.blankText = true;
    return true;
  }

  bool Markup() {
    if (++facts_.markup > MaxMarkupCount) {
      return Fail(DomFailure,
                  "The file holds more than " + std::to_string(MaxMarkupCount) + " tags.", at_);
    }
    switch (at_ + 1 < end_ ? at_[1] : 0) {
      case '/':
        return EndTag();
      case '?':
        return ProcessingInstruction();
      case '!':
        if (Next("<!--")) return Comment();
        if (Next("<![CDATA[")) return Cdata();
        if (Next("<!DOCTYPE")) return Fail(DomFailure, DomDtdRefused, at_);
        break;
      default:
        break;
    }
    return StartTag();
  }

  bool Comment() {
    at_ += 4;
    while (at_ < end_) {
      if (Next("--")) {
        if (Next("-->")) {
          at_ += 3;
          return true;
        }
        return Fail(xml_error::CommentSyntax, "Incorrect syntax was used in a comment.", at_);
      }
      if (!TakeChar()) return false;
    }
    return FailAtEnd();
  }

  // Characters up to and past close (of a CDATA section or a processing
  // instruction).
  bool CharactersUntil(std::string_view close) {
    while (at_ < end_) {
      if (Next(close)) {
        at_ += close.size();
        return true;
      }
      if (!TakeChar()) return false;
    }
    return FailAtEnd();
  }

  bool Cdata() {
    at_ += 9;
    return CharactersUntil("]]>");
  }

  bool ProcessingInstruction() {
    const Byte* start = at_;
    at_ += 2;
    std::string_view target;
    if (!Name(target)) return false;
    if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' &&
        (target[2] | 0x20) == 'l') {
      if (target != "xml") {
        return Fail(xml_error::BadXmlCase, "The name 'xml' is reserved and must be lower case.",
                    start);
      }
      // The XML declaration, only at the very start of the document.
      if (start != begin_) return Fail(xml_error::BadXmlDeclaration, BadDeclarationText, start);
      return XmlDeclaration();
    }
    if (Next("?>")) {
      at_ += 2;
      return true;
    }
    if (!SkipSpace()) return Fail(xml_error::MissingWhiteSpace, MissingSpaceText, at_);
    return CharactersUntil("?>");
  }

  // The value of a pseudo-attribute of the declaration: = and a quoted text.
  bool DeclarationValue(std::string_view& value) {
    SkipSpace();
    if (at_ >= end_ || *at_ != '=')
      return Fail(xml_error::BadXmlDeclaration, BadDeclarationText, at_);
    ++at_;
    SkipSpace();
    if (at_ >= end_ || (*at_ != '"' && *at_ != '\'')) {
      return Fail(xml_error::BadXmlDeclaration, BadDeclarationText, at_);
    }
    const Byte quote = *at_++;
    const Byte* start = at_;
    while (at_ < end_ && *at_ != quote && *at_ != '<' && *at_ != '>') ++at_;
    if (at_ >= end_ || *at_ != quote)
      return Fail(xml_error::BadXmlDeclaration, BadDeclarationText, at_);
    value =
        std::string_view(reinterpret_cast<const char*>(start), static_cast<size_t>(at_ - start));
    ++at_;
    return true;
  }

  // After "<?xml": version, then optionally encoding and standalone, in that order.
  bool XmlDeclaration() {
    const auto bad = [&](const Byte* where) {
      return Fail(xml_error::BadXmlDeclaration, BadDeclarationText, where);
    };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (!SkipSpace() || !Next("version")) return bad(at_);
    at_ += 7;
    const Byte* valueAt = at_;
    std::string_view version;
    if (!DeclarationValue(version)) return false;
    if (version.size() < 3 || version.substr(0, 2) != "1." ||
        !std::all_of(version.begin() + 2, version.end(), isDigit)) {
      return bad(valueAt);
    }
    bool space = SkipSpace();
    if (space && Next("encoding")) {
      at_ += 8;
      valueAt = at_;
      std::string_view name;
      if (!DeclarationValue(name)) return false;
      const auto isLetter = [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
      const auto isNameChar = [&](char c) {
        return isLetter(c) || isDigit(c) || c == '.' || c == '_' || c == '-';
      };
      if (name.empty() || !isLetter(name[0]) ||
          !std::all_of(name.begin(), name.end(), isNameChar)) {
        return bad(valueAt);
      }
      space = SkipSpace();
    }
    if (space && Next("standalone")) {
      at_ += 10;
      valueAt = at_;
      std::string_view standalone;
      if (!DeclarationValue(standalone)) return false;
      if (standalone != "yes" && standalone != "no") return bad(valueAt);
      SkipSpace();
    }
    if (!Next("?>")) return bad(at_);
    at_ += 2;
    return true;
  }

  bool EndTag() {
    at_ += 2;
    std::string_view name;
    if (!Name(name)) return false;
    SkipSpace();
    if (at_ >= end_) return FailAtEnd();
    if (*at_ != '>') return Fail(xml_error::ExpectingTagEnd, "Expecting the end of the tag.", at_);
    ++at_;
    // The element's namespace declarations go out of scope. How the tags
    // pair up is the parser's to check; an end tag without a start here
    // changes nothing.
    if (!scopes_.empty()) {
      namespaces_.resize(scopes_.back());
      scopes_.pop_back();
    }
    return true;
  }

  bool StartTag() {
    ++at_;
    const Byte* elementAt = at_;
    std::string_view element;
    if (!Name(element)) return false;
    bool qualified = nameHasColon_;
    attributes_.clear();
    bool empty = false;
    for (;;) {
      const bool space = SkipSpace();
      if (at_ >= end_) return FailAtEnd();
      if (*at_ == '>') {
        ++at_;
        break;
      }
      if (Next("/>")) {
        at_ += 2;
        empty = true;
        break;
      }
      if (!space) return Fail(xml_error::MissingWhiteSpace, MissingSpaceText, at_);
      Attribute attribute;
      attribute.at = at_;
      if (!Name(attribute.name)) return false;
      qualified = qualified || nameHasColon_;
      SkipSpace();
      if (at_ >= end_ || *at_ != '=') {
        return Fail(xml_error::MissingEquals,
                    "Missing equals sign between attribute and attribute value.", at_);
      }
      ++at_;
      SkipSpace();
      if (at_ >= end_ || (*at_ != '"' && *at_ != '\'')) {
        return Fail(xml_error::MissingQuote,
                    "A string literal was expected, but no opening quote character was found.",
                    at_);
      }
      const Byte* valueAt = at_ + 1;
      if (!AttributeValue()) return false;
      attribute.value = View(valueAt, at_ - 1);
      if (attribute.name == "xml:space") facts_.xmlSpace = true;
      attributes_.push_back(attribute);
    }
    const size_t scope = namespaces_.size();
    if (!(qualified ? CheckNamespaces(element, elementAt) : CheckNameDuplicates())) return false;
    if (empty) {
      namespaces_.resize(scope);
    } else {
      scopes_.push_back(scope);
    }
    return true;
  }

  // A quoted attribute value at its opening quote.
  bool AttributeValue() {
    const Byte quote = *at_++;
    while (at_ < end_) {
      while (at_ < end_ && (AsciiFlags[*at_] & ValueByte)) ++at_;
      if (at_ >= end_) break;
      const Byte b = *at_;
      if (b == quote) {
        ++at_;
        return true;
      }
      if (b == '<') {
        return Fail(xml_error::BadCharInString,
                    "The character '<' cannot be used in an attribute value.", at_);
      }
      if (b == '&') {
        if (!Reference()) return false;
      } else if (!TakeChar()) {
        return false;
      }
    }
    return FailAtEnd();
  }

  // --- Namespaces: a start tag's names against the prefixes in scope ---------

  static std::string_view View(const Byte* from, const Byte* to) {
    return std::string_view(reinterpret_cast<const char*>(from), static_cast<size_t>(to - from));
  }

  // The prefix of a qualified name, empty when it has none; refuses a name
  // with more than one colon or a colon at either end.
  bool PrefixOf(std::string_view name, const Byte* at, std::string_view& prefix) {
    const size_t colon = name.find(':');
    prefix = {};
    if (colon == std::string_view::npos) return true;
    if (colon == 0 || colon + 1 == name.size() ||
        name.find(':', colon + 1) != std::string_view::npos) {
      return Fail(xml_error::MultipleColons, "A name may hold one colon, not at either end.", at);
    }
    prefix = name.substr(0, colon);
    return true;
  }

  // The namespace a prefix stands for in scope, or null when none is declared.
  const std::string_view* NamespaceOf(std::string_view prefix) const {
    for (auto declared = namespaces_.rbegin(); declared != namespaces_.rend(); ++declared) {
      if (declared->first == prefix) return &declared->second;
    }
    return nullptr;
  }

  bool Undeclared(std::string_view prefix, const Byte* at) {
    return Fail(xml_error::UndeclaredPrefix,
                "Reference to undeclared namespace prefix: '" +
                    std::string(prefix.substr(0, MaxQuotedName)) + "'.",
                at);
  }

  // For a tag with a colon in some name (a tag without any has no prefix to
  // check, and only its names can repeat): declares the tag's prefixes, then checks that every
  // prefixed name has its prefix declared and that no two attributes are the same, by name or by
  // namespace and local name.
  bool CheckNamespaces(std::string_view element, const Byte* elementAt) {
    for (const Attribute& attribute : attributes_) {
      if (attribute.name.substr(0, 6) == "xmlns:") {
        namespaces_.emplace_back(attribute.name.substr(6), attribute.value);
      }
    }
    std::string_view prefix;
    if (!PrefixOf(element, elementAt, prefix)) return false;
    if (!prefix.empty() && prefix != "xml" && !NamespaceOf(prefix)) {
      return Undeclared(prefix, elementAt);
    }
    expandedNames_.clear();
    for (const Attribute& attribute : attributes_) {
      if (!PrefixOf(attribute.name, attribute.at, prefix)) return false;
      if (prefix.empty() || prefix == "xmlns") continue;
      const std::string_view local = attribute.name.substr(prefix.size() + 1);
      if (prefix == "xml") {
        expandedNames_.push_back(NameKey{"xml", local, attribute.at});
        continue;
      }
      const std::string_view* uri = NamespaceOf(prefix);
      if (!uri) return Undeclared(prefix, attribute.at);
      expandedNames_.push_back(NameKey{*uri, local, attribute.at});
    }
    return CheckNameDuplicates() && CheckDuplicates(expandedNames_);
  }

  bool CheckNameDuplicates() {
    if (attributes_.size() <= PairwiseAttributeLimit) {
      for (size_t i = 1; i < attributes_.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
          if (attributes_[i].name == attributes_[j].name) {
            return Fail(xml_error::DuplicateAttribute, "Duplicate attribute.", attributes_[i].at);
          }
        }
      }
      return true;
    }
    names_.clear();
    for (const Attribute& attribute : attributes_) {
      names_.push_back(NameKey{attribute.name, {}, attribute.at});
    }
    return CheckDuplicates(names_);
  }

  struct Attribute {
    std::string_view name;
    std::string_view value;  // as written, between the quotes
    const Byte* at = nullptr;
  };

  // An attribute's name, or its namespace and local name, and where it is.
  struct NameKey {
    std::string_view first;
    std::string_view second;
    const Byte* at;
    bool operator<(const NameKey& other) const {
      return std::tie(first, second, at) < std::tie(other.first, other.second, other.at);
    }
    bool SameName(const NameKey& other) const {
      return first == other.first && second == other.second;
    }
  };

  // Refuses the first attribute in document order whose key an earlier one
  // of the tag has.
  bool CheckDuplicates(std::vector<NameKey>& keys) {
    const Byte* duplicate = nullptr;
    if (keys.size() <= PairwiseAttributeLimit) {
      for (size_t i = 1; i < keys.size() && !duplicate; ++i) {
        for (size_t j = 0; j < i; ++j) {
          if (keys[i].SameName(keys[j])) {
            duplicate = keys[i].at;
            break;
          }
        }
      }
    } else {
      std::sort(keys.begin(), keys.end());
      for (size_t i = 1; i < keys.size(); ++i) {
        if (keys[i].SameName(keys[i - 1]) && (!duplicate || keys[i].at < duplicate)) {
          duplicate = keys[i].at;
        }
      }
    }
    if (duplicate) return Fail(xml_error::DuplicateAttribute, "Duplicate attribute.", duplicate);
    return true;
  }

  const Byte* const begin_;
  const Byte* at_;
  const Byte* const end_;
  DocumentFacts& facts_;
  std::optional<Refusal> refusal_;
  // Whether the name Name read last holds a colon.
  bool nameHasColon_ = false;
  // The attributes of the current start tag, and their keys.
  std::vector<Attribute> attributes_;
  std::vector<NameKey> names_;
  std::vector<NameKey> expandedNames_;
  // The namespace prefixes declared in scope (prefix, namespace as written),
  // innermost last, and how many of them each open element found.
  std::vector<std::pair<std::string_view, std::string_view>> namespaces_;
  std::vector<size_t> scopes_;
};

}  // namespace

std::optional<char> PredefinedEntity(std::string_view name) {
  static constexpr std::pair<std::string_view, char> Entities[] = {
      {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
  for (const auto& [entity, character] : Entities) {
    if (name == entity) return character;
  }
  return std::nullopt;
}

std::optional<Refusal> CheckWellFormed(std::string_view text, DocumentFacts& facts) {
  return Scanner(text, facts).Run();
}

}  // namespace brenwick
