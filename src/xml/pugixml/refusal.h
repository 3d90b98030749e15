// Why the pugixml backend refuses a file as a document, in MSXML's terms:
// the parse-error codes of MSXML's family and a reason in its words, at a
// byte offset of the document's UTF-8 text. Only the pugixml backend
// (xml/pugixml/) includes this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace brenwick {

// Parse-error codes of MSXML's family, used where one clearly matches.
namespace xml_error {
inline constexpr int32_t Code(uint32_t value) { return static_cast<int32_t>(value); }
inline constexpr int32_t UndefinedEntity = Code(0xC00CE002);
inline constexpr int32_t UndeclaredPrefix = Code(0xC00CE01D);
inline constexpr int32_t MissingEquals = Code(0xC00CE501);
inline constexpr int32_t MissingQuote = Code(0xC00CE502);
inline constexpr int32_t CommentSyntax = Code(0xC00CE503);
inline constexpr int32_t BadStartNameChar = Code(0xC00CE504);
inline constexpr int32_t BadNameChar = Code(0xC00CE505);
inline constexpr int32_t BadCharInString = Code(0xC00CE506);
inline constexpr int32_t BadCharData = Code(0xC00CE508);
inline constexpr int32_t MissingWhiteSpace = Code(0xC00CE509);
inline constexpr int32_t ExpectingTagEnd = Code(0xC00CE50A);
inline constexpr int32_t MissingSemicolon = Code(0xC00CE50D);
inline constexpr int32_t UnexpectedWhiteSpace = Code(0xC00CE513);
inline constexpr int32_t MultipleColons = Code(0xC00CE51C);
inline constexpr int32_t InvalidDecimal = Code(0xC00CE51D);
inline constexpr int32_t InvalidHexadecimal = Code(0xC00CE51E);
inline constexpr int32_t InvalidUnicode = Code(0xC00CE51F);
inline constexpr int32_t DuplicateAttribute = Code(0xC00CE554);
inline constexpr int32_t MultipleRoots = Code(0xC00CE555);
inline constexpr int32_t InvalidAtRootLevel = Code(0xC00CE556);
inline constexpr int32_t BadXmlDeclaration = Code(0xC00CE557);
inline constexpr int32_t MissingRoot = Code(0xC00CE558);
inline constexpr int32_t UnexpectedEnd = Code(0xC00CE559);
inline constexpr int32_t CdataClosingTag = Code(0xC00CE55C);
inline constexpr int32_t EndTagMismatch = Code(0xC00CE56D);
inline constexpr int32_t UnsupportedEncoding = Code(0xC00CE56E);
inline constexpr int32_t EncodingSwitch = Code(0xC00CE56F);
inline constexpr int32_t BadXmlCase = Code(0xC00CE576);
}  // namespace xml_error

inline constexpr char UnexpectedEndText[] = "Unexpected end of input.";

struct Refusal {
  int32_t code;
  std::string reason;
  size_t offset;  // in the UTF-8 text the parser is given
};

}  // namespace brenwick
