#include "filter/header_block.h"

namespace brenwick {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The field name of a header line (without its line end): what stands before
// the first colon, with the blanks that obsolete syntax allows before the
// colon taken off, as readers take them off. Empty for a line without colon.
std::string_view FieldName(std::string_view line) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return {};
  std::string_view name = line.substr(0, colon);
  while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
  return name;
}

// line without its LF and the CR before it.
std::string_view WithoutLineEnd(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

EditedHead EditHeaderBlock(std::string_view message, const std::vector<HeaderField>& added) {
  const size_t firstLineEnd = message.find('\n');
  const bool crlf = firstLineEnd != std::string_view::npos && firstLineEnd > 0 &&
                    message[firstLineEnd - 1] == '\r';
  const std::string_view lineEnd = crlf ? "\r\n" : "\n";

  EditedHead edited;
  edited.bodyStart = message.size();
  bool emptyLineFound = false;
  // Whether the lines being read belong to a field that is removed.
  bool removing = false;
  size_t position = 0;
  while (position < message.size()) {
    const size_t lf = message.find('\n', position);
    const size_t next = lf == std::string_view::npos ? message.size() : lf + 1;
    const std::string_view line = message.substr(position, next - position);
    const std::string_view text = WithoutLineEnd(line);
    // A lone CR at the very end counts as the empty line too: it is no field.
    if (text.empty()) {
      emptyLineFound = true;
      edited.bodyStart = position;
      break;
    }
    // A continuation line belongs to the field above it; one at the top of
    // the block belongs to none and stays.
    if (!IsBlank(text.front())) {
      removing = IsVerdictHeaderName(FieldName(text));
    }
    if (!removing) edited.head.append(line);
    position = next;
  }
  // Only the last line of a message without an empty line can lack its end.
  if (!edited.head.empty() && edited.head.back() != '\n') edited.head.append(lineEnd);
  for (const HeaderField& field : added) {
    edited.head.append(field.name).append(": ").append(field.value).append(lineEnd);
  }
  if (!emptyLineFound && !message.empty()) edited.head.append(lineEnd);
  return edited;
}

}  // namespace brenwick
