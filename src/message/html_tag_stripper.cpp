/*
 * Cuts each line at its angle brackets, hands the stretches between tags to AppendMessageText, and
 * keeps in insideTag_ whether the line ended within a tag.
 */
#include "message/html_tag_stripper.h"

#include <cstring>

#include "message/message_text.h"

namespace brenwick {

void HtmlTagStripper::StripLine(const char* line, ParsedMessage& message) {
  const char* text = line;
  if (insideTag_) {
    const char* close = std::strchr(line, '>');
    if (close == nullptr) return;
    text = close + 1;
    insideTag_ = false;
  } else if (*text == '>') {
    // A line that opens outside a tag loses a leading ">".
    ++text;
  }
  for (;;) {
    const char* open = std::strchr(text, '<');
    if (open == nullptr) {
      AppendMessageText(message, text);
      return;
    }
    // For "a<b>c\n" outside a tag, "a" is appended here and "c\n" by the next pass.
    AppendMessageText(message, text, static_cast<size_t>(open - text));
    const char* close = std::strchr(open + 1, '>');
    if (close == nullptr) {
      insideTag_ = true;
      return;
    }
    text = close + 1;
  }
}

}  // namespace brenwick
