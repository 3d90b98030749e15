/*
 * Turns the bytes of a whole document into UTF-8 in place, or returns a refusal that carries an
 * error, a message and an offset. The leading bytes are tried first: they settle UTF-16 in either
 * byte order, and otherwise the XML declaration, read as plain bytes, names the encoding. Each
 * decoder fills a second buffer sized for the worst case and moves it over the input only at its
 * end, or on a bad character, when the part decoded so far replaces the input. Text that counts as
 * UTF-8 passes through without its bytes being validated here.
 */
#include "xml/pugixml/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/large_memory.h"
#include "xml/pugixml/text.h"

namespace brenwick {
namespace {

// Utf8, Utf16 and Ucs4 are only compared with the form the file really has; the others choose a
// decoder, Converted being the one that goes through iconv.
enum class Family { Utf8, Utf16, Ucs4, Ascii, Latin1, Windows1252, Converted };

// Names must be in upper case, since the lookup folds only the name it is given.
struct KnownEncoding {
  const char* name;
  Family family;
};

// The names MSXML 3 reads itself (any case), and ISO-8859-15, which every
// Windows has; every other name depends on what an installation has added
// and is refused here.
constexpr KnownEncoding KnownEncodings[] = {
    {"UTF-8", Family::Utf8},
    {"UNICODE-1-1-UTF-8", Family::Utf8},
    {"UNICODE-2-0-UTF-8", Family::Utf8},
    {"UTF-16", Family::Utf16},
    {"UCS-2", Family::Utf16},
    {"ISO-10646-UCS-2", Family::Utf16},
    {"UNICODE-2-0-UTF-16", Family::Utf16},
    {"UCS-4", Family::Ucs4},
    {"ISO-10646-UCS-4", Family::Ucs4},
    {"US-ASCII", Family::Ascii},
    {"ISO-8859-1", Family::Latin1},
    {"ISO-8859-2", Family::Converted},
    {"ISO-8859-3", Family::Converted},
    {"ISO-8859-4", Family::Converted},
    {"ISO-8859-5", Family::Converted},
    {"ISO-8859-6", Family::Converted},
    {"ISO-8859-7", Family::Converted},
    {"ISO-8859-8", Family::Converted},
    {"ISO-8859-9", Family::Converted},
    {"ISO-8859-15", Family::Converted},
    {"WINDOWS-1250", Family::Converted},
    {"WINDOWS-1251", Family::Converted},
    {"WINDOWS-1252", Family::Windows1252},
    {"WINDOWS-1253", Family::Converted},
    {"WINDOWS-1254", Family::Converted},
    {"WINDOWS-1255", Family::Converted},
    {"WINDOWS-1256", Family::Converted},
    {"WINDOWS-1257", Family::Converted},
    {"WINDOWS-1258", Family::Converted},
};

constexpr char UnsupportedText[] = "System does not support the specified encoding.";
constexpr char SwitchText[] = "Switch from current encoding to specified encoding not supported.";
constexpr char BadCharacterText[] = "An invalid character was found in text content.";

// A UTF-8 character takes at most this many bytes per byte of a single-byte
// encoding (every such character is in the Basic Multilingual Plane).
constexpr size_t Utf8BytesPerByte = 3;

// The name is a view into the text searched, so it lasts only until that buffer is replaced. The
// offset counts bytes from the start of that text to the first character of the name.
struct Declared {
  std::string_view name;
  size_t offset;
};

// The encoding named by the XML declaration at the start of text (ASCII or
// UTF-8), if there is one that names one. Read leniently: the well-formedness
// check reads the declaration again, strictly.
std::optional<Declared> DeclaredEncoding(std::string_view text) {
  // White space must follow the five characters, so that "<?xml-stylesheet" is not taken for a
  // declaration.
  if (text.size() < 6 || text.substr(0, 5) != "<?xml" || !IsXmlSpace(text[5])) return std::nullopt;
  // Without a closing "?>" find gives npos, and the whole text is searched.
  const std::string_view declaration = text.substr(0, text.find("?>"));
  size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) return std::nullopt;
  at += std::strlen("encoding");
  while (at < declaration.size() && IsXmlSpace(declaration[at])) ++at;
  if (at >= declaration.size() || declaration[at] != '=') return std::nullopt;
  ++at;
  while (at < declaration.size() && IsXmlSpace(declaration[at])) ++at;
  if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) {
    return std::nullopt;
  }
  const char quote = declaration[at++];
  const size_t end = declaration.find(quote, at);
  if (end == std::string_view::npos) return std::nullopt;
  // For <?xml version="1.0" encoding="UTF-8"?> the word encoding starts at 20, the equals sign is
  // at 28 and the quote at 29, so the name is UTF-8 and the offset 30.
  return Declared{declaration.substr(at, end - at), at};
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsIgnoringAsciiCase(std::string_view name, std::string_view upper) {
  if (name.size() != upper.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (AsciiUpper(name[i]) != upper[i]) return false;
  }
  return true;
}

std::optional<Family> FamilyOf(std::string_view name) {
  for (const KnownEncoding& known : KnownEncodings) {
    if (EqualsIgnoringAsciiCase(name, known.name)) return known.family;
  }
  return std::nullopt;
}

// Asks for at least one byte, so an empty input still gets a buffer.
FileBytes NewBytes(size_t capacity) {
  FileBytes bytes;
  bytes.data = MakeLargeBytes(capacity == 0 ? 1 : capacity);
  return bytes;
}

// Refuses a character that cannot be decoded, leaving in bytes the text
// decoded before it, where the offset points.
Refusal BadCharacter(FileBytes& bytes, FileBytes& decoded) {
  // Taken before the move; it is the length of the good text, hence the position of the character
  // that failed.
  const size_t offset = decoded.size;
  bytes = std::move(decoded);
  return Refusal{xml_error::BadCharData, BadCharacterText, offset};
}

// Does not check the capacity: the caller must have sized out for its longest possible result.
void Append(FileBytes& out, char32_t c) {
  char utf8[4];
  const size_t length = EncodeUtf8(c, utf8);
  std::memcpy(out.data.get() + out.size, utf8, length);
  out.size += length;
}

// UTF-16 in the given byte order, from start (after a byte-order mark).
std::optional<Refusal> DecodeUtf16(FileBytes& bytes, size_t start, bool bigEndian) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data.get());
  const size_t size = bytes.size;
  // Two bytes become at most three, four (a pair) at most four.
  FileBytes out = NewBytes((size - start) / 2 * Utf8BytesPerByte + 1);
  // Reads two bytes, so callers first make sure that at + 1 is below size.
  const auto unit = [&](size_t at) -> char32_t {
    return bigEndian ? (in[at] << 8 | in[at + 1]) : (in[at + 1] << 8 | in[at]);
  };
  size_t at = start;
  while (at + 1 < size) {
    char32_t c = unit(at);
    at += 2;
    if (c >= 0xD800 && c <= 0xDBFF && at + 1 < size) {
      const char32_t low = unit(at);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half gives ten bits: D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        at += 2;
      }
    }
    // A surrogate still here has no partner: a low one on its own, or a high one followed by
    // something else or by the end.
    if (c >= 0xD800 && c <= 0xDFFF) return BadCharacter(bytes, out);
    Append(out, c);
  }
  // An odd byte is left over, half a unit.
  if (at != size) return BadCharacter(bytes, out);
  // Replaced before the declaration is read, so that its offset counts in the UTF-8 text the
  // caller now holds.
  bytes = std::move(out);
  if (const auto declared = DeclaredEncoding(bytes.View())) {
    const auto family = FamilyOf(declared->name);
    if (!family) return Refusal{xml_error::UnsupportedEncoding, UnsupportedText, declared->offset};
    // A declaration may be absent, but one that names even UTF-8 contradicts the two-byte form.
    if (*family != Family::Utf16) {
      return Refusal{xml_error::EncodingSwitch, SwitchText, declared->offset};
    }
  }
  return std::nullopt;
}

