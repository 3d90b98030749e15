/*
 * Checks the text of an XML document in one forward pass and gives back the first refusal, with
 * its code, reason and byte offset, or nothing when the text passes. Run sends what starts with
 * '<' to Markup and the rest to Text, and these hand on to a reader for each construct. The
 * readers share one position, at_, which they move past what they accept. A reader that returns
 * false has gone through Fail, so its callers pass the false straight up and leave refusal_ as it
 * is. Tags are checked one at a time: an end tag is not compared with a start tag here.
 */
#include "platform/xml_dom_pugixml_wellformed.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/xml_dom_pugixml_text.h"
#include "platform/xml_dom_rules.h"

namespace brenwick {
namespace {

using Byte = unsigned char;

constexpr char BadCharacterText[] = "An invalid character was found in text content.";
constexpr char UnexpectedEndText[] = "Unexpected end of input.";
constexpr char MissingSpaceText[] = "Required white space was missing.";
constexpr char BadDeclarationText[] = "Invalid xml declaration.";

// An entity name quoted in a reason is cut to this many bytes.
constexpr size_t MaxQuotedName = 64;
// A tag with more attributes than this is checked for duplicates by sorting
// their names rather than by comparing each pair.
constexpr size_t PairwiseAttributeLimit = 16;

bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Zero and everything above 0x10FFFF fall outside these ranges, and callers depend on it: TakeChar
// turns a malformed sequence into 0, and Reference holds an oversized number at 0x110000, so that
// both are refused here.
bool IsXmlChar(char32_t c) {
  return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The gaps between the ranges count: 0xD7 and 0xF7, the multiplication and division signs, sit
// among letters but cannot start a name. The colon is an ordinary name character, so "xml:space"
// is read as one name.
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

// Special sends a byte out of the fast run for a closer look: markup, references, a possible
// "]]>", control characters and the bytes of UTF-8 sequences beyond ASCII.
constexpr std::array<uint8_t, 256> MakeTextClasses() {
  std::array<uint8_t, 256> classes{};
  for (int b = 0; b < 256; ++b) {
    if (b < 0x20 || b >= 0x80 || b == '<' || b == '&' || b == ']') {
      classes[b] = Special;
    }
  }
  // This must follow the loop, which has marked tab, line feed and carriage return Special because
  // they lie below 0x20.
  classes[' '] = classes['\t'] = classes['\n'] = classes['\r'] = Blank;
  return classes;
}
constexpr std::array<uint8_t, 256> TextClasses = MakeTextClasses();

class Scanner {
 public:
  // Nothing is copied: text must outlive the scanner, whose attribute names are views into it. The
  // facts are only ever set to true here, never reset, and may be set before a later refusal.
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
  // Returns false so that a reader can refuse in one return statement. The offset is counted in
  // bytes from the start of the text, not in characters or lines.
  bool Fail(int32_t code, std::string reason, const Byte* where) {
    refusal_ = Refusal{code, std::move(reason), static_cast<size_t>(where - begin_)};
    return false;
  }
  bool FailAtEnd() { return Fail(xml_error::UnexpectedEnd, UnexpectedEndText, end_); }

  // Compares without moving at_, and is false when fewer bytes are left than the literal has, so
  // it can be asked anywhere, even at the end.
  bool Next(std::string_view literal) const {
    return static_cast<size_t>(end_ - at_) >= literal.size() &&
           std::memcmp(at_, literal.data(), literal.size()) == 0;
  }

  // Returns whether there was any white space; callers that merely allow it ignore the result,
  // those that require it refuse on false.
  bool SkipSpace() {
    const Byte* start = at_;
    while (at_ < end_ && IsSpace(*at_)) ++at_;
    return at_ != start;
  }

  // Reads the character at at_ (not at the end) into c and moves past it;
  // refuses malformed UTF-8 and what XML does not allow as a character.
  bool TakeChar(char32_t& c) {
    const Byte* start = at_;
    if (*at_ < 0x80) {
      c = *at_++;
    } else {
      // A real U+FFFD in the text is the three bytes EF BF BD, so the number of bytes taken tells
      // it from the mark for a malformed sequence.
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

  // Reads a name at at_ into name.
  bool Name(std::string_view& name) {
    if (at_ >= end_) return FailAtEnd();
    const Byte* start = at_;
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
        // The character that ends the name is given back, since the caller has yet to look at it:
        // "a=" leaves at_ on the equals sign. A character XML does not allow is refused above
        // rather than ending the name.
        at_ = here;
        break;
      }
    }
    name = std::string_view(reinterpret_cast<const char*>(start), static_cast<size_t>(at_ - start));
    return true;
  }

  // A reference at '&': to one of the five predefined entities (no
  // document here declares others) or to a character XML allows.
  bool Reference() {
    const Byte* start = at_++;
    if (at_ < end_ && *at_ == '#') {
      ++at_;
      // Only a small x starts a hexadecimal number; in "&#X41;" the X is refused as a bad decimal
      // digit.
      const bool hex = at_ < end_ && *at_ == 'x';
      if (hex) ++at_;
      const int32_t code = hex ? xml_error::InvalidHexadecimal : xml_error::InvalidDecimal;
      const char* reason = hex ? "Invalid character in a hexadecimal number."
                               : "Invalid character in a decimal number.";
      uint32_t value = 0;
      const Byte* digits = at_;
      // Digits are added from the left: "&#x20AC;" gives 0x2, 0x20, 0x20A and then 0x20AC. Leading
      // zeros do no harm, as the number of digits is not limited.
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
      // "&#;" and "&#x;" have no digits; without this test they would count as character 0 and be
      // refused with another code and place.
      if (at_ == digits) return Fail(code, reason, at_);
      ++at_;
      // The number may be well written and still name no XML character, as in "&#0;" or
      // "&#xD800;"; the refusal then points at the '&', not at the digits.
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
    for (const char* known : {"lt", "gt", "amp", "apos", "quot"}) {
      if (name == known) return true;
    }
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
        // Steps over one bracket only, so that in "]]]>" the second bracket is tested again and
        // starts the forbidden "]]>".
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
    // The longer openings come before StartTag, which takes whatever is left: an unknown "<!"
    // fails there because '!' cannot start a name.
    if (Next("<!--")) return Comment();
    if (Next("<![CDATA[")) return Cdata();
    if (Next("<!DOCTYPE")) return Fail(DomFailure, DomDtdRefused, at_);
    if (Next("<?")) return ProcessingInstruction();
    if (Next("</")) return EndTag();
    return StartTag();
  }

  bool Comment() {
    // Moves past the whole opening first, so its dashes cannot serve in the closing: "<!-->" is a
    // comment still open. Inside, two dashes must be followed at once by '>', hence "--->" is
    // refused too.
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

  bool Cdata() {
    at_ += 9;
    while (at_ < end_) {
      if (Next("]]>")) {
        at_ += 3;
        return true;
      }
      if (!TakeChar()) return false;
    }
    return FailAtEnd();
  }

  bool ProcessingInstruction() {
    const Byte* start = at_;
    at_ += 2;
    std::string_view target;
    if (!Name(target)) return false;
    // Setting bit 0x20 makes an ASCII letter small, so "XML" and "Xml" are caught here and refused
    // for their case, while a longer target such as "xml-stylesheet" is an ordinary instruction.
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
    // The target must be followed by "?>" or by white space: "<?a?b?>" is refused at the second
    // question mark.
    if (!SkipSpace()) return Fail(xml_error::MissingWhiteSpace, MissingSpaceText, at_);
    while (at_ < end_) {
      if (Next("?>")) {
        at_ += 2;
        return true;
      }
      if (!TakeChar()) return false;
    }
    return FailAtEnd();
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
    // Points just after the word, so a value that is well quoted but not acceptable is reported
    // there, before the equals sign.
    const Byte* valueAt = at_;
    std::string_view version;
    if (!DeclarationValue(version)) return false;
    // At least one digit must follow "1.": "1.0" and "1.10" pass, "1." and "2.0" do not.
    if (version.size() < 3 || version.substr(0, 2) != "1." ||
        !std::all_of(version.begin() + 2, version.end(), isDigit)) {
      return bad(valueAt);
    }
    // Carries whether white space came before the next part. Without it neither word is tried, and
    // only "?>" can follow; after an encoding it is measured afresh for standalone.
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
    return true;
  }

  bool StartTag() {
    ++at_;
    std::string_view name;
    if (!Name(name)) return false;
    attributes_.clear();
    for (;;) {
      const bool space = SkipSpace();
      if (at_ >= end_) return FailAtEnd();
      if (*at_ == '>') {
        ++at_;
        break;
      }
      if (Next("/>")) {
        at_ += 2;
        break;
      }
      // Checked after both tag ends, which need no space before them. It refuses x='1'y='2' at the
      // y.
      if (!space) return Fail(xml_error::MissingWhiteSpace, MissingSpaceText, at_);
      const Byte* nameAt = at_;
      if (!Name(name)) return false;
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
      if (!AttributeValue()) return false;
      if (name == "xml:space") facts_.xmlSpace = true;
      attributes_.emplace_back(name, nameAt);
    }
    return CheckDuplicates();
  }

  // A quoted attribute value at its opening quote.
  bool AttributeValue() {
    // Only the same kind of quote ends the value; the other kind, and '>', are plain characters in
    // it.
    const Byte quote = *at_++;
    while (at_ < end_) {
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

  bool CheckDuplicates() {
    const Byte* duplicate = nullptr;
    if (attributes_.size() <= PairwiseAttributeLimit) {
      for (size_t i = 1; i < attributes_.size() && !duplicate; ++i) {
        for (size_t j = 0; j < i; ++j) {
          if (attributes_[i].first == attributes_[j].first) {
            duplicate = attributes_[i].second;
            break;
          }
        }
      }
    } else {
      // Pairs sort by name and then by place, so equal names stand together with the earliest
      // first. Taking the smallest repeated place gives the same answer as the pairwise search:
      // for the names a, b, b, a both report the second b.
      std::sort(attributes_.begin(), attributes_.end());
      for (size_t i = 1; i < attributes_.size(); ++i) {
        if (attributes_[i].first == attributes_[i - 1].first &&
            (!duplicate || attributes_[i].second < duplicate)) {
          duplicate = attributes_[i].second;
        }
      }
    }
    if (duplicate) return Fail(xml_error::DuplicateAttribute, "Duplicate attribute.", duplicate);
    return true;
  }

  // Declared before at_ and end_, whose initial values are computed from it; members are
  // initialized in the order of declaration.
  const Byte* const begin_;
  const Byte* at_;
  const Byte* const end_;
  DocumentFacts& facts_;
  std::optional<Refusal> refusal_;
  // The attributes of the current start tag: names and where they start.
  std::vector<std::pair<std::string_view, const Byte*>> attributes_;
};

}  // namespace

std::optional<Refusal> CheckWellFormed(std::string_view text, DocumentFacts& facts) {
  return Scanner(text, facts).Run();
}

}  // namespace brenwick
