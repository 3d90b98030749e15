// Replacing a file so that whatever happens while it is written (a crash, a
// kill, a full disk, a failed write) the destination holds either its old
// content or the complete new one, never a part.
//
// The new content goes to a temporary file created beside the destination (in
// the same folder, so the final rename stays within one file system); Commit
// flushes it to disk and renames it over the destination in one step. A
// symbolic link at the destination is followed: the file it points to is
// replaced and the link stays. A process killed while writing leaves its
// temporary file behind ("<destination>.tmp-<process>-<n>"); the destination
// is never touched before Commit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_system.h"
#include "platform/system_error.h"

namespace brenwick {

class FileReplacement {
 public:
  explicit FileReplacement(FileSystem& files) : files_(files) {}
  // Closes and removes the temporary file unless Commit succeeded.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Creates the temporary file for destination and returns it, owned by this
  // object; null on failure, with ErrorText set. A destination that exists
  // lends its permissions to the new file.
  OpenedFile* Open(const char* destination);

  // Puts the written data on disk and renames the temporary file over the
  // destination. False when a write (the file's first failure: a writer stops
  // at its first failed write), the sync, the close or the rename failed (the
  // destination is then untouched and the temporary file removed), with
  // ErrorText set.
  bool Commit();

  // The system's description of the last failure, and its code.
  const std::string& ErrorText() const { return error_.text; }
  int32_t ErrorCode() const { return error_.code; }

 private:
  void Discard();
  // Keeps the failure of the file, or of the system call that has failed.
  bool Fail(const SystemError& error);

  FileSystem& files_;
  std::string destination_;
  std::string temporary_;
  std::unique_ptr<OpenedFile> file_;
  SystemError error_;
};

}  // namespace brenwick
