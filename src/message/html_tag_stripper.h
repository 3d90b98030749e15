// Removes HTML tags from the decoded lines of the HTML parts of one multipart
// level and appends the text outside the tags to the message.
//
// A tag runs from "<" to the next ">" and may span lines: the state (inside or
// outside a tag) carries over from line to line and from one HTML part to the
// next of the same level. A level starts inside a tag, so the text before the
// first ">" of its first HTML part is dropped. Text outside tags keeps its
// line ends; each stretch between tags is appended as one piece.
#pragma once

#include "message/parsed_message.h"

namespace brenwick {

class HtmlTagStripper {
 public:
  // Strips one NUL-terminated decoded line and appends what lies outside tags.
  void StripLine(const char* line, ParsedMessage& message);

  bool InsideTag() const { return insideTag_; }

 private:
  bool insideTag_ = true;
};

}  // namespace brenwick
