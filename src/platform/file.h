// Opening files the same way on every platform.
#pragma once

#include <cstdint>
#include <cstdio>

namespace brenwick {

// Opens path with fopen in binary mode: "r" reads, "w" creates or truncates.
// Line ends are handled by our own readers and writers (CR LF on disk on every
// platform), never by the C library's text mode, which on Windows would end a
// file at its first Ctrl-Z byte. Only a regular file (a link is followed) can be
// opened: not a folder (Linux's fopen would open it and read nothing), nor a
// named pipe, a socket or a device, which could make a read wait for good;
// opening one never waits. Returns null on failure, with errno set (EISDIR
// for a folder, EINVAL for the others).
// When size is given it receives the file's size in bytes at opening, from
// the same status query that refuses folders: a reader that knows it stops at
// the end without one more read. It is -1 where the system cannot tell: for
// a size of 0, which pseudo-files such as those under /proc report whatever
// they hold.
std::FILE* OpenFile(const char* path, const char* mode, int64_t* size = nullptr);

}  // namespace brenwick
