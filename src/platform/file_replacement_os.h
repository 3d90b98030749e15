// The platform calls behind FileReplacement; each failing call stores its
// SystemError. Only file_replacement*.cpp include this.
#pragma once

#include <cstdio>
#include <string>

#include "platform/file_replacement.h"

namespace brenwick::replacement {

// The failure of the C runtime call that has just failed (from errno).
SystemError LastRuntimeError();
// A failure found by our own checks, named by its errno value.
SystemError ErrnoError(int number);

// The file that a replacement of path must replace: path itself, or the
// target of the symbolic link at path.
std::string ResolveDestination(const char* path);

// Creates path exclusively for binary writing. Null on failure; exists tells
// whether the failure was "already exists".
std::FILE* CreateNew(const std::string& path, bool& exists, SystemError& error);

// Gives file the permissions of the file at source, when there is one.
void CopyPermissions(const std::string& source, std::FILE* file);

// Writes the stream's buffer and the system's cache for the file to disk.
bool FlushToDisk(std::FILE* file, SystemError& error);

// Renames from over to, replacing to when it exists, durably.
bool RenameOver(const std::string& from, const std::string& to, SystemError& error);

// A number that tells this process apart from others running now.
unsigned long ProcessNumber();

}  // namespace brenwick::replacement
