#include <cstdlib>
#include <cstring>

#include "platform/code_page.h"

namespace brenwick {
namespace {

// Windows-1252 bytes 0x80 to 0x9F. The five bytes the code page leaves
// undefined map to the C1 controls of the same value, so every byte round-trips.
constexpr char16_t HighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t ByteToWide(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return HighControls[byte - 0x80];
  return byte;
}

char WideToByte(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
  for (int i = 0; i < 32; ++i) {
    if (HighControls[i] == unit) return static_cast<char>(0x80 + i);
  }
  // The other C1 controls fit best on their own byte; everything else has no
  // place in the code page.
  if (unit >= 0x80 && unit < 0xA0) return static_cast<char>(unit);
  return '?';
}

template <typename Char>
int32_t MeasureWithTerminator(const Char* text) {
  int32_t length = 0;
  while (text[length] != 0) ++length;
  return length + 1;
}

}  // namespace

int32_t AnsiCodePage() { return 1252; }

int32_t AnsiToWideChars(const char* text, int32_t textLength, char16_t* out, int32_t outChars) {
  if (text == nullptr || textLength == 0 || textLength < -1 || outChars < 0) return 0;
  const int32_t count = textLength == -1 ? MeasureWithTerminator(text) : textLength;
  if (outChars == 0) return count;
  if (out == nullptr) return 0;
  const int32_t written = count <= outChars ? count : outChars;
  for (int32_t i = 0; i < written; ++i) out[i] = ByteToWide(static_cast<unsigned char>(text[i]));
  return written == count ? count : 0;
}

int32_t WideToAnsiChars(const char16_t* text, int32_t textLength, char* out, int32_t outBytes) {
  if (text == nullptr || textLength == 0 || textLength < -1 || outBytes < 0) return 0;
  const int32_t count = textLength == -1 ? MeasureWithTerminator(text) : textLength;
  if (outBytes == 0) return count;
  if (out == nullptr) return 0;
  const int32_t written = count <= outBytes ? count : outBytes;
  for (int32_t i = 0; i < written; ++i) out[i] = WideToByte(text[i]);
  return written == count ? count : 0;
}

Bstr AllocBstr(uint32_t length) {
  // Layout: 4-byte length in bytes, then the units, then a terminator.
  const size_t bytes = sizeof(uint32_t) + (static_cast<size_t>(length) + 1) * sizeof(char16_t);
  void* block = std::calloc(1, bytes);
  if (block == nullptr) return nullptr;
  const uint32_t lengthInBytes = length * static_cast<uint32_t>(sizeof(char16_t));
  std::memcpy(block, &lengthInBytes, sizeof lengthInBytes);
  return reinterpret_cast<Bstr>(static_cast<char*>(block) + sizeof(uint32_t));
}

void FreeBstr(Bstr text) {
  if (text == nullptr) return;
  std::free(reinterpret_cast<char*>(text) - sizeof(uint32_t));
}

uint32_t BstrLength(const char16_t* text) {
  if (text == nullptr) return 0;
  uint32_t lengthInBytes;
  std::memcpy(&lengthInBytes, reinterpret_cast<const char*>(text) - sizeof(uint32_t),
              sizeof lengthInBytes);
  return lengthInBytes / static_cast<uint32_t>(sizeof(char16_t));
}

}  // namespace brenwick
