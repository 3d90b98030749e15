/*
 * Puts a durable journal note ahead of an armed rename and forwards an unarmed one untouched.
 */
#include "learn/noting_file_system.h"

#include <cerrno>
#include <cstring>

#include "dictionary/token_dictionary.h"
#include "operations/dictionary_reading.h"

namespace brenwick {

bool NotingFileSystem::RenameOver(const std::string& from, const std::string& to,
                                  SystemError& error) {
  if (dictionary_ == nullptr) return Next().RenameOver(from, to, error);
  const std::optional<FileIdentity> file = IdentityOfFile(from.c_str());
  if (!file) {
    error = {errno, std::strerror(errno)};
    return false;
  }
  const KnownDictionary known{dictionary_->reading, !IsUntrained(*dictionary_)};
  if (!journal_.NoteReplacement(through_, *file, known, failure_)) {
    error = {EIO, "the journal cannot note the replacement: " + failure_.reason};
    return false;
  }
  // A failed rename leaves the note standing; RecoverReplacement forgets it when another file is
  // in place.
  if (!Next().RenameOver(from, to, error)) return false;
  // Set last, so that a failed step never reports a file as in place.
  renamed_ = file;
  return true;
}

}  // namespace brenwick
