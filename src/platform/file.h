// Opening files the same way on every platform.
#pragma once

#include <cstdio>

namespace brenwick {

// Opens path with fopen in binary mode: "r" reads, "w" creates or truncates.
// Line ends are handled by our own readers and writers (CR LF on disk on every
// platform), never by the C library's text mode, which on Windows would end a
// file at its first Ctrl-Z byte. A folder cannot be opened (Linux's fopen would
// open it and read nothing). Returns null on failure, with errno set.
std::FILE* OpenFile(const char* path, const char* mode);

}  // namespace brenwick