// A single-byte encoding this backend maps itself.
template <typename Map>
std::optional<Refusal> DecodeSingleBytes(FileBytes& bytes, Map&& map) {
  FileBytes out = NewBytes(bytes.size * Utf8BytesPerByte);
  for (size_t i = 0; i < bytes.size; ++i) {
    const char32_t c = map(static_cast<unsigned char>(bytes.data[i]));
    // Zero is how a map marks a byte without a character, so a zero byte in the input is refused
    // as well.
    if (c == 0) return BadCharacter(bytes, out);
    Append(out, c);
  }
  bytes = std::move(out);
  return std::nullopt;
}

// Any other single-byte encoding, through the C library's converter.
std::optional<Refusal> DecodeConverted(FileBytes& bytes, const std::string& name) {
  // iconv_open takes the target encoding first, then the source.
  const iconv_t converter = iconv_open("UTF-8", name.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    return Refusal{xml_error::UnsupportedEncoding, UnsupportedText, 0};
  }
  FileBytes out = NewBytes(bytes.size * Utf8BytesPerByte + 1);
  char* in = bytes.data.get();
  size_t inLeft = bytes.size;
  char* next = out.data.get();
  size_t outLeft = bytes.size * Utf8BytesPerByte + 1;
  const size_t result = iconv(converter, &in, &inLeft, &next, &outLeft);
  iconv_close(converter);
  // iconv moves next past what it has written even when it stops at a bad byte, so the size is set
  // before the result is checked and BadCharacter gets the right offset.
  out.size = static_cast<size_t>(next - out.data.get());
  if (result == static_cast<size_t>(-1)) return BadCharacter(bytes, out);
  bytes = std::move(out);
  return std::nullopt;
}

