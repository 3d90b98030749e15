// Test support: a file system standing in front of another that fails one
// chosen call, or every call from it on, the way disks and systems fail:
// with an I/O error, a full disk or a refused access, or by giving a read or
// taking a write only in part. Every call counts: those of the file system
// and those of the files and folder listings it opened; a failure kind that
// cannot happen to a call (a short read to a rename) lets it through. Run an
// operation with the failure at call 1, 2, ... until a run ends before
// reaching it, and every failure point of the operation has been tried.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace brenwick::testing_support {

enum class FileFault { IoError, DiskFull, AccessDenied, ShortRead, ShortWrite };

// The failure a fault kind stands for, as the platform names it (errno
// values off Windows, Windows error codes on Windows).
SystemError FaultError(FileFault fault);
const char* FaultName(FileFault fault);

class FaultyFileSystem final : public FileSystem {
 public:
  // Fails call number failAt (counted from 1) with fault, and every later
  // one too when persistent.
  FaultyFileSystem(FileSystem& real, FileFault fault, int64_t failAt, bool persistent = false)
      : real_(real), fault_(fault), failAt_(failAt), persistent_(persistent) {}

  // How many calls were made; whether a failure was given, and whether it
  // was given to the writing of a file (its creation, a write, its sync or
  // close, the rename over its destination).
  int64_t Calls() const { return calls_; }
  bool Injected() const { return injected_; }
  bool InjectedIntoWriting() const { return injectedIntoWriting_; }

  // One letter per call made, in order: o open, r read, w write, s sync,
  // c close, n create, m rename, x remove, t status, d resolve, l list.
  const std::string& Trace() const { return trace_; }

  // Whether bytes are exactly what a file renamed over path held, all of
  // its writes, sync and close having succeeded.
  bool CommittedWhole(const std::string& path, const std::string& bytes) const;

  std::unique_ptr<OpenedFile> OpenForReading(const char* path, int64_t* size,
                                             SystemError& error) override;
  std::unique_ptr<OpenedFile> CreateNew(const std::string& path, const std::string& model,
                                        bool& exists, SystemError& error) override;
  bool RenameOver(const std::string& from, const std::string& to, SystemError& error) override;
  bool Remove(const std::string& path) override;
  PathStatus Status(const char* path) override;
  std::string ResolveDestination(const char* path) override;
  std::unique_ptr<DirectoryEnumeration> OpenDirectory(const char* folder,
                                                      DirectoryEntry& first) override;

  // What a call of the given kind gets: nothing, or the fault. Counts it.
  enum class CallKind { Read, Write, Other };
  bool Strikes(CallKind kind, bool writing, char letter);

  // What a file created here has had written, and whether every call on it
  // succeeded; kept by path until renamed.
  struct Written {
    std::string bytes;
    bool whole = true;
  };
  Written& WrittenTo(const std::string& path) { return written_[path]; }

 private:
  FileSystem& real_;
  const FileFault fault_;
  const int64_t failAt_;
  const bool persistent_;
  int64_t calls_ = 0;
  std::string trace_;
  bool injected_ = false;
  bool injectedIntoWriting_ = false;
  std::map<std::string, Written> written_;
  std::map<std::string, Written> committed_;
};

}  // namespace brenwick::testing_support
