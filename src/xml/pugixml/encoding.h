// The character encodings a document file may come in, as MSXML 3 reads
// them: UTF-8 (with or without a byte-order mark), UTF-16 (by its byte-order
// mark, or by "<?" in either byte order), and the single-byte encodings MSXML
// maps itself, named by the XML declaration: US-ASCII, ISO-8859-1 to 9 and 15
// and Windows-1250 to 1258. Only the pugixml loader includes this.
#pragma once

#include <optional>

#include "xml/pugixml/refusal.h"
#include "xml/pugixml/tree.h"

namespace brenwick {

// Replaces bytes, a whole file, with its text in UTF-8 without a byte-order
// mark (the bytes stay as they are when they already are that). Refuses a
// declared encoding that is unknown or contradicts the file's own form, and
// a byte that is not valid in the encoding; the offset is then in the UTF-8
// text decoded before it. The text is not yet checked to be XML.
std::optional<Refusal> DecodeDocument(FileBytes& bytes);

}  // namespace brenwick
