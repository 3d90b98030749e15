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
#include <cstdio>
#include <string>

namespace brenwick {

// Why a step failed: the system's code and its description. The code is an
// errno value off Windows and a Windows system error code on Windows.
struct SystemError {
  int32_t code = 0;
  std::string text;
};

class FileReplacement {
 public:
  FileReplacement() = default;
  // Closes and removes the temporary file unless Commit succeeded.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Creates the temporary file for destination and returns its stream (binary
  // mode), owned by this object; null on failure, with ErrorText set. A
  // destination that exists lends its permissions to the new file.
  std::FILE* Open(const char* destination);

  // Flushes the written data to disk and renames the temporary file over the
  // destination. False when a write (the stream's error flag; its reason is
  // taken from errno, so the writer stops at its first failed write), the
  // flush or the rename failed (the
  // destination is then untouched and the temporary file removed), with
  // ErrorText set.
  bool Commit();

  // The system's description of the last failure, and its code.
  const std::string& ErrorText() const { return error_.text; }
  int32_t ErrorCode() const { return error_.code; }

 private:
  void Discard();

  std::string destination_;
  std::string temporary_;
  std::FILE* file_ = nullptr;
  SystemError error_;
};

}  // namespace brenwick
