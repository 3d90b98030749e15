#include "platform/file_replacement.h"

#include <cerrno>

#include "platform/file_replacement_os.h"

namespace brenwick {
namespace {

// Names tried for the temporary file before giving up; each name that is
// already taken (a leftover of a killed run) moves on to the next.
constexpr unsigned TemporaryNameAttempts = 100;

}  // namespace

FileReplacement::~FileReplacement() { Discard(); }

void FileReplacement::Discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) {
    std::remove(temporary_.c_str());
    temporary_.clear();
  }
}

std::FILE* FileReplacement::Open(const char* destination) {
  Discard();
  error_ = SystemError();
  if (destination == nullptr || *destination == '\0') {
    error_ = replacement::ErrnoError(ENOENT);
    return nullptr;
  }
  destination_ = replacement::ResolveDestination(destination);
  static unsigned sequence = 0;
  const std::string stem =
      destination_ + ".tmp-" + std::to_string(replacement::ProcessNumber()) + "-";
  for (unsigned attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
    const std::string candidate = stem + std::to_string(sequence++);
    bool exists = false;
    std::FILE* file = replacement::CreateNew(candidate, exists, error_);
    if (file != nullptr) {
      file_ = file;
      temporary_ = candidate;
      replacement::CopyPermissions(destination_, file_);
      return file_;
    }
    if (!exists) return nullptr;
  }
  return nullptr;
}

bool FileReplacement::Commit() {
  if (file_ == nullptr) {
    if (error_.text.empty()) error_ = replacement::ErrnoError(EBADF);
    return false;
  }
  // A failed write left its reason in errno, and the writer stopped there.
  const bool written = std::ferror(file_) == 0;
  if (!written) {
    error_ = errno != 0 ? replacement::LastRuntimeError() : replacement::ErrnoError(EIO);
  }
  if (!written || !replacement::FlushToDisk(file_, error_)) {
    Discard();
    return false;
  }
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!closed) {
    error_ = replacement::LastRuntimeError();
    Discard();
    return false;
  }
  if (!replacement::RenameOver(temporary_, destination_, error_)) {
    Discard();
    return false;
  }
  temporary_.clear();
  return true;
}

}  // namespace brenwick
