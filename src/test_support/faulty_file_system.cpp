/*
 * Puts a counting layer in front of a real file system and makes chosen calls fail. Calls on the
 * file system, its opened files and its listings first go through Strikes, which numbers and
 * traces them and decides whether the fault applies; the others are passed on to the real object.
 * Files and listings are wrapped so that their calls share the same count, and they refer back to
 * the file system, which must outlive them. Created files also record the bytes they accepted, and
 * a successful rename copies that record for CommittedWhole to compare.
 */
#include "test_support/faulty_file_system.h"

#include <algorithm>
#include <utility>

namespace brenwick::testing_support {
namespace {

// A file opened through the faulty file system. written is null for a file
// opened for reading.
class FaultyFile final : public OpenedFile {
 public:
  FaultyFile(FaultyFileSystem& files, std::unique_ptr<OpenedFile> real, FileFault fault,
             FaultyFileSystem::Written* written)
      : files_(files), real_(std::move(real)), fault_(fault), written_(written) {}

  size_t Read(void* buffer, size_t size) override {
    if (files_.Strikes(FaultyFileSystem::CallKind::Read, Writing(), 'r')) {
      if (fault_ != FileFault::ShortRead) return Fail();
      // A short read is no error, just a smaller count: 9 bytes become 4, and 1 stays 1, since a
      // count of 0 would look like the end of the file.
      size = std::max<size_t>(1, size / 2);
    }
    return Keep(real_->Read(buffer, size));
  }
  size_t Write(const void* data, size_t size) override {
    if (files_.Strikes(FaultyFileSystem::CallKind::Write, Writing(), 'w')) {
      if (fault_ != FileFault::ShortWrite) return Fail();
      size = std::max<size_t>(1, size / 2);
    }
    const size_t count = Keep(real_->Write(data, size));
    // Records what the real file took, not what was offered. A short write leaves the record
    // whole, so a caller that ignores the count is caught by the missing bytes.
    if (written_ != nullptr) written_->bytes.append(static_cast<const char*>(data), count);
    return count;
  }
  bool Sync() override {
    // Fail returns 0, so the comparison turns it into false.
    if (files_.Strikes(FaultyFileSystem::CallKind::Other, Writing(), 's')) return Fail() != 0;
    return Keep(real_->Sync());
  }
  bool Close() override {
    if (files_.Strikes(FaultyFileSystem::CallKind::Other, Writing(), 'c')) {
      // The real file is closed even when the close is to fail, so that no open handle stays
      // behind to hinder a later rename or removal.
      real_->Close();
      return Fail() != 0;
    }
    return Keep(real_->Close());
  }

 private:
  bool Writing() const { return written_ != nullptr; }
  size_t Fail() {
    // The first error is kept; later failures of the same file do not replace it.
    if (error_.code == 0) error_ = FaultError(fault_);
    if (written_ != nullptr) written_->whole = false;
    return 0;
  }
  // Passes a real call's result through unchanged, but takes over a real error, so that genuine
  // failures also mark the record as not whole.
  template <typename Result>
  Result Keep(Result result) {
    if (real_->Failed() && error_.code == 0) {
      error_ = real_->Error();
      if (written_ != nullptr) written_->whole = false;
    }
    return result;
  }

  FaultyFileSystem& files_;
  std::unique_ptr<OpenedFile> real_;
  const FileFault fault_;
  FaultyFileSystem::Written* written_;
};

// A struck Next looks to the caller like the normal end of the listing, with no error to tell them
// apart.
class FaultyListing final : public DirectoryEnumeration {
 public:
  FaultyListing(FaultyFileSystem& files, std::unique_ptr<DirectoryEnumeration> real)
      : files_(files), real_(std::move(real)) {}
  bool Next(DirectoryEntry& entry) override {
    // A listing that fails ends there.
    if (files_.Strikes(FaultyFileSystem::CallKind::Other, false, 'l')) return false;
    return real_->Next(entry);
  }

