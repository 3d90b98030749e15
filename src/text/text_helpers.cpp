#include "text/text_helpers.h"

#include <cstring>

namespace brenwick {
namespace {

inline bool IsAsciiLetter(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

// Copies [begin, end) into out when it fits outSize - 1 bytes; otherwise
// empties out. Returns whether it was copied.
int CopyField(const char* begin, const char* end, char* out, int32_t outSize) {
  if (outSize <= 0) return 0;
  const size_t length = static_cast<size_t>(end - begin);
  if (length > static_cast<size_t>(outSize) - 1) {
    out[0] = '\0';
    return 0;
  }
  std::memcpy(out, begin, length);
  out[length] = '\0';
  return 1;
}

}  // namespace

const char* FindNoCase(const char* haystack, const char* needle, int32_t haystackLength,
                       int32_t needleLength) {
  if (haystack == nullptr || needle == nullptr) return nullptr;
  if (haystackLength == -1) haystackLength = static_cast<int32_t>(std::strlen(haystack));
  if (needleLength == -1) needleLength = static_cast<int32_t>(std::strlen(needle));
  if (needle[0] == '\0' || haystackLength < 0 || needleLength < 0) return nullptr;
  if (haystackLength < needleLength) return nullptr;

  const int32_t lastStart = haystackLength - needleLength;
  // The needle is matched up to its own NUL; a haystack NUL ends the match as
  // a difference, so nothing past the haystack's terminator is read.
  const auto matchesAt = [&](const char* at) {
    int32_t i = 1;
    while (needle[i] != '\0' && FoldCase(at[i]) == FoldCase(needle[i])) ++i;
    return needle[i] == '\0';
  };
  if (!IsAsciiLetter(needle[0])) {
    // A first byte that folding leaves alone matches only itself: memchr
    // finds the candidates (separators, punctuation).
    const char* at = haystack;
    const char* const last = haystack + lastStart;
    while (at <= last) {
      at = static_cast<const char*>(std::memchr(at, needle[0], static_cast<size_t>(last - at) + 1));
      if (at == nullptr) return nullptr;
      if (matchesAt(at)) return at;
      ++at;
    }
    return nullptr;
  }
  const unsigned char first = FoldCase(needle[0]);
  for (int32_t start = 0; start <= lastStart; ++start) {
    if (FoldCase(haystack[start]) == first && matchesAt(haystack + start)) return haystack + start;
  }
  return nullptr;
}

int GetField(const char* line, const char* separator, int32_t field, char* out, int32_t outSize) {
  if (line == nullptr || separator == nullptr) return 0;
  const int32_t separatorLength = static_cast<int32_t>(std::strlen(separator));
  // The line is measured once; each search runs from its start to the line's end.
  const char* const lineEnd = line + std::strlen(line);
  const auto findSeparator = [&](const char* from) {
    return FindNoCase(from, separator, static_cast<int32_t>(lineEnd - from), separatorLength);
  };
  const char* end = findSeparator(line);
  if (end == nullptr) {
    if (field > 1) return 0;
    return CopyField(line, lineEnd, out, outSize);
  }
  const char* begin = line;
  for (int32_t current = 2; current <= field; ++current) {
    begin = end + separatorLength;
    end = findSeparator(begin);
    if (end == nullptr) {
      // No further separator: the last field stands for every later one.
      end = lineEnd;
      break;
    }
  }
  return CopyField(begin, end, out, outSize);
}

int GetHeaderParameter(const char* text, const char* name, char* out, int32_t outSize) {
  const char* found = FindNoCase(text, name, -1, -1);
  if (found == nullptr) return 0;
  const char* value = found + std::strlen(name);
  if (*value == '\0') return 0;
  while (IsCSpace(*value)) ++value;

  const bool quoted = *value == '"';
  if (quoted) ++value;
  if (outSize <= 0) return 1;
  int32_t length = 0;
  while (length < outSize - 1) {
    const char c = value[length];
    if (c == '\0' || c == '\r' || c == '\n' || c == ';' || (quoted && c == '"')) break;
    out[length] = c;
    ++length;
  }
  out[length] = '\0';
  return 1;
}

bool ContainsNoCase(std::string_view text, std::string_view needle) {
  for (size_t at = 0; at + needle.size() <= text.size(); ++at) {
    if (StartsNoCase(text.substr(at), needle)) return true;
  }
  return false;
}

}  // namespace brenwick
