// The platform calls behind OpenFile and SystemFileSystem's reads: each
// platform opens a file for reading its own way (file_posix.cpp,
// file_windows.cpp); what both share is in file.cpp and file_system.cpp.
// Only those files include this.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/file_system.h"

namespace brenwick::file_os {

// Whether the file behind descriptor is a regular file, which is the only
// kind opened: a folder, a pipe, a socket or a device is none to read, and
// reading some of them would wait for good. When it is not, errno says why
// (EISDIR for a folder, EINVAL for the others). size, when given, receives
// its size, or -1 when the status tells nothing.
bool IsRegularFile(int descriptor, int64_t* size);

// fopen of path in binaryMode, kept only when it is a regular file (else
// closed, null, errno saying why).
std::FILE* OpenRegularStream(const char* path, const char* binaryMode, int64_t* size);

// OpenFile once its arguments are checked and its mode made binary.
std::FILE* OpenStream(const char* path, const char* binaryMode, int64_t* size);

// A file of the C runtime's as an OpenedFile, which closes it.
std::unique_ptr<OpenedFile> WrapStream(std::FILE* file);

// SystemFileSystem::OpenForReading, with errno cleared.
std::unique_ptr<OpenedFile> OpenForReading(const char* path, int64_t* size, SystemError& error);

}  // namespace brenwick::file_os
