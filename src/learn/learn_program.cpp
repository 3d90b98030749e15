#include "learn/learn_program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "dictionary/token_dictionary.h"
#include "learn/background_applier.h"
#include "learn/change_applier.h"
#include "learn/learn_options.h"
#include "learn/learned_message.h"
#include "learn/learning_journal.h"
#include "operations/dictionary_reading.h"
#include "platform/descriptor_io.h"
#include "platform/file_system.h"
#include "platform/posix_path.h"
#include "settings/filter_settings.h"
#include "storage/storage_selection.h"

namespace brenwick {
namespace {

// How much one read of a message file asks for.
constexpr size_t FileReadBlockSize = 1 << 16;

// The name standard input goes by on the learner's lines.
constexpr char StandardInputName[] = "-";

int CannotLearn(OutputSink& errors, const std::string& path, const std::string& reason) {
  errors.Print("brenwick-learn: %s: %s\n", path.c_str(), reason.c_str());
  return LearnCannotLearn;
}

int CannotLearn(OutputSink& errors, const JournalError& error) {
  return CannotLearn(errors, error.path, error.reason);
}

// The whole of a message file. False with error set when it cannot be read.
bool ReadMessageFile(FileSystem& files, const std::string& path, std::string& bytes,
                     SystemError& error) {
  int64_t size = -1;
  std::unique_ptr<OpenedFile> file = files.OpenForReading(path.c_str(), &size, error);
  if (!file) return false;
  if (size > 0) bytes.reserve(static_cast<size_t>(size));
  for (;;) {
    const size_t used = bytes.size();
    bytes.resize(used + FileReadBlockSize);
    const size_t got = file->Read(bytes.data() + used, FileReadBlockSize);
    bytes.resize(used + got);
    if (got == 0) break;
  }
  if (file->Failed()) {
    error = file->Error();
    return false;
  }
  return true;
}

// Whether the dictionary takes this run's tokens: a dictionary of the other
// reading would mix two sets of tokens for good. What the journal knows of
// the file in place saves loading it; a file it does not know is loaded
// once, and kept in the journal. Returns the exit status on a refusal.
std::optional<int> RefuseOtherReading(const LearnOptions& options, const FilterSettings& settings,
                                      LearningJournal& journal,
                                      const LearnEnvironment& environment) {
  const char* path = options.dictionary.c_str();
  const std::optional<FileIdentity> file = IdentityOfFile(path);
  // A dictionary that is not there yet is made by the first save.
  if (!file) return std::nullopt;
  std::optional<KnownDictionary> known = journal.Known(*file);
  if (!known) {
    auto dictionary = std::make_unique<TokenDictionary>();
    JournalError error;
    if (!LoadForLearning(options.dictionary, environment.registry, environment.files, *dictionary,
                         error)) {
      return CannotLearn(environment.errors, error);
    }
    known = KnownDictionary{dictionary->reading, !IsUntrained(*dictionary)};
    if (!journal.KeepKnown(*file, *known, error)) return CannotLearn(environment.errors, error);
  }
  const MessageReading run = RunReading(settings);
  if (known->holdsMessages && known->reading != run) {
    environment.errors.Print("brenwick-learn: %s; nothing is learned\n",
                             ReadingMismatch(path, known->reading, run).c_str());
    return LearnCannotLearn;
  }
  return std::nullopt;
}

// Applies everything waiting, the caller's requests included, before
// returning: the lock is waited for. A failure after the call recorded its
// requests says that they wait in the journal, for the next applier.
int ApplyNow(const LearnOptions& options, LearningJournal& journal,
             const LearnEnvironment& environment, bool recorded) {
  JournalError error;
  std::optional<ApplierLock> lock =
      ApplierLock::Take(options.dictionary, ApplierLock::Wait::No, error);
  if (!lock && error.reason.empty()) {
    // An applier holds it, maybe waiting for more: it is asked to let go.
    if (!journal.AskApplierToLetGo(error)) return CannotLearn(environment.errors, error);
    lock = ApplierLock::Take(options.dictionary, ApplierLock::Wait::Yes, error);
  }
  ChangeApplier applier(options.dictionary, journal, environment.registry, environment.files,
                        environment.errors);
  if (lock && applier.ApplyWaiting(error)) return LearnDone;
  if (recorded) error.reason += "; the requests recorded wait in the journal";
  return CannotLearn(environment.errors, error);
}

}  // namespace

int RunLearn(int argc, const char* const* argv, const LearnEnvironment& environment) {
  std::string problem;
  const std::optional<LearnOptions> parsed = ParseLearnOptions(argc, argv, problem);
  if (!parsed) {
    environment.errors.Print("brenwick-learn: %s\n", problem.c_str());
    environment.errors.PrintText(LearnUsage);
    return LearnUsageError;
  }
  const LearnOptions& options = *parsed;
  if (StorageOfPath(options.dictionary.c_str()) == DictionaryStorage::RemoteService) {
    return CannotLearn(environment.errors, options.dictionary,
                       "a remote dictionary cannot learn here; name its file");
  }
  {
    struct stat status;
    if (stat(options.dictionary.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
      return CannotLearn(environment.errors, options.dictionary, std::strerror(EISDIR));
    }
    // The dictionary is replaced by a new file in its folder: a folder the
    // learner cannot write would leave every request waiting for good.
    const std::string folder = FolderOf(options.dictionary);
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
      return CannotLearn(environment.errors, folder, std::strerror(errno));
    }
  }
  const FilterSettings settings = ReadFilterSettings(environment.registry);

  // Every message is read before anything is recorded: a call that fails
  // records nothing.
  std::vector<LearnedMessage> messages;
  std::vector<std::string> names;
  if (options.request) {
    if (options.files.empty()) {
      std::string bytes;
      if (!ReadAll(environment.input, bytes)) {
        return CannotLearn(environment.errors, "standard input", std::strerror(errno));
      }
      messages.push_back(LearnMessage(bytes, settings));
      names.emplace_back(StandardInputName);
    }
    for (const std::string& name : options.files) {
      std::string bytes;
      SystemError error;
      if (!ReadMessageFile(environment.files, name, bytes, error)) {
        return CannotLearn(environment.errors, name, error.text);
      }
      messages.push_back(LearnMessage(bytes, settings));
      names.push_back(name);
    }
  }

  JournalError error;
  {
    std::optional<LearningJournal> journal = LearningJournal::Open(options.dictionary, error);
    if (!journal) return CannotLearn(environment.errors, error);
    if (options.request) {
      // A forget takes away what the message added, whatever this run reads.
      if (*options.request != LearnRequest::Forget) {
        if (const std::optional<int> refused =
                RefuseOtherReading(options, settings, *journal, environment)) {
          return *refused;
        }
      }
      std::vector<LearnOutcome> outcomes;
      if (!journal->Record(messages, *options.request, outcomes, error)) {
        return CannotLearn(environment.errors, error);
      }
      if (options.verbose) {
        for (size_t i = 0; i < messages.size(); ++i) {
          environment.out.Print("%s: %s: %s\n", names[i].c_str(),
                                IdentityText(messages[i].identity).c_str(),
                                OutcomeText(outcomes[i]));
        }
      }
    }
    if (options.sync) return ApplyNow(options, *journal, environment, !messages.empty());
    // The requests are durable: a journal that cannot tell whether anything
    // waits gets an applier, which says what fails in the system log.
    bool waiting = true;
    if (journal->AnyWaiting(waiting, error) && !waiting) return LearnDone;
  }
  // The journal is closed here: the applier opens its own after the fork.
  StartBackgroundApplier(options.dictionary, environment.registry);
  return LearnDone;
}

}  // namespace brenwick
