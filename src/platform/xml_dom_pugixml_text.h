// The texts of the pugixml backend: the DOM layer's callers give and take the
// ANSI code page, Windows-1252 off Windows (every byte round-trips); pugixml
// keeps UTF-8. Only the pugixml backend (xml_dom_pugixml*.cpp) includes this.
#pragma once

#include <string>
#include <string_view>

namespace brenwick {

// The character of a Windows-1252 byte. The five bytes the code page leaves
// undefined are the C1 controls of the same value, as Windows maps them.
char32_t Windows1252Character(unsigned char byte);

// Decodes one character at *at (before end) and advances past it. Anything
// that is not well-formed UTF-8 (pugixml passes bytes through as they are)
// decodes as U+FFFD, one byte at a time.
char32_t DecodeUtf8(const unsigned char*& at, const unsigned char* end);

// c in UTF-8 into bytes; returns how many it took.
size_t EncodeUtf8(char32_t c, char (&bytes)[4]);

// Whether every byte of text is ASCII: such text reads the same in the ANSI
// code page and in UTF-8.
inline bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Utf8Of and AssignAnsiOf for text with bytes beyond ASCII.
std::string_view Utf8OfBeyondAscii(std::string_view text, std::string& storage);
void AssignAnsiOfBeyondAscii(std::string_view utf8, std::string& out);

// ANSI text in UTF-8. Returns text itself when it is all ASCII, or else the
// converted text, which it keeps in storage. Inline for the common case:
// names, counts and tokens are ASCII, and are read by the hundred thousand.
inline std::string_view Utf8Of(std::string_view text, std::string& storage) {
  return IsAscii(text) ? text : Utf8OfBeyondAscii(text, storage);
}

// UTF-8 text in the ANSI code page: a character the code page lacks becomes
// "?", one beyond U+FFFF "??" (a mark for each of its two UTF-16 units, as a
// conversion from the UTF-16 of the other backend marks it), a byte that is
// not well-formed UTF-8 "?".
std::string AnsiOf(std::string_view utf8);
// AnsiOf into out, whose memory it reuses.
inline void AssignAnsiOf(std::string_view utf8, std::string& out) {
  if (IsAscii(utf8)) {
    out.assign(utf8);
  } else {
    AssignAnsiOfBeyondAscii(utf8, out);
  }
}

}  // namespace brenwick
