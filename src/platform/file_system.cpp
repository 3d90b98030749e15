/*
 * Implements the file system interface on the real system, mostly by passing calls on to the
 * platform functions. New files come back as a StdioFile, which wraps a C stream, owns it and
 * remembers its first failure in error_. FileReplacement writes through such a file, then calls
 * Sync and Close before it renames.
 */
#include "platform/file_system.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/file_os.h"
#include "platform/file_replacement_os.h"

namespace brenwick {
namespace {

// A file of the C runtime's.
class StdioFile final : public OpenedFile {
 public:
  explicit StdioFile(std::FILE* file) : file_(file) {}
  ~StdioFile() override {
    // The result of this fclose is lost, so a writer that must know its data went out calls Close
    // first.
    if (file_ != nullptr) std::fclose(file_);
  }
  StdioFile(const StdioFile&) = delete;
  StdioFile& operator=(const StdioFile&) = delete;

  size_t Read(void* buffer, size_t size) override {
    const size_t got = std::fread(buffer, 1, size, file_);
    // A short read is also how the end of the file shows; only the stream's error flag makes it a
    // failure.
    if (got < size && std::ferror(file_) != 0) Fail();
    return got;
  }
  size_t Write(const void* data, size_t size) override {
    const size_t put = std::fwrite(data, 1, size, file_);
    if (put < size) Fail();
    return put;
  }
  bool Sync() override {
    SystemError error;
    if (replacement::FlushToDisk(file_, error)) return true;
    // An earlier failed write is the cause worth reporting, so a later sync error does not replace
    // it.
    if (error_.code == 0) error_ = std::move(error);
    return false;
  }
  bool Close() override {
    // fclose ends the stream even when it fails, so file_ is nulled first and the destructor
    // cannot close it again.
    const bool closed = std::fclose(std::exchange(file_, nullptr)) == 0;
    if (!closed) Fail();
    return closed;
  }

 private:
  // Keeps the first failure, from errno.
  void Fail() {
    if (error_.code != 0) return;
    // Code 0 means no failure, so an errno of 0 is replaced by EIO.
    error_ = errno != 0 ? replacement::LastRuntimeError() : replacement::ErrnoError(EIO);
  }

  // Null once Close has run; Read, Write and Sync need it open.
  std::FILE* file_;
};

}  // namespace

std::unique_ptr<OpenedFile> file_os::WrapStream(std::FILE* file) {
  return std::make_unique<StdioFile>(file);
}

std::unique_ptr<OpenedFile> SystemFileSystem::OpenForReading(const char* path, int64_t* size,
                                                             SystemError& error) {
  // A value left by an earlier call would otherwise pass for the reason of this failure.
  errno = 0;
  return file_os::OpenForReading(path, size, error);
}

std::unique_ptr<OpenedFile> SystemFileSystem::CreateNew(const std::string& path,
                                                        const std::string& model, bool& exists,
                                                        SystemError& error) {
  std::FILE* file = replacement::CreateNew(path, exists, error);
  if (file == nullptr) return nullptr;
  // Done while the file is still empty, so its content is never written under the wider default
  // permissions where the model's are narrower.
  replacement::CopyPermissions(model, file);
  return file_os::WrapStream(file);
}

bool SystemFileSystem::RenameOver(const std::string& from, const std::string& to,
                                  SystemError& error) {
  return replacement::RenameOver(from, to, error);
}

bool SystemFileSystem::Remove(const std::string& path) { return std::remove(path.c_str()) == 0; }

PathStatus SystemFileSystem::Status(const char* path) { return StatusOfPath(path); }

std::string SystemFileSystem::ResolveDestination(const char* path) {
  return replacement::ResolveDestination(path);
}

std::unique_ptr<DirectoryEnumeration> SystemFileSystem::OpenDirectory(const char* folder,
                                                                      DirectoryEntry& first) {
  // Unqualified, the name would find this member function instead of the one in the namespace.
  return brenwick::OpenDirectory(folder, first);
}

}  // namespace brenwick