 private:
  FaultyFileSystem& files_;
  std::unique_ptr<DirectoryEnumeration> real_;
};

}  // namespace

const char* FaultName(FileFault fault) {
  switch (fault) {
    case FileFault::IoError:
      return "I/O error";
    case FileFault::DiskFull:
      return "disk full";
    case FileFault::AccessDenied:
      return "access denied";
    case FileFault::ShortRead:
      return "short read";
    case FileFault::ShortWrite:
      return "short write";
  }
  return "?";
}

// With failAt 3, calls 1 and 2 pass and call 3 is struck; call 4 passes again unless the fault is
// persistent. If the fault does not fit call 3, as a short read does not fit a rename, a
// non-persistent fault is not given at all and Injected stays false.
bool FaultyFileSystem::Strikes(CallKind kind, bool writing, char letter) {
  const int64_t call = ++calls_;
  trace_ += letter;
  if (call < failAt_ || (call > failAt_ && !persistent_)) return false;
  const bool applies = (fault_ == FileFault::ShortRead && kind == CallKind::Read) ||
                       (fault_ == FileFault::ShortWrite && kind == CallKind::Write) ||
                       (fault_ != FileFault::ShortRead && fault_ != FileFault::ShortWrite);
  if (applies) {
    injected_ = true;
    injectedIntoWriting_ = injectedIntoWriting_ || writing;
  }
  return applies;
}

bool FaultyFileSystem::CommittedWhole(const std::string& path, const std::string& bytes) const {
  const auto found = committed_.find(path);
  return found != committed_.end() && found->second.whole && found->second.bytes == bytes;
}

std::unique_ptr<OpenedFile> FaultyFileSystem::OpenForReading(const char* path, int64_t* size,
                                                             SystemError& error) {
  if (Strikes(CallKind::Other, false, 'o')) {
    if (size != nullptr) *size = -1;
    error = FaultError(fault_);
    return nullptr;
  }
  std::unique_ptr<OpenedFile> file = real_.OpenForReading(path, size, error);
  // A real failure keeps the error the real file system gave and does not count as injected.
  if (!file) return nullptr;
  return std::make_unique<FaultyFile>(*this, std::move(file), fault_, nullptr);
}

std::unique_ptr<OpenedFile> FaultyFileSystem::CreateNew(const std::string& path,
                                                        const std::string& model, bool& exists,
                                                        SystemError& error) {
  if (Strikes(CallKind::Other, true, 'n')) {
    // Reports a failure rather than a name already taken, which a caller might answer by trying
    // another name.
    exists = false;
    error = FaultError(fault_);
    return nullptr;
  }
  std::unique_ptr<OpenedFile> file = real_.CreateNew(path, model, exists, error);
  if (!file) return nullptr;
  // The wrapper keeps a pointer to this map element, which stays valid while other files are
  // added. Clearing it drops the bytes of an earlier file created at the same path.
  Written& written = written_[path];
  written = Written();
  return std::make_unique<FaultyFile>(*this, std::move(file), fault_, &written);
}

bool FaultyFileSystem::RenameOver(const std::string& from, const std::string& to,
                                  SystemError& error) {
  if (Strikes(CallKind::Other, true, 'm')) {
    error = FaultError(fault_);
    return false;
  }
  if (!real_.RenameOver(from, to, error)) return false;
  // Copied only after the real rename succeeded. Later changes to the written record do not reach
  // this copy.
  committed_[to] = written_[from];
  return true;
}

bool FaultyFileSystem::Remove(const std::string& path) {
  if (Strikes(CallKind::Other, false, 'x')) return false;
  return real_.Remove(path);
}

PathStatus FaultyFileSystem::Status(const char* path) {
  // Unknown, not Missing: a failed query does not show that the file is absent.
  if (Strikes(CallKind::Other, false, 't')) return PathStatus::Unknown;
  return real_.Status(path);
}

// A strike here counts as given to writing, although the caller gets a path and no error.
std::string FaultyFileSystem::ResolveDestination(const char* path) {
  // Resolving a link that cannot be read leaves the path as it is.
  if (Strikes(CallKind::Other, true, 'd')) return path;
  return real_.ResolveDestination(path);
}

std::unique_ptr<DirectoryEnumeration> FaultyFileSystem::OpenDirectory(const char* folder,
                                                                      DirectoryEntry& first) {
  if (Strikes(CallKind::Other, false, 'l')) return nullptr;
  std::unique_ptr<DirectoryEnumeration> listing = real_.OpenDirectory(folder, first);
  if (!listing) return nullptr;
  return std::make_unique<FaultyListing>(*this, std::move(listing));
}

}  // namespace brenwick::testing_support
