/*
 * Converts text between Windows-1252 and UTF-8 one character at a time, with a code point as the
 * middle step. The inline functions of text.h settle text that is all ASCII; for other text the
 * BeyondAscii functions here copy the ASCII prefix as it is and convert the rest. The way to UTF-8
 * loses nothing, while the way back writes a question mark for what the code page lacks. No state
 * is shared: results go into strings the caller owns.
 */
#include "xml/pugixml/text.h"

#include <algorithm>
#include <cstdint>

namespace brenwick {
namespace {

// The code page has no byte for it, so ByteOf turns it into "?" and malformed input needs no path
// of its own.
constexpr char32_t Replacement = 0xFFFD;
constexpr char32_t LastSingleUnit = 0xFFFF;  // beyond it, UTF-16 takes two units
constexpr char Missing = '?';

// Windows-1252 bytes 0x80 to 0x9F. The five bytes the code page leaves
// undefined map to the C1 controls of the same value, so every byte round-trips.
constexpr char16_t HighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char ByteOf(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  const auto* found = std::find(std::begin(HighControls), std::end(HighControls), c);
  if (found != std::end(HighControls)) {
    // The index gives the byte: U+20AC at index 0 is 0x80, U+0178 at index 31 is 0x9F.
    return static_cast<char>(0x80 + (found - std::begin(HighControls)));
  }
  // The other C1 controls fit best on their own byte; everything else has no
  // place in the code page.
  if (c >= 0x80 && c < 0xA0) return static_cast<char>(c);
  return Missing;
}

}  // namespace

char32_t Windows1252Character(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return HighControls[byte - 0x80];
  return byte;
}

char32_t DecodeUtf8(const unsigned char*& at, const unsigned char* end) {
  const unsigned char lead = *at++;
  if (lead < 0x80) return lead;
  int extra;
  char32_t value;
  char32_t minimum;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, value = lead & 0x07, minimum = 0x10000;
  } else {
    return Replacement;
  }
  // From here on a refusal leaves at just past the lead, so the bytes after it are decoded again
  // by themselves: E2 82 at the end gives two replacements.
  if (end - at < extra) return Replacement;
  for (int i = 0; i < extra; ++i) {
    if ((at[i] & 0xC0) != 0x80) return Replacement;
    value = (value << 6) | (at[i] & 0x3F);
  }
  // Refuses overlong forms and surrogates: E0 80 80 gives 0, below 0x800, and ED A0 80 gives
  // 0xD800.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return Replacement;
  }
  at += extra;
  return value;
}

size_t EncodeUtf8(char32_t c, char (&bytes)[4]) {
  if (c < 0x80) {
    bytes[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (c >> 6));
    bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (c >> 12));
    bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  bytes[0] = static_cast<char>(0xF0 | (c >> 18));
  bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

std::string_view Utf8OfBeyondAscii(std::string_view text, size_t ascii, std::string& storage) {
  storage.assign(text.substr(0, ascii));
  storage.reserve(text.size() + text.size() / 2);
  for (size_t i = ascii; i < text.size(); ++i) {
    char bytes[4];
    storage.append(bytes,
                   EncodeUtf8(Windows1252Character(static_cast<unsigned char>(text[i])), bytes));
  }
  // The view points into storage and holds only until storage changes or goes away.
  return storage;
}

std::string AnsiOf(std::string_view utf8) {
  std::string out;
  AssignAnsiOf(utf8, out);
  return out;
}

void AssignAnsiOfBeyondAscii(std::string_view utf8, size_t ascii, std::string& out) {
  out.assign(utf8.substr(0, ascii));
  // Enough for any input, as no character yields more bytes than it took: four bytes of UTF-8
  // become two marks at most.
  out.reserve(utf8.size());
  auto at = reinterpret_cast<const unsigned char*>(utf8.data()) + ascii;
  const auto end = reinterpret_cast<const unsigned char*>(utf8.data()) + utf8.size();
  while (at < end) {
    const char32_t c = DecodeUtf8(at, end);
    // Beyond U+FFFF a character is two UTF-16 units: two marks.
    if (c > LastSingleUnit) out += Missing;
    out += ByteOf(c);
  }
}

}  // namespace brenwick
