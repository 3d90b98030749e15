#include "learn/change_applier.h"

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
#include "learn/noting_file_system.h"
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
  if (TakeJournalLock(descriptor, JournalLock::Applier,
                      wait == Wait::Yes ? ApplierWaitSeconds : 0)) {
    return ApplierLock(descriptor);
  }
  const int failure = errno;
  close(descriptor);
  if (failure == ETIMEDOUT) {
    error = {JournalLockPathOf(dictionaryPath),
             "an applier held it for " + std::to_string(ApplierWaitSeconds) + " s"};
  } else if (failure != EAGAIN) {
    error = {JournalLockPathOf(dictionaryPath), std::strerror(failure)};
  }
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
    // Runs save (a save of the dictionary, or a cleanse, which saves it)
    // with the replacement noted for the changes up to through, and settles
    // it: the new file in place, its changes leave the queue. When the file
    // was not replaced, the dictionary in memory is dropped, to be loaded
    // again, and the changes wait for the next applier.
    const auto replace = [&](int64_t through, auto save) {
      batch.said.Take();
      batch.noting.Arm(through, dictionary);
      const bool saved = save();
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
    };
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
        const bool cleansed = replace(applied, [&] {
          CleanseDictionary(dictionary, batch.context.ForDictionary());
          return true;  // the rename tells whether it saved
        });
        if (!cleansed) return false;
      }
      ApplyChange(dictionary, change, batch.context.ForDictionary());
      applied = change.id;
    }
    const bool saved = replace(
        applied, [&] { return SaveDictionary(dictionary, batch.context.ForDictionary()) == 1; });
    if (!saved) return false;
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

}  // namespace brenwick
