// The file system of a learner's applier: the system's, with a note in the
// journal before each rename of a dictionary save.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "learn/learning_journal.h"
#include "platform/file_system.h"

namespace brenwick {

struct TokenDictionary;

// The applier's files: the system's, but a rename (the last step of every
// dictionary save) first notes in the journal which changes the new file
// holds and what the new file is, so that a crash on either side of the
// rename leaves the journal able to tell whether the new file is in place.
class NotingFileSystem final : public ForwardingFileSystem {
 public:
  NotingFileSystem(FileSystem& files, LearningJournal& journal)
      : ForwardingFileSystem(files), journal_(journal) {}

  // The next renames note the changes up to through; the dictionary tells
  // what the file is.
  void Arm(int64_t through, const TokenDictionary& dictionary) {
    through_ = through;
    dictionary_ = &dictionary;
    renamed_.reset();
    failure_.reason.clear();
  }
  void Disarm() { dictionary_ = nullptr; }
  // The identity of the file the last armed rename put in place.
  const std::optional<FileIdentity>& Renamed() const { return renamed_; }

  // Notes the replacement before the rename when armed; a note that
  // cannot be made fails the rename, and the save with it.
  bool RenameOver(const std::string& from, const std::string& to, SystemError& error) override;

 private:
  LearningJournal& journal_;
  int64_t through_ = 0;
  const TokenDictionary* dictionary_ = nullptr;
  std::optional<FileIdentity> renamed_;
  JournalError failure_;
};

}  // namespace brenwick
