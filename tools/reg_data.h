// Value types and data as the registry tool reads them from a command line
// and prints them, in the forms reg.exe uses.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "registry/registry.h"

namespace brenwick {

// "REG_SZ", "REG_DWORD", ...; an unknown type as "REG_UNKNOWN(n)".
std::string RegistryTypeName(RegistryType type);

// The type named (letters in any case), or empty when unknown.
std::optional<RegistryType> ParseRegistryTypeName(std::string_view name);

// The data that /d text stands for with type: text and its NUL for REG_SZ and
// REG_EXPAND_SZ; strings separated by the two characters \0 for REG_MULTI_SZ;
// a decimal or 0x-hexadecimal number for REG_DWORD (four bytes) and REG_QWORD
// (eight), little-endian; pairs of hex digits for REG_BINARY and REG_NONE.
// Without /d (text empty and absent), the type's empty value. On bad text,
// returns false and sets error to a sentence saying what was expected.
bool ParseValueData(RegistryType type, std::optional<std::string_view> text,
                    std::vector<std::byte>& data, std::string& error);

// data as reg.exe prints it for type: text up to its NUL, strings joined by
// \0, 0x-hexadecimal numbers, or hex digit pairs (also for numbers whose data
// is not of their size).
std::string FormatValueData(RegistryType type, std::span<const std::byte> data);

}  // namespace brenwick