std::optional<Refusal> DecodeDeclared(FileBytes& bytes, Family family, std::string_view name) {
  switch (family) {
    case Family::Ascii:
      return DecodeSingleBytes(bytes, [](unsigned char b) -> char32_t { return b < 0x80 ? b : 0; });
    case Family::Latin1:
      return DecodeSingleBytes(bytes, [](unsigned char b) -> char32_t { return b; });
    case Family::Windows1252:
      return DecodeSingleBytes(bytes, Windows1252Character);
    case Family::Converted:
      // The copy supplies the terminator iconv_open needs; in the text the name is followed by its
      // quote.
      return DecodeConverted(bytes, std::string(name));
    default:
      return std::nullopt;
  }
}

// substr stops at the end of the bytes, so a file shorter than the prefix simply does not match.
bool StartsWith(const FileBytes& bytes, std::string_view prefix) {
  return bytes.View().substr(0, prefix.size()) == prefix;
}

}  // namespace

std::optional<Refusal> DecodeDocument(FileBytes& bytes) {
  using namespace std::string_view_literals;
  // Must come before the UTF-16 marks, because FF FE 00 00 also begins with FF FE. The sv suffix
  // keeps the zero bytes in the literals; as C strings they would end at the first one.
  if (StartsWith(bytes, "\x00\x00\xFE\xFF"sv) || StartsWith(bytes, "\xFF\xFE\x00\x00"sv)) {
    return Refusal{xml_error::UnsupportedEncoding, UnsupportedText, 0};
  }
  if (StartsWith(bytes, "\xFF\xFE"sv)) return DecodeUtf16(bytes, 2, false);
  if (StartsWith(bytes, "\xFE\xFF"sv)) return DecodeUtf16(bytes, 2, true);
  // No mark here, so decoding starts at 0 and "<?" stays in the text.
  if (StartsWith(bytes, "<\x00?\x00"sv)) return DecodeUtf16(bytes, 0, false);
  if (StartsWith(bytes, "\x00<\x00?"sv)) return DecodeUtf16(bytes, 0, true);

  const bool byteOrderMark = StartsWith(bytes, "\xEF\xBB\xBF"sv);
  if (byteOrderMark) {
    // The ranges overlap, which memcpy would not allow. With the mark gone, the text starts at
    // "<?xml", where the declaration is looked for.
    std::memmove(bytes.data.get(), bytes.data.get() + 3, bytes.size - 3);
    bytes.size -= 3;
  }
  const auto declared = DeclaredEncoding(bytes.View());
  // Without a named encoding the bytes are taken as UTF-8.
  if (!declared) return std::nullopt;
  const auto family = FamilyOf(declared->name);
  if (!family) return Refusal{xml_error::UnsupportedEncoding, UnsupportedText, declared->offset};
  switch (*family) {
    case Family::Utf8:
      return std::nullopt;
    case Family::Utf16:
    case Family::Ucs4:
      // The declaration could be read byte by byte, so the file cannot be in the wide form it
      // names.
      return Refusal{xml_error::EncodingSwitch, SwitchText, declared->offset};
    default:
      // A byte-order mark says UTF-8; a declaration that says otherwise
      // contradicts it.
      if (byteOrderMark) return Refusal{xml_error::EncodingSwitch, SwitchText, declared->offset};
      return DecodeDeclared(bytes, *family, declared->name);
  }
}

}  // namespace brenwick
