/*
 * Implements SystemFileSystem on top of the C runtime and the platform calls of the replacement
 * namespace. Files to read are plain descriptors off Windows and unbuffered streams on Windows;
 * files to write are streams on both. Either kind of file keeps its first failure in error_, so a
 * caller may carry on and ask Failed() or Error() later. Failures to open or rename go to the
 * caller's error argument instead, since there is no file to hold them.
 */
#include "platform/file_system.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "platform/file.h"
#include "platform/file_replacement_os.h"

namespace brenwick {
namespace {

// A file of the C runtime's.
class StdioFile final : public OpenedFile {
 public:
  explicit StdioFile(std::FILE* file) : file_(file) {}
  ~StdioFile() override {
    if (file_ != nullptr) std::fclose(file_);
  }
  StdioFile(const StdioFile&) = delete;
  StdioFile& operator=(const StdioFile&) = delete;

  size_t Read(void* buffer, size_t size) override {
    const size_t got = std::fread(buffer, 1, size, file_);
    // A short count is also how the end of the file looks; only ferror tells a failure from it.
    if (got < size && std::ferror(file_) != 0) Fail();
    return got;
  }
  size_t Write(const void* data, size_t size) override {
    // The stream buffers, so a full disk may show up only in Sync or Close, not here.
    const size_t put = std::fwrite(data, 1, size, file_);
    if (put < size) Fail();
    return put;
  }
  bool Sync() override {
    SystemError error;
    if (replacement::FlushToDisk(file_, error)) return true;
    // An earlier failed write is the cause worth reporting, so a later flush error does not
    // replace it.
    if (error_.code == 0) error_ = std::move(error);
    return false;
  }
  bool Close() override {
    // fclose gives up the stream even when it fails, so file_ is cleared first and the destructor
    // cannot close it a second time.
    const bool closed = std::fclose(std::exchange(file_, nullptr)) == 0;
    if (!closed) Fail();
    return closed;
  }

 private:
  // Keeps the first failure, from errno.
  void Fail() {
    if (error_.code != 0) return;
    // An errno of 0 would give code 0 off Windows, which Failed() takes for no failure; EIO stands
    // in for it.
    error_ = errno != 0 ? replacement::LastRuntimeError() : replacement::ErrnoError(EIO);
  }

  std::FILE* file_;
};

#ifndef _WIN32
// A file read straight from its descriptor: every reader reads in blocks of
// its own, so a stream would only add an allocation, a status query and a
// copy for every file.
class DescriptorFile final : public OpenedFile {
 public:
  explicit DescriptorFile(int descriptor) : descriptor_(descriptor) {}
  ~DescriptorFile() override {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  DescriptorFile(const DescriptorFile&) = delete;
  DescriptorFile& operator=(const DescriptorFile&) = delete;

  size_t Read(void* buffer, size_t size) override {
    for (;;) {
      const ssize_t got = ::read(descriptor_, buffer, size);
      if (got >= 0) return static_cast<size_t>(got);
      // A signal arrived before any byte was read: the read is simply repeated.
      if (errno == EINTR) continue;
      Fail(errno);
      return 0;
    }
  }
  // Opened for reading only.
  size_t Write(const void*, size_t) override {
    Fail(EBADF);
    return 0;
  }
  bool Sync() override {
    Fail(EBADF);
    return false;
  }
  bool Close() override {
    // The number is given up before the result is known: after a close, another thread may already
    // have been given the same descriptor, and a second close would hit its file.
    const bool closed = ::close(std::exchange(descriptor_, -1)) == 0;
    if (!closed) Fail(errno);
    return closed;
  }

 private:
  // Keeps the first failure.
  void Fail(int number) {
    if (error_.code == 0) error_ = replacement::ErrnoError(number);
  }

  int descriptor_;
};
#endif

}  // namespace

std::unique_ptr<OpenedFile> SystemFileSystem::OpenForReading(const char* path, int64_t* size,
                                                             SystemError& error) {
  // Cleared so that a value left by an earlier call is not reported as the reason for this
  // failure.
  errno = 0;
#ifndef _WIN32
  const int descriptor = OpenRegularFileDescriptor(path, size);
  if (descriptor < 0) {
    error = replacement::ErrnoError(errno != 0 ? errno : EIO);
    return nullptr;
  }
  return std::make_unique<DescriptorFile>(descriptor);
#else
  std::FILE* file = OpenFile(path, "r", size);
  if (file == nullptr) {
    error = errno != 0 ? replacement::LastRuntimeError() : replacement::ErrnoError(EIO);
    return nullptr;
  }
  // Every reader reads in blocks of its own: a stream buffer would only add
  // an allocation and a copy for every file.
  std::setvbuf(file, nullptr, _IONBF, 0);
  return std::make_unique<StdioFile>(file);
#endif
}

std::unique_ptr<OpenedFile> SystemFileSystem::CreateNew(const std::string& path,
                                                        const std::string& model, bool& exists,
                                                        SystemError& error) {
  // exists is written only when creating the file failed, so callers set it to false beforehand.
  std::FILE* file = replacement::CreateNew(path, exists, error);
  if (file == nullptr) return nullptr;
  // Done before anything is written, so the content never sits under wider permissions than the
  // model's. Without a regular file at model, the new file keeps its default ones.
  replacement::CopyPermissions(model, file);
  return std::make_unique<StdioFile>(file);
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
  // The qualifier is needed: inside this class the plain name finds the member itself, not the
  // free function.
  return brenwick::OpenDirectory(folder, first);
}

}  // namespace brenwick
