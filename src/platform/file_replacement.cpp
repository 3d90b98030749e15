#include "platform/file_replacement.h"

#include <atomic>
#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "platform/file_replacement_os.h"

namespace brenwick {
namespace {

// Names tried for the temporary file before giving up; each name that is
// already taken (a leftover of a killed run) moves on to the next.
constexpr unsigned TemporaryNameAttempts = 100;

}  // namespace

FileReplacement::~FileReplacement() { Discard(); }

void FileReplacement::Discard() {
  file_.reset();
  if (!temporary_.empty()) {
    files_.Remove(temporary_);
    temporary_.clear();
  }
}

bool FileReplacement::Fail(const SystemError& error) {
  error_ = error.code != 0 ? error : replacement::ErrnoError(EIO);
  Discard();
  return false;
}

OpenedFile* FileReplacement::Open(const char* destination) {
  Discard();
  error_ = SystemError();
  if (destination == nullptr || *destination == '\0') {
    error_ = replacement::ErrnoError(ENOENT);
    return nullptr;
  }
  destination_ = files_.ResolveDestination(destination);
  // Shared by every replacement of the process, which may save from several threads.
  static std::atomic<unsigned> sequence{0};
  const std::string stem =
      destination_ + ".tmp-" + std::to_string(replacement::ProcessNumber()) + "-";
  for (unsigned attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
    const std::string candidate = stem + std::to_string(sequence++);
    bool exists = false;
    std::unique_ptr<OpenedFile> file = files_.CreateNew(candidate, destination_, exists, error_);
    if (file) {
      file_ = std::move(file);
      temporary_ = candidate;
      return file_.get();
    }
    if (!exists) return nullptr;
  }
  return nullptr;
}

bool FileReplacement::Commit() {
  if (!file_) {
    if (error_.text.empty()) error_ = replacement::ErrnoError(EBADF);
    return false;
  }
  // A failed write keeps its reason in the file, and the writer stopped there.
  if (file_->Failed() || !file_->Sync() || !file_->Close()) return Fail(file_->Error());
  file_.reset();
  SystemError error;
  if (!files_.RenameOver(temporary_, destination_, error)) return Fail(error);
  temporary_.clear();
  return true;
}

}  // namespace brenwick
