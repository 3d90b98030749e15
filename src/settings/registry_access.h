// The three registry operations the rest of the system uses (a string read,
// a 32-bit read and a 32-bit write), the filter's key and its request flags.
//
// Each works on the registry it is given (the machine's in the program). None
// of them prints anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "registry/registry.h"

namespace brenwick {

// The key of the mail server's spam filter, whose settings this program shares.
inline constexpr char FilterKeyPath[] =
    "SOFTWARE\\Wow6432Node\\Quillmere\\Quillmere\\Agents\\MTA\\Filters\\MTAFILTER";

// The flags under the filter's key that ask the running filter for work:
// brenwick -r and -w set them to 1, and each such write is one request. The
// filter on Windows sets them back to 0 when it takes the request; the milter
// writes nothing, and tells a new request by the flag's RegistryVersion, so
// there a flag of 1 means "asked at least once".
inline constexpr char ReloadRequestValue[] = "Bayesian-Reload";
inline constexpr char SaveRequestValue[] = "Bayesian-Save";

// Reads value valueName of the key at keyPath as text into buffer (bufferSize
// bytes with the NUL). The key path's first "Software\Quillmere" (any case)
// is read as "Software\Wow6432Node\Quillmere", where the 32-bit filter keeps
// its keys. The value's type is not examined: its data is text up to the first
// NUL. Returns 1 when read; otherwise 0 with buffer emptied, except that a
// bufferSize of 0, or no memory for the working copy, leaves buffer untouched.
// Data longer than bufferSize counts as absent, and so does data whose text
// and terminator together would not fit.
int ReadRegistryString(const Registry& registry, const char* keyPath, const char* valueName,
                       char* buffer, size_t bufferSize);

// Reads value valueName of the key at keyPath as a signed 32-bit number: the
// data's bytes, little-endian, whatever the value's type; data shorter than
// four bytes leaves the high bytes 0 and longer data counts as absent. Empty
// when the key path is empty or the value cannot be read.
std::optional<int32_t> ReadRegistryDword(const Registry& registry, const char* keyPath,
                                         const char* valueName);

// Sets valueName under keyPath to value as a REG_DWORD, creating the key
// (and every key above it) when missing. Returns 1 when written, else 0.
int WriteRegistryDword(Registry& registry, const char* keyPath, const char* valueName,
                       int32_t value);

// WriteRegistryDword, telling why a write failed.
RegistryStatus TryWriteRegistryDword(Registry& registry, const char* keyPath, const char* valueName,
                                     int32_t value);

}  // namespace brenwick
