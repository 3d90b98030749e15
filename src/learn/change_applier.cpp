#include "learn/change_applier.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "dictionary/cleanse.h"
#include "dictionary/dictionary_store.h"
#include "dictionary/token_dictionary.h"
#include "learn/dictionary_change.h"
#include "learn/journal_locks.h"
#include "operations/dictionary_reading.h"
#include "operations/dictionary_update.h"
#include "operations/load_failure.h"
#include "operations/operation_context.h"
#include "platform/clock.h"
#include "platform/event_log.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "settings/filter_settings.h"
#include "storage/storage_selection.h"

namespace brenwick {
namespace {

// Changes applied between two saves at most: a save serves every request
// waiting, but the tokens of this many are all the memory a batch holds.
constexpr size_t MaxChangesPerSave = 1000;

// The applier's files: the system's, but a rename (the last step of every
// dictionary save) first notes in the journal which changes the new file
// holds and what the new file is, so that a crash on either side of the
// rename leaves the journal able to tell whether the new file is in place.
class NotingFileSystem final : public FileSystem {
 public:
  NotingFileSystem(FileSystem& files, LearningJournal& journal)
      : files_(files), journal_(journal) {}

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
  const JournalError& Failure() const { return failure_; }

  std::unique_ptr<OpenedFile> OpenForReading(const char* path, int64_t* size,
                                             SystemError& error) override {
    return files_.OpenForReading(path, size, error);
  }
  std::unique_ptr<OpenedFile> CreateNew(const std::string& path, const std::string& model,
                                        bool& exists, SystemError& error) override {
    return files_.CreateNew(path, model, exists, error);
  }
  bool RenameOver(const std::string& from, const std::string& to, SystemError& error) override {
    if (dictionary_ == nullptr) return files_.RenameOver(from, to, error);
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
    if (!files_.RenameOver(from, to, error)) return false;
    renamed_ = file;
    return true;
  }
  bool Remove(const std::string& path) override { return files_.Remove(path); }
  PathStatus Status(const char* path) override { return files_.Status(path); }
  std::string ResolveDestination(const char* path) override {
    return files_.ResolveDestination(path);
  }
  std::unique_ptr<DirectoryEnumeration> OpenDirectory(const char* folder,
                                                      DirectoryEntry& first) override {
    return files_.OpenDirectory(folder, first);
  }

 private:
  FileSystem& files_;
  LearningJournal& journal_;
  int64_t through_ = 0;
  const TokenDictionary* dictionary_ = nullptr;
  std::optional<FileIdentity> renamed_;
  JournalError failure_;
};

// What the applier's dictionary work needs around it, made per batch.
struct BatchContext {
  BatchContext(LearningJournal& journal, const Registry& registry, FileSystem& files)
      : settings(ReadFilterSettings(registry)),
        noting(files, journal),
        store(registry, eventLog, clock, noting, XmlEntries::Every),
        context{store, settings, clock, said, noting} {}

