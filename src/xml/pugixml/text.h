// The texts of the pugixml backend: the DOM layer's callers give and take the
// ANSI code page, Windows-1252 off Windows (every byte round-trips); pugixml
// keeps UTF-8. Only the pugixml backend (xml/pugixml/) includes this.
#pragma once

#include <cstddef>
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

// The length of text's leading ASCII, which reads the same in the ANSI code
// page and in UTF-8.
inline size_t AsciiPrefix(std::string_view text) {
  size_t ascii = 0;
  while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
  return ascii;
}

// Utf8Of and AssignAnsiOf for text whose first `ascii` bytes, and no more,
// are ASCII.
std::string_view Utf8OfBeyondAscii(std::string_view text, size_t ascii, std::string& storage);
void AssignAnsiOfBeyondAscii(std::string_view utf8, size_t ascii, std::string& out);

// Speed device 30 (bench/SPEED_DEVICES.md): -s TRAIN XML 66.4M -> 62.7M instructions.
// ANSI text in UTF-8. Returns text itself when it is all ASCII, or else the
// converted text, which it keeps in storage. Inline for the common case:
// names, counts and tokens are ASCII, and are read by the hundred thousand.
inline std::string_view Utf8Of(std::string_view text, std::string& storage) {
  const size_t ascii = AsciiPrefix(text);
  return ascii == text.size() ? text : Utf8OfBeyondAscii(text, ascii, storage);
}

// UTF-8 text in the ANSI code page: a character the code page lacks becomes
// "?", one beyond U+FFFF "??" (a mark for each of its two UTF-16 units, as a
// conversion from the UTF-16 of the other backend marks it), a byte that is
// not well-formed UTF-8 "?".
std::string AnsiOf(std::string_view utf8);
// AnsiOf into out, whose memory it reuses.
inline void AssignAnsiOf(std::string_view utf8, std::string& out) {
  const size_t ascii = AsciiPrefix(utf8);
  if (ascii == utf8.size()) {
    out.assign(utf8);
  } else {
    AssignAnsiOfBeyondAscii(utf8, ascii, out);
  }
}

}  // namespace brenwick
