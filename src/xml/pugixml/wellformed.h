// The well-formedness check of the pugixml backend. pugixml is lenient by
// design: it passes bare '&' and '<' in attribute values, undefined entities,
// "]]>" in text, characters XML does not allow, malformed UTF-8, duplicate
// attributes, "--" in comments and misplaced or malformed XML declarations.
// MSXML refuses each, so this one pass over the text refuses them before
// pugixml builds the tree; pugixml then judges only how the tags nest. Only
// the pugixml loader and the flat reader include this.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "xml/pugixml/refusal.h"

namespace brenwick {

// What the check saw that the loader needs to know.
struct DocumentFacts {
  // Some text between two tags may be white space only.
  bool blankText = false;
  // Some element has an xml:space attribute.
  bool xmlSpace = false;
  // Tags, comments, CDATA sections and processing instructions seen.
  size_t markup = 0;
};

// At most this many markup items in one document: each costs the parser a
// fixed record, so no file can make it take memory out of proportion. A full
// dictionary of 200,000 entries has about 400,000.
inline constexpr size_t MaxMarkupCount = 4'000'000;

// The character an entity of XML's five stands for ("lt" gives '<'), or
// nothing for any other name: no document here declares entities.
std::optional<char> PredefinedEntity(std::string_view name);

// Checks that text (UTF-8, no byte-order mark) is an XML 1.0 document as far
// as its characters, names, references, tags, comments, processing
// instructions, CDATA sections and XML declaration go. A document type
// declaration is refused. Nesting and the top level are left to the parser.
std::optional<Refusal> CheckWellFormed(std::string_view text, DocumentFacts& facts);

}  // namespace brenwick
