// A MIME entity held in memory (a message, or one part of it): its header
// fields, unfolded, and its body; and the parameters of a field's value.
// Lines end with LF (the line reader has turned CR LF into LF); a lone CR
// is taken as white space.
#pragma once

#include <string_view>
#include <vector>

#include "text/text_helpers.h"

namespace brenwick {

struct MimeField {
  std::string_view name;
  // The value with its folds: the caller reads line ends inside it as white
  // space, which is what unfolding makes of them.
  std::string_view value;
};

struct MimeEntity {
  std::vector<MimeField> fields;
  std::string_view body;
};

// Splits text at its first empty line into the header fields above it and
// the body below. A line inside the header that is neither a field (a name
// without white space, a colon) nor the continuation of one is passed over;
// a text whose first line is neither a field nor a mailbox's "From " line has
// no header, only a body. Without an empty line everything is header.
void ParseEntity(std::string_view text, MimeEntity& entity);

// The value of the first field of that name (ASCII case ignored), or empty.
std::string_view FieldValue(const MimeEntity& entity, std::string_view name);

// The value of the parameter name ("boundary", "charset") in a field value
// such as `multipart/mixed; boundary="xyz"`, unquoted; empty when absent.
std::string_view ParameterValue(std::string_view value, std::string_view name);

// The media type of a Content-Type value ("text/html"), trimmed; empty when
// none is given.
std::string_view MediaType(std::string_view value);

// The parts of a multipart body whose delimiter lines are "--" boundary:
// each part's text from the line after one delimiter to the line end before
// the next; the preamble and epilogue are left out. No close delimiter ends
// the last part at the end of the body.
std::vector<std::string_view> SplitParts(std::string_view body, std::string_view boundary);

}  // namespace brenwick
