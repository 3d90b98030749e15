// Bringing the journal's waiting changes into the dictionary file: one
// applier at a time per dictionary, which loads the file, applies every
// change waiting, and replaces the file, as many changes a save as are
// waiting.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "learn/learning_journal.h"

namespace brenwick {

class FileSystem;
class OutputSink;
class Registry;
struct TokenDictionary;

// The lock that makes one applier of a dictionary (see journal_locks.h),
// released when the holder lets it go or dies.
class ApplierLock {
 public:
  enum class Wait { No, Yes };
  // Takes the lock: with Wait::No, nullopt and no error when another holds
  // it; nullopt with error set when the lock file cannot be made or locked.
  static std::optional<ApplierLock> Take(const std::string& dictionaryPath, Wait wait,
                                         JournalError& error);
  ApplierLock(ApplierLock&& other) noexcept;
  ApplierLock& operator=(ApplierLock&& other) noexcept;
  ApplierLock(const ApplierLock&) = delete;
  ~ApplierLock();

 private:
  explicit ApplierLock(int descriptor) : descriptor_(descriptor) {}
  int descriptor_;
};

// Loads the dictionary at path as an update loads it (one that is not there
// yet is empty; one loaded only in part is refused: saving it would lose
// what was left out). False with error set, its reason the load's lines.
bool LoadForLearning(const std::string& path, const Registry& registry, FileSystem& files,
                     TokenDictionary& dictionary, JournalError& error);

class ChangeApplier {
 public:
  // The journal, registry, files and log must outlive the applier, which
  // may only run while its process holds the ApplierLock. log takes a line
  // for each change left out (one of a reading the file no longer has).
  ChangeApplier(std::string dictionaryPath, LearningJournal& journal, const Registry& registry,
                FileSystem& files, OutputSink& log);
  ~ChangeApplier();

  // Settles a replacement a crash left half noted, then applies every change
  // waiting, saving the dictionary after each batch, until none waits. The
  // dictionary stays loaded for the next call as long as the file at the path
  // is the one this applier saved. False, with error set, when the dictionary
  // cannot be loaded or saved or the journal fails; the changes that were
  // not saved then wait for the next applier.
  bool ApplyWaiting(JournalError& error);

 private:
  bool Load(JournalError& error);

  std::string path_;
  LearningJournal& journal_;
  const Registry& registry_;
  FileSystem& files_;
  OutputSink& log_;
  std::unique_ptr<TokenDictionary> dictionary_;
  // The file the loaded dictionary was read from or last saved to.
  std::optional<FileIdentity> loadedFile_;
};

}  // namespace brenwick
