// Documents of the one shape a dictionary file has, read without pugixml's
// tree: a root element without attributes, holding one list element, holding
// only leaf elements with their texts, and nothing else but white space after
// the root, as the writer saves them. Building pugixml's tree takes a node
// per element and attribute, faulted in page by page, for a dictionary of
// hundreds of thousands of entries; a flat reading holds the same names,
// values and texts in three arrays. A document of any other shape (a
// declaration, white space between tags, comments, references in attribute
// values, nested entries, xml: attributes, names beyond ASCII ...) is not read
// flat: the load builds the tree as before, so the flat reading never has to
// say anything the tree would say otherwise.
//
// Only the pugixml backend (xml/pugixml/) includes this.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/large_memory.h"

namespace brenwick {

// Where a name, value or text lies: at offsets below the text's size in
// the text, from there on in the decoded texts.
struct FlatSpan {
  uint32_t at = 0;
  uint32_t size = 0;
};

struct FlatAttribute {
  FlatSpan name;
  FlatSpan value;
};

struct FlatElement {
  FlatSpan name;
  uint32_t firstAttribute = 0;
  uint32_t attributeCount = 0;
  // A leaf's text as the tree reader gives it: references decoded, the
  // white space at both ends dropped. Empty for the root and the list,
  // whose texts only the tree can give.
  FlatSpan text;
};

// Where the elements of a flat document stand in its array.
inline constexpr size_t FlatRoot = 0;
inline constexpr size_t FlatList = 1;
inline constexpr size_t FlatFirstLeaf = 2;

// Speed device 14 (bench/SPEED_DEVICES.md): -s TRAIN XML 46 -> 16 ms, 1,166 -> 205 page faults.
struct FlatDocument {
  // The loaded text, never written to.
  LargeBytes text;
  size_t size = 0;
  // Texts that held references, decoded.
  std::vector<char, LargeAllocator<char>> decoded;
  // The root, the list, then the list's leaves in document order. Both
  // arrays are reserved at their largest possible size, which costs address
  // space only: copied as they grew, old and new arrays together raised the
  // peak of a large load.
  std::vector<FlatElement, LargeAllocator<FlatElement>> elements;
  std::vector<FlatAttribute, LargeAllocator<FlatAttribute>> attributes;

  std::string_view View(FlatSpan span) const {
    return span.at < size ? std::string_view(text.get() + span.at, span.size)
                          : std::string_view(decoded.data() + (span.at - size), span.size);
  }
};

// The flat reading of the size bytes at text, a well-formed document in
// UTF-8 with markup tags (start and end tags, as the well-formedness check
// counts them), which then owns them; null, and text untouched, when the
// document has another shape.
std::shared_ptr<const FlatDocument> ReadFlatDocument(LargeBytes& text, size_t size, size_t markup);

}  // namespace brenwick