  FilterSettings settings;
  SystemClock clock;
  SystemEventLog eventLog;
  StringSink said;
  NotingFileSystem noting;
  FileDictionaryStore store;
  OperationContext context;
};

}  // namespace

std::optional<ApplierLock> ApplierLock::Take(const std::string& dictionaryPath, Wait wait,
                                             JournalError& error) {
  const int descriptor = OpenJournalLockFile(dictionaryPath, error);
  if (descriptor < 0) return std::nullopt;
  if (TakeJournalLock(descriptor, JournalLock::Applier, wait == Wait::Yes)) {
    return ApplierLock(descriptor);
  }
  const int failure = errno;
  close(descriptor);
  if (failure != EAGAIN) error = {JournalLockPathOf(dictionaryPath), std::strerror(failure)};
  return std::nullopt;
}

ApplierLock::ApplierLock(ApplierLock&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

ApplierLock& ApplierLock::operator=(ApplierLock&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

ApplierLock::~ApplierLock() {
  if (descriptor_ >= 0) close(descriptor_);
}

ChangeApplier::ChangeApplier(std::string dictionaryPath, LearningJournal& journal,
                             const Registry& registry, FileSystem& files, OutputSink& log)
    : path_(std::move(dictionaryPath)),
      journal_(journal),
      registry_(registry),
      files_(files),
      log_(log) {}

ChangeApplier::~ChangeApplier() = default;

bool ChangeApplier::ApplyWaiting(JournalError& error) {
  if (!journal_.RecoverReplacement(IdentityOfFile(path_.c_str()), error)) return false;
  std::vector<DictionaryChange> changes;
  for (;;) {
    if (!journal_.WaitingChanges(MaxChangesPerSave, changes, error)) return false;
    if (changes.empty()) return true;
    const std::optional<FileIdentity> current = IdentityOfFile(path_.c_str());
    if (!dictionary_ || !current || current != loadedFile_) {
      if (!Load(error)) return false;
    }
    BatchContext batch(journal_, registry_, files_);
    TokenDictionary& dictionary = *dictionary_;
    // The cleanses of a batch are counted as those of one training walk.
    dictionary.cleanseCount = 0;
    int64_t applied = changes.front().id - 1;
    for (const DictionaryChange& change : changes) {
      if (ReadingDiffers(dictionary, change.reading)) {
        // Recorded when the file was of the change's reading, and since
        // replaced by one of the other: its tokens would mix the two.
        log_.Print("%s: change %lld left out: %s\n", path_.c_str(),
                   static_cast<long long>(change.id),
                   ReadingMismatch(path_.c_str(), dictionary.reading, change.reading).c_str());
        applied = change.id;
        continue;
      }
      // A full table is cleansed between two changes, never inside one: the
      // file a cleanse saves then holds whole changes, up to the last one
      // applied. Once the cleanses of the batch are spent, the cleanse that
      // adding a token asks for does nothing, and tokens are dropped as
      // training drops them.
      while (dictionary.slotsUsed + NewSlotsOf(dictionary, change) + 1 >= DictionaryCapacity &&
             dictionary.cleanseCount < batch.settings.cleanseLimit) {
        batch.noting.Arm(applied, dictionary);
        CleanseDictionary(dictionary, batch.context.ForDictionary());
        batch.noting.Disarm();
        if (!batch.noting.Renamed()) {
          error = {path_, "cannot be saved: " + LoadFailureText(batch.said.Text())};
          JournalError ignored;
          journal_.RecoverReplacement(IdentityOfFile(path_.c_str()), ignored);
          dictionary_.reset();
          return false;
        }
        if (!journal_.CompleteReplacement(error)) return false;
        loadedFile_ = batch.noting.Renamed();
      }
      ApplyChange(dictionary, change, batch.context.ForDictionary());
      applied = change.id;
    }
    if (!Save(applied, error)) return false;
  }
}

bool LoadForLearning(const std::string& path, const Registry& registry, FileSystem& files,
                     TokenDictionary& dictionary, JournalError& error) {
  const FilterSettings settings = ReadFilterSettings(registry);
  SystemClock clock;
  SystemEventLog eventLog;
  StringSink said;
  // The learner rewrites the file: the rare entries an XML load leaves out
  // would be lost to it for good.
  FileDictionaryStore store(registry, eventLog, clock, files, XmlEntries::Every);
  const OperationContext context{store, settings, clock, said, files};
  if (OpenDictionaryForUpdate(dictionary, path.c_str(), "Learning", context)) return true;
  error = {path, LoadFailureText(said.Text())};
  return false;
}

bool ChangeApplier::Load(JournalError& error) {
  dictionary_ = std::make_unique<TokenDictionary>();
  loadedFile_ = IdentityOfFile(path_.c_str());
  if (!LoadForLearning(path_, registry_, files_, *dictionary_, error)) {
    dictionary_.reset();
    return false;
  }
  // A file replaced while it was read is read again at the next batch.
  if (IdentityOfFile(path_.c_str()) != loadedFile_) loadedFile_.reset();
  return true;
}

bool ChangeApplier::Save(int64_t through, JournalError& error) {
  BatchContext batch(journal_, registry_, files_);
  batch.noting.Arm(through, *dictionary_);
  const bool saved = SaveDictionary(*dictionary_, batch.context.ForDictionary()) == 1;
  batch.noting.Disarm();
  if (!saved || !batch.noting.Renamed()) {
    error = {path_, "cannot be saved: " + LoadFailureText(batch.said.Text())};
    JournalError ignored;
    journal_.RecoverReplacement(IdentityOfFile(path_.c_str()), ignored);
    dictionary_.reset();
    return false;
  }
  loadedFile_ = batch.noting.Renamed();
  return journal_.CompleteReplacement(error);
}

}  // namespace brenwick
