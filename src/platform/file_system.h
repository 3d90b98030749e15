// The one way the program reaches files and folders: opening, reading,
// writing, putting on disk, replacing and removing files, asking what stands
// at a path and listing folders. SystemFileSystem is the system's own; tests
// stand a file system in front of it that fails chosen calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/directory.h"
#include "platform/path_status.h"
#include "platform/system_error.h"

namespace brenwick {

// A file open for reading or for writing, used in sequence. Destroying it
// closes it; Close closes it and says whether that succeeded.
class OpenedFile {
 public:
  virtual ~OpenedFile() = default;

  // Reads up to size bytes into buffer and returns how many. 0 means the end
  // of the file, or a failure when Failed() says so. A read may return fewer
  // bytes than asked for while more follow: readers read until 0.
  virtual size_t Read(void* buffer, size_t size) = 0;
  // Writes up to size bytes and returns how many. 0 means a failure
  // (Failed()). A write may take fewer bytes than given: writers write the
  // rest.
  virtual size_t Write(const void* data, size_t size) = 0;
  // Puts everything written so far on the disk itself.
  virtual bool Sync() = 0;
  // Closes the file; false when closing failed. Nothing is called after it.
  virtual bool Close() = 0;

  // The first failure of a call on this file, if any.
  bool Failed() const { return error_.code != 0; }
  const SystemError& Error() const { return error_; }

 protected:
  SystemError error_;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens a regular file for reading; never waits (see OpenFile in file.h).
  // size, when given, receives its size, or -1 when unknown. Null on failure,
  // with error set.
  virtual std::unique_ptr<OpenedFile> OpenForReading(const char* path, int64_t* size,
                                                     SystemError& error) = 0;
  // Creates path, which must not exist, for writing, with the permissions of
  // the file at model when one is there. Null on failure, with error set and
  // exists telling whether the failure was "already exists".
  virtual std::unique_ptr<OpenedFile> CreateNew(const std::string& path, const std::string& model,
                                                bool& exists, SystemError& error) = 0;
  // Renames from over to (which may exist) in one step, durably.
  virtual bool RenameOver(const std::string& from, const std::string& to, SystemError& error) = 0;
  // Removes a file; false when it could not be removed.
  virtual bool Remove(const std::string& path) = 0;
  // What stands at path.
  virtual PathStatus Status(const char* path) = 0;
  // The file a replacement of path replaces: path, or the target of a
  // symbolic link there.
  virtual std::string ResolveDestination(const char* path) = 0;
  // Lists folder (see OpenDirectory in directory.h).
  virtual std::unique_ptr<DirectoryEnumeration> OpenDirectory(const char* folder,
                                                              DirectoryEntry& first) = 0;
};

// The system's own files and folders. Holds no state: any number may exist.
class SystemFileSystem final : public FileSystem {
 public:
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
};

// A file system that hands every call to another: what a file system that
// changes a call or two (notes a rename, refuses a folder) derives from, so
// that it overrides those calls alone. The other must outlive it.
class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& next) : next_(next) {}

  std::unique_ptr<OpenedFile> OpenForReading(const char* path, int64_t* size,
                                             SystemError& error) override {
    return next_.OpenForReading(path, size, error);
  }
  std::unique_ptr<OpenedFile> CreateNew(const std::string& path, const std::string& model,
                                        bool& exists, SystemError& error) override {
    return next_.CreateNew(path, model, exists, error);
  }
  bool RenameOver(const std::string& from, const std::string& to, SystemError& error) override {
    return next_.RenameOver(from, to, error);
  }
  bool Remove(const std::string& path) override { return next_.Remove(path); }
  PathStatus Status(const char* path) override { return next_.Status(path); }
  std::string ResolveDestination(const char* path) override {
    return next_.ResolveDestination(path);
  }
  std::unique_ptr<DirectoryEnumeration> OpenDirectory(const char* folder,
                                                      DirectoryEntry& first) override {
    return next_.OpenDirectory(folder, first);
  }

 protected:
  FileSystem& Next() { return next_; }

 private:
  FileSystem& next_;
};

}  // namespace brenwick
