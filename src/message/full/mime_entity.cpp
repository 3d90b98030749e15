#include "message/full/mime_entity.h"

#include "text/text_helpers.h"

namespace brenwick {
namespace {

// The line a mailbox puts before each message it holds.
constexpr std::string_view MailboxFromLine = "From ";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (IsCSpace(text.front()))) text.remove_prefix(1);
  while (!text.empty() && (IsCSpace(text.back()))) text.remove_suffix(1);
  return text;
}

// The line of text from at, without its LF; at moves past the LF.
std::string_view NextLine(std::string_view text, size_t& at) {
  const size_t end = text.find('\n', at);
  const size_t stop = end == std::string_view::npos ? text.size() : end;
  const std::string_view line = text.substr(at, stop - at);
  at = end == std::string_view::npos ? text.size() : end + 1;
  return line;
}

bool IsEmptyLine(std::string_view line) { return line.empty() || line == "\r"; }

}  // namespace

void ParseEntity(std::string_view text, MimeEntity& entity) {
  entity.fields.clear();
  entity.body = {};
  size_t at = 0;
  while (at < text.size()) {
    const size_t lineStart = at;
    const std::string_view line = NextLine(text, at);
    if (IsEmptyLine(line)) {
      entity.body = text.substr(at);
      return;
    }
    if (IsBlank(line[0]) && !entity.fields.empty()) {
      // A continuation: the field's value runs on to this line's end.
      MimeField& field = entity.fields.back();
      field.value = std::string_view(
          field.value.data(), static_cast<size_t>(line.data() + line.size() - field.value.data()));
      continue;
    }
    const size_t colon = line.find(':');
    const bool named = colon != std::string_view::npos && colon > 0 &&
                       line.substr(0, colon).find_first_of(" \t") == std::string_view::npos;
    if (!named) {
      // A mailbox's "From " line before the header, or a damaged line
      // inside it, is passed over; a text that does not open with a field
      // has no header at all.
      if (lineStart == 0 && !StartsNoCase(line, MailboxFromLine)) {
        entity.body = text;
        return;
      }
      continue;
    }
    entity.fields.push_back({line.substr(0, colon), line.substr(colon + 1)});
  }
}

std::string_view FieldValue(const MimeEntity& entity, std::string_view name) {
  for (const MimeField& field : entity.fields) {
    if (EqualsNoCase(field.name, name)) return field.value;
  }
  return {};
}

std::string_view ParameterValue(std::string_view value, std::string_view name) {
  size_t at = 0;
  while ((at = value.find(';', at)) != std::string_view::npos) {
    ++at;
    while (at < value.size() && IsCSpace(value[at])) ++at;
    if (!StartsNoCase(value.substr(at), name)) continue;
    size_t equals = at + name.size();
    while (equals < value.size() && IsCSpace(value[equals])) ++equals;
    if (equals >= value.size() || value[equals] != '=') continue;
    size_t start = equals + 1;
    while (start < value.size() && IsCSpace(value[start])) ++start;
    if (start < value.size() && value[start] == '"') {
      const size_t end = value.find('"', start + 1);
      return value.substr(start + 1,
                          (end == std::string_view::npos ? value.size() : end) - start - 1);
    }
    size_t end = start;
    while (end < value.size() && value[end] != ';' && !IsCSpace(value[end])) ++end;
    return value.substr(start, end - start);
  }
  return {};
}

std::string_view MediaType(std::string_view value) {
  return Trimmed(value.substr(0, value.find(';')));
}

std::vector<std::string_view> SplitParts(std::string_view body, std::string_view boundary) {
  std::vector<std::string_view> parts;
  if (boundary.empty()) return parts;
  size_t at = 0;
  size_t partStart = std::string_view::npos;  // npos: in the preamble
  while (at < body.size()) {
    const size_t lineStart = at;
    const std::string_view line = NextLine(body, at);
    if (line.size() < boundary.size() + 2 || line[0] != '-' || line[1] != '-' ||
        line.substr(2, boundary.size()) != boundary) {
      continue;
    }
    // After the boundary only the close mark and white space may follow:
    // "--b1" does not open a part of "--b10".
    std::string_view rest = line.substr(2 + boundary.size());
    const bool closes = rest.substr(0, 2) == "--";
    if (closes) rest.remove_prefix(2);
    if (rest.find_first_not_of(" \t\r") != std::string_view::npos) continue;
    if (partStart != std::string_view::npos) {
      parts.push_back(body.substr(partStart, lineStart - partStart));
    }
    if (closes) return parts;
    partStart = at;
  }
  if (partStart != std::string_view::npos && partStart < body.size()) {
    parts.push_back(body.substr(partStart));
  }
  return parts;
}

}  // namespace brenwick
