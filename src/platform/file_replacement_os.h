// The platform calls behind FileReplacement; each failing call stores the
// system's description in error. Only file_replacement*.cpp include this.
#pragma once

#include <cstdio>
#include <string>

namespace brenwick::replacement {

// The file that a replacement of path must replace: path itself, or the
// target of the symbolic link at path.
std::string ResolveDestination(const char* path);

// Creates path exclusively for binary writing. Null on failure; exists tells
// whether the failure was "already exists".
std::FILE* CreateNew(const std::string& path, bool& exists, std::string& error);

// Gives file the permissions of the file at source, when there is one.
void CopyPermissions(const std::string& source, std::FILE* file);

// Writes the stream's buffer and the system's cache for the file to disk.
bool FlushToDisk(std::FILE* file, std::string& error);

// Renames from over to, replacing to when it exists, durably.
bool RenameOver(const std::string& from, const std::string& to, std::string& error);

// A number that tells this process apart from others running now.
unsigned long ProcessNumber();

}  // namespace brenwick::replacement
