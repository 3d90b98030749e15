// Small routines over NUL-terminated 8-bit text shared by every subsystem:
// a case-insensitive search, a field splitter and a header-parameter reader.
//
// Case folding maps only the ASCII letters a-z to A-Z; bytes 0x80-0xFF compare
// unchanged. None of the routines keeps state or allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace brenwick {

// White space as the C library's isspace sees it in the C locale: blank, \t,
// \n, \v, \f and \r.
inline bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// First place where needle occurs in haystack under case folding, or null.
// A length of -1 means "measure the string"; a null string that is to be
// measured, and a null or empty needle, give null. The needle is always
// matched up to its NUL; needleLength only bounds the last start position.
const char* FindNoCase(const char* haystack, const char* needle, int32_t haystackLength,
                       int32_t needleLength);

// An ASCII letter a-z as A-Z; every other byte as it is.
inline unsigned char FoldCase(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return (byte >= 'a' && byte <= 'z') ? static_cast<unsigned char>(byte - ('a' - 'A')) : byte;
}

// Speed device 26 (bench/SPEED_DEVICES.md): -c text 277.9M -> 272.4M instructions.
// Whether text begins with the first prefixLength bytes of prefix under case
// folding. prefix must hold no NUL within them; a shorter text does not match
// (its NUL differs), and nothing past it is read. Inline: the message reader
// tries every header line against a few fixed names, and most differ in
// their first byte.
inline bool StartsWithNoCase(const char* text, const char* prefix, size_t prefixLength) {
  for (size_t i = 0; i < prefixLength; ++i) {
    if (FoldCase(text[i]) != FoldCase(prefix[i])) return false;
  }
  return true;
}

// The value of a hexadecimal digit (either case), or -1.
inline int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The same for views: whether left and right are equal, text starts with
// prefix, text holds needle, all under case folding. Any bytes, NULs included.
inline bool EqualsNoCase(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return false;
  for (size_t i = 0; i < left.size(); ++i) {
    if (FoldCase(left[i]) != FoldCase(right[i])) return false;
  }
  return true;
}
inline bool StartsNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}
bool ContainsNoCase(std::string_view text, std::string_view needle);

// Copies field `field` (from 1; 0 or less means 1) of line, fields being
// separated by occurrences of separator (found with FindNoCase), into out
// (outSize bytes with the NUL). A field number beyond the last field of a line
// with at least one separator gives the last field. Returns 1 when copied.
// A field that does not fit empties out and returns 0; a field number above 1
// on a line without any separator returns 0 and leaves out untouched.
int GetField(const char* line, const char* separator, int32_t field, char* out, int32_t outSize);

// Finds name in text under case folding and copies the value after it: white
// space skipped, then either a quoted value (up to NUL, CR, LF, ';' or '"') or
// a bare one (up to NUL, CR, LF or ';'), cut to outSize - 1 bytes. Returns 1
// when the name was found with at least one byte after it, else 0 (out untouched).
int GetHeaderParameter(const char* text, const char* name, char* out, int32_t outSize);

}  // namespace brenwick
