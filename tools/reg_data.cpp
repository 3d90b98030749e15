#include "reg_data.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "text/text_helpers.h"

namespace brenwick {
namespace {

struct TypeName {
  RegistryType type;
  const char* name;
};

// Both lookups search this one table, so a type added here can be printed and read alike.
// ParseValueData and FormatValueData treat it as hexadecimal pairs until they get a case for it.
constexpr TypeName TypeNames[] = {
    {RegistryType::None, "REG_NONE"},
    {RegistryType::String, "REG_SZ"},
    {RegistryType::ExpandString, "REG_EXPAND_SZ"},
    {RegistryType::Binary, "REG_BINARY"},
    {RegistryType::Dword, "REG_DWORD"},
    {RegistryType::DwordBigEndian, "REG_DWORD_BIG_ENDIAN"},
    {RegistryType::Link, "REG_LINK"},
    {RegistryType::MultiString, "REG_MULTI_SZ"},
    {RegistryType::Qword, "REG_QWORD"},
};

// Two characters, a backslash and the digit 0, not a NUL: a command-line argument cannot contain a
// NUL.
constexpr std::string_view MultiStringSeparator = "\\0";

// A decimal or 0x-hexadecimal number no larger than limit.
bool ParseNumber(std::string_view text, uint64_t limit, uint64_t& value) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (hex) text.remove_prefix(2);
  if (text.empty()) return false;
  const uint64_t base = hex ? 16 : 10;
  value = 0;
  for (const char c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0 || static_cast<uint64_t>(digit) >= base) return false;
    if (value > (limit - static_cast<uint64_t>(digit)) / base) return false;
    value = value * base + static_cast<uint64_t>(digit);
  }
  return true;
}

void AppendText(std::vector<std::byte>& data, std::string_view text) {
  for (const char c : text) data.push_back(static_cast<std::byte>(c));
  data.push_back(std::byte{0});
}

// The cast keeps the low eight bits of each shifted value, so 0x1F with size 4 becomes 1F 00 00
// 00.
void AppendLittleEndian(std::vector<std::byte>& data, uint64_t value, size_t size) {
  for (size_t i = 0; i < size; ++i) data.push_back(static_cast<std::byte>(value >> (8 * i)));
}

std::string Hex(std::span<const std::byte> data) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string text;
  for (const std::byte b : data) {
    text += Digits[std::to_integer<int>(b) >> 4];
    text += Digits[std::to_integer<int>(b) & 0xF];
  }
  return text;
}

// Goes from the last byte to the first, so data[0] ends up lowest: 01 02 gives 0x0201. More than
// eight bytes would not fit; the callers check the size first.
uint64_t LittleEndian(std::span<const std::byte> data) {
  uint64_t value = 0;
  for (size_t i = data.size(); i > 0; --i)
    value = value << 8 | std::to_integer<uint64_t>(data[i - 1]);
  return value;
}

}  // namespace

std::string RegistryTypeName(RegistryType type) {
  for (const TypeName& entry : TypeNames) {
    if (entry.type == type) return entry.name;
  }
  return "REG_UNKNOWN(" + std::to_string(static_cast<uint32_t>(type)) + ")";
}

std::optional<RegistryType> ParseRegistryTypeName(std::string_view name) {
  for (const TypeName& entry : TypeNames) {
    if (EqualsNoCase(name, entry.name)) return entry.type;
  }
  return std::nullopt;
}

bool ParseValueData(RegistryType type, std::optional<std::string_view> text,
                    std::vector<std::byte>& data, std::string& error) {
  data.clear();
  const std::string_view given = text.value_or("");
  switch (type) {
    case RegistryType::String:
    case RegistryType::ExpandString:
      AppendText(data, given);
      return true;
    case RegistryType::MultiString: {
      std::string_view rest = given;
      while (!rest.empty()) {
        const size_t end = std::min(rest.find(MultiStringSeparator), rest.size());
        AppendText(data, rest.substr(0, end));
        rest.remove_prefix(std::min(end + MultiStringSeparator.size(), rest.size()));
      }
      data.push_back(std::byte{0});
      return true;
    }
    case RegistryType::Dword:
    case RegistryType::DwordBigEndian:
    case RegistryType::Qword: {
      const bool wide = type == RegistryType::Qword;
      const uint64_t limit = wide ? UINT64_MAX : UINT32_MAX;
      uint64_t value = 0;
      if (text.has_value() && !ParseNumber(given, limit, value)) {
        error = "Invalid data for " + RegistryTypeName(type) + ": \"" + std::string(given) +
                "\" (expected a number from 0 to " + std::to_string(limit) +
                ", in decimal or in hexadecimal after 0x).";
        return false;
      }
      if (type == RegistryType::DwordBigEndian) {
        for (int shift = 24; shift >= 0; shift -= 8) data.push_back(std::byte(value >> shift));
      } else {
        AppendLittleEndian(data, value, wide ? 8 : 4);
      }
      return true;
    }
    default: {
      // Pairs of hexadecimal digits, one pair per byte.
      bool wellFormed = given.size() % 2 == 0;
      for (size_t i = 0; wellFormed && i < given.size(); i += 2) {
        const int high = HexDigitValue(given[i]);
        const int low = HexDigitValue(given[i + 1]);
        wellFormed = high >= 0 && low >= 0;
        if (wellFormed) data.push_back(static_cast<std::byte>(high << 4 | low));
      }
      if (!wellFormed) {
        data.clear();
        error = "Invalid data for " + RegistryTypeName(type) + ": \"" + std::string(given) +
                "\" (expected pairs of hexadecimal digits).";
      }
      return wellFormed;
    }
  }
}

std::string FormatValueData(RegistryType type, std::span<const std::byte> data) {
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  char number[32];
  switch (type) {
    case RegistryType::String:
    case RegistryType::ExpandString:
      // Without a NUL find returns npos and substr keeps the whole text, so unterminated data
      // still prints.
      return std::string(text.substr(0, text.find('\0')));
    case RegistryType::MultiString: {
      std::string joined;
      std::string_view rest = text;
      // An empty string marks the end of the list. Data that ends without one stops the loop when
      // rest runs out.
      while (!rest.empty() && rest.front() != '\0') {
        const size_t end = std::min(rest.find('\0'), rest.size());
        if (!joined.empty()) joined += MultiStringSeparator;
        joined += rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
      }
      return joined;
    }
    case RegistryType::Dword:
      // Leaving the switch leads to the hexadecimal pairs at the end, which show a number of the
      // wrong size byte by byte.
      if (data.size() != 4) break;
      std::snprintf(number, sizeof number, "0x%" PRIx64, LittleEndian(data));
      return number;
    case RegistryType::DwordBigEndian: {
      if (data.size() != 4) break;
      uint64_t value = 0;
      for (const std::byte b : data) value = value << 8 | std::to_integer<uint64_t>(b);
      std::snprintf(number, sizeof number, "0x%" PRIx64, value);
      return number;
    }
    case RegistryType::Qword:
      if (data.size() != 8) break;
      std::snprintf(number, sizeof number, "0x%" PRIx64, LittleEndian(data));
      return number;
    default:
      break;
  }
  return Hex(data);
}

}  // namespace brenwick
