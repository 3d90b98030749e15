// Editing the header block of a message held as raw bytes, for the pipe
// filter: the fields only we may set are removed, ours are added at the end
// of the block, and the body is left byte for byte as it came.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "filter/verdict_headers.h"

namespace brenwick {

// The edited message is head followed by the original bytes from bodyStart
// on, so that a large body is never copied.
struct EditedHead {
  std::string head;
  size_t bodyStart = 0;
};

// The header block is every line before the first empty one (a line holding
// nothing, or only CR, before its LF); the empty line and what follows it are
// the body side, kept from bodyStart on. Lines end in LF, or CR LF.
//
// head holds, in order: the block's lines but the fields named as
// IsVerdictHeaderName says (each with its folded continuation lines, those
// that start with a blank or a tab), then added, one "name: value" line each.
// The added lines end as the message's first line ends (CR LF or LF; LF for a
// message without any line end).
//
// A message without an empty line is all header block: its last line gets
// the line end it may lack, and an empty line follows the added fields, so
// that the result is a message with an empty body. An empty message becomes
// the added fields alone.
//
// One pass over the block: the work grows with the length of the message,
// however long its lines are.
EditedHead EditHeaderBlock(std::string_view message, const std::vector<HeaderField>& added);

}  // namespace brenwick
