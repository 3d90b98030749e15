#include "message/base64.h"

#include <array>

namespace brenwick {
namespace {

// Classes of input bytes besides the 64 data values.
constexpr int8_t Invalid = -1;
constexpr int8_t Space = -2;
constexpr int8_t Pad = -3;
constexpr int8_t End = -4;

constexpr std::array<int8_t, 256> MakeTable() {
  std::array<int8_t, 256> table{};
  for (auto& value : table) value = Invalid;
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int8_t value = 0; value < 64; ++value) {
    table[static_cast<unsigned char>(alphabet[value])] = value;
  }
  for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'}) {
    table[static_cast<unsigned char>(c)] = Space;
  }
  table['='] = Pad;
  table[0] = End;
  return table;
}

constexpr std::array<int8_t, 256> Classes = MakeTable();

inline int8_t ClassOf(char c) { return Classes[static_cast<unsigned char>(c)]; }

// Skips white space; returns the class of the first other byte, *input on it.
inline int8_t SkipSpace(const char*& input) {
  int8_t value;
  while ((value = ClassOf(*input)) == Space) ++input;
  return value;
}

}  // namespace

int32_t DecodeBase64(const char* input, char* output, int32_t outputSize) {
  if (outputSize <= 0) return -1;
  // Bytes may be written up to this count; the terminator takes the last place.
  const int32_t capacity = outputSize - 1;
  int32_t count = 0;
  // The data values of the group being read, and how many it has.
  uint32_t group = 0;
  int held = 0;
  const auto fail = [output]() {
    output[0] = '\0';
    return -1;
  };

  for (;;) {
    const int8_t value = SkipSpace(input);
    if (value == End) {
      if (held != 0) return fail();
      break;
    }
    ++input;
    if (value == Invalid) return fail();
    if (value == Pad) {
      // A pad may only stand third or fourth in a group.
      if (held < 2) return fail();
      if (held == 2) {
        if (SkipSpace(input) != Pad) return fail();
        ++input;
      }
      if (SkipSpace(input) != End) return fail();
      // The bits of the last data character that no byte took must be zero.
      const uint32_t leftoverMask = held == 2 ? 0x0F : 0x03;
      if ((group & leftoverMask) != 0) return fail();
      break;
    }
    group = (group << 6) | static_cast<uint32_t>(value);
    ++held;
    if (held == 1) continue;
    // The second, third and fourth character of a group each complete a
    // byte, which must leave room for the terminator.
    if (count >= capacity) return fail();
    output[count++] = static_cast<char>(static_cast<uint8_t>(group >> (2 * (4 - held))));
    if (held == 4) {
      group = 0;
      held = 0;
    }
  }
  output[count] = '\0';
  return count;
}

}  // namespace brenwick
