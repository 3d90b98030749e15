// What the training and verify walks share about the entries of a folder.
#pragma once

#include <memory>
#include <string>

#include "platform/directory.h"

namespace brenwick {

class FileSystem;

class OutputSink;

// Whether a walk reads an entry: a plain folder (attribute word exactly the
// folder attribute), a device (a pipe, a socket: nothing to read, and reading
// could wait for good) and a name beginning with a full stop are passed over;
// a folder with further attribute bits is handed on like a file.
bool IsMessageEntry(const DirectoryEntry& entry);

// Whether folder leaves room for its search pattern in a path buffer.
bool FolderFitsPattern(const char* folder);

// Opens the enumeration of folder for a walk. A folder whose search pattern
// (the folder, a separator and "*.*") does not fit a path buffer is reported
// with a line of its own and cannot be enumerated.
std::unique_ptr<DirectoryEnumeration> OpenFolderWalk(FileSystem& files, const char* folder,
                                                     DirectoryEntry& first, OutputSink& out);

// Why folder cannot be listed, once OpenFolderWalk could not enumerate it:
// "path too long" for a folder whose search pattern does not fit, the C
// runtime's text for "no such file" when nothing stands at the path, and
// otherwise "not a folder, or not one it may read". The listing calls' own
// failure codes are the platform's (errno values here, Windows codes there,
// and a stand-in file system may give none), so the reason is found by
// asking what stands at the path, and reads the same on every platform.
std::string ListingFailureReason(FileSystem& files, const char* folder);

// Builds the path of an entry of folder into path (a path buffer). A path that
// does not fit is reported with a line of its own, and the entry is skipped.
bool EntryPath(char* path, const char* folder, const DirectoryEntry& entry, OutputSink& out);

// The line of an entry whose path does not fit a path buffer.
void ReportPathTooLong(const std::string& name, OutputSink& out);

}  // namespace brenwick
