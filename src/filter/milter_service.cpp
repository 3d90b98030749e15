#include "filter/milter_service.h"

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "dictionary/token_dictionary.h"
#include "filter/filter_dictionary.h"
#include "filter/milter_message.h"
#include "operations/dictionary_reading.h"
#include "platform/output_sink.h"
#include "settings/registry_access.h"
#include "text/line_reader.h"

namespace brenwick {

std::string MessageLogLine(std::string_view queueId, std::string_view percentageText,
                           Verdict verdict, int64_t milliseconds) {
  return FormatText("%.*s: score=%.*s verdict=%s time=%" PRId64 "ms",
                    static_cast<int>(queueId.size()), queueId.data(),
                    static_cast<int>(percentageText.size()), percentageText.data(),
                    VerdictName(verdict), milliseconds);
}

std::string DescribeModel(const std::string& path, const ScoringModel& model) {
  return FormatText("%s: %d tokens, calculation mode %d, threshold %g%%", path.c_str(),
                    model.dictionary->slotsUsed, model.settings.calculationMode,
                    model.settings.spamThreshold);
}

MilterService::MilterService(std::string dictionaryPath, std::optional<double> rejectAt,
                             Registry& registry, FileSystem& files, OutputSink& log, Clock& clock)
    : dictionaryPath_(std::move(dictionaryPath)),
      rejectAt_(rejectAt),
      registry_(registry),
      files_(files),
      log_(log),
      clock_(clock),
      reloadRequest_{ReloadRequestValue, std::nullopt, {}},
      saveRequest_{SaveRequestValue, std::nullopt, {}} {}

// processClock_ is made before clock_ is bound to it (the order of the
// members), and only read after.
MilterService::MilterService(std::string dictionaryPath, std::optional<double> rejectAt,
                             Registry& registry, FileSystem& files, OutputSink& log)
    : MilterService(std::move(dictionaryPath), rejectAt, registry, files, log, processClock_) {}

namespace {

// How long a load waits for the messages scoring with the model it replaced.
constexpr int ReleaseWaitMilliseconds = 1000;

// UnscoredReason of a path where no file can be seen.
std::string UnseenReason(const std::string& path, const SystemError& error) {
  return FormatText("the dictionary %s %s (%s)", path.c_str(),
                    error.code == ENOENT ? "is missing" : "cannot be seen", error.text.c_str());
}

}  // namespace

std::string MilterService::Start() {
  NoteServed(reloadRequest_);
  NoteServed(saveRequest_);
  const std::string failure = Load();
  if (failure.empty()) return {};
  // Asked after the load, so that a file removed while it was read is
  // waited for too.
  SystemError error;
  if (IdentityOfFile(dictionaryPath_.c_str(), error) || error.code != ENOENT) return failure;
  unscoredReason_ = UnseenReason(dictionaryPath_, error);
  lastNotice_ = clock_.Milliseconds();
  return {};
}

std::shared_ptr<const ScoringModel> MilterService::ModelForMessage() {
  std::shared_ptr<const ScoringModel> model = Current();
  if (model == nullptr) unscoredMessages_.fetch_add(1, std::memory_order_relaxed);
  return model;
}

std::string MilterService::Load() {
  const std::optional<FileIdentity> before = IdentityOfFile(dictionaryPath_.c_str());
  const std::string failure = LoadModel();
  // The load read the file seen before it only when the same file is still
  // there after it; else what it read is not known, and the next look loads
  // again.
  const std::optional<FileIdentity> read =
      before == IdentityOfFile(dictionaryPath_.c_str()) ? before : std::nullopt;
  (failure.empty() ? loadedFile_ : refusedFile_) = read;
  return failure;
}

std::string MilterService::LoadModel() {
  // Settings first: the XML loader reads its parser version from the same
  // registry, and the two are read at one moment.
  FilterSettings settings = ReadFilterSettings(registry_);
  FilterDictionaryLoad load = LoadFilterDictionary(dictionaryPath_.c_str(), registry_, files_);
  if (load.dictionary == nullptr) return load.failure;
  const MessageReading reading = RunReading(settings);
  if (ReadingDiffers(*load.dictionary, reading)) {
    log_.Print("%s: its scores miss most of its evidence\n",
               ReadingMismatch(dictionaryPath_.c_str(), load.dictionary->reading, reading).c_str());
  }
  auto model = std::make_shared<ScoringModel>();
  model->dictionary = std::move(load.dictionary);
  model->settings = settings;
  // Messages scoring with the old model keep it until they are done.
  std::shared_ptr<const ScoringModel> replaced = std::move(model);
  {
    const std::lock_guard<std::mutex> lock(modelMutex_);
    model_.swap(replaced);
  }
  // Freeing a dictionary takes milliseconds: it goes here, on the caller's
  // thread, once the messages still scoring with it are done, not at the
  // end of the last of them. No one can take the old model any more, so its
  // count only falls; past the wait the last message frees it after all.
  for (int waited = 0;
       replaced != nullptr && replaced.use_count() > 1 && waited < ReleaseWaitMilliseconds;
       ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return {};
}

bool MilterService::TakeRequest(RequestFlag& flag) {
  // The version first, then the value: a write between the two reads is
  // served again at the next look (its version is new then), never missed.
  RegistryVersion version;
  const RegistryStatus status = registry_.ReadVersion(FilterKeyPath, flag.name, version);
  if (!status.Ok() && status.code != RegistryCode::NotFound) {
    if (status.text != flag.lastFailure) {
      log_.Print("%s cannot be read (%s); requests are not seen until it can be\n", flag.name,
                 status.text.c_str());
      flag.lastFailure = status.text;
    }
    return false;
  }
  flag.lastFailure.clear();
  if (!status.Ok() || flag.served == version) return false;
  const std::optional<int32_t> value = ReadRegistryDword(registry_, FilterKeyPath, flag.name);
  if (!value) return false;  // gone again, or unreadable: looked at again next time
  flag.served = version;
  return *value != 0;
}

void MilterService::NoteServed(RequestFlag& flag) {
  RegistryVersion version;
  if (registry_.ReadVersion(FilterKeyPath, flag.name, version).Ok()) flag.served = version;
}

void MilterService::Reload() {
  const bool waiting = Current() == nullptr;
  const auto start = std::chrono::steady_clock::now();
  const std::string failure = Load();
  if (!failure.empty()) {
    if (!waiting) {
      log_.Print("reload failed: %s: %s; the dictionary loaded before stays in use\n",
                 dictionaryPath_.c_str(), failure.c_str());
      return;
    }
    // The notices repeat the reason every minute: a line of its own only
    // when it is new.
    std::string reason = FormatText("the dictionary %s cannot be loaded (%s)",
                                    dictionaryPath_.c_str(), failure.c_str());
    if (reason != unscoredReason_) {
      log_.Print("cannot load the dictionary %s: %s; mail still passes unscored\n",
                 dictionaryPath_.c_str(), failure.c_str());
      unscoredReason_ = std::move(reason);
    }
    return;
  }
  unscoredReason_.clear();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  log_.Print(
      waiting ? "loaded %s in %lld ms; mail is scored from now on\n" : "reloaded %s in %lld ms\n",
      DescribeModel(dictionaryPath_, *Current()).c_str(), static_cast<long long>(took.count()));
}

void MilterService::ServeRequests(bool signalled) {
  const bool reload = TakeRequest(reloadRequest_);
  if (reload || signalled) Reload();
  if (TakeRequest(saveRequest_)) {
    log_.Print("%s: the milter trains no dictionary, so it has nothing to save\n",
               SaveRequestValue);
  }
}

void MilterService::ReloadIfReplaced() {
  const bool waiting = Current() == nullptr;
  const int64_t now = waiting ? clock_.Milliseconds() : 0;
  const bool noticeDue = waiting && now - lastNotice_ >= UnscoredNoticeMilliseconds;
  SystemError error;
  const std::optional<FileIdentity> file = IdentityOfFile(dictionaryPath_.c_str(), error);
  if (!file) {
    if (waiting) {
      // Said by the notices, with the count of the mail it lets through.
      unscoredReason_ = UnseenReason(dictionaryPath_, error);
    } else if (error.text != unseenFile_) {
      log_.Print(
          "cannot see the dictionary file %s: %s; the dictionary loaded before stays in use\n",
          dictionaryPath_.c_str(), error.text.c_str());
      unseenFile_ = error.text;
    }
  } else {
    unseenFile_.clear();
    if (file != loadedFile_ && (file != refusedFile_ || noticeDue)) Reload();
  }
  if (noticeDue) NoticeUnscored(now);
}

void MilterService::NoticeUnscored(int64_t now) {
  if (Current() != nullptr) return;
  lastNotice_ = now;
  const long long passed = unscoredMessages_.exchange(0, std::memory_order_relaxed);
  log_.Print("mail passes unscored: %s; %lld message%s in the last minute\n",
             unscoredReason_.c_str(), passed, passed == 1 ? "" : "s");
}

std::optional<MessageScore> ScoreHeldMessage(const ScoringModel& model, const MessageBytes& bytes,
                                             ParsedMessage& scratch, std::string& failure) {
  if (bytes.Incomplete()) {
    failure = bytes.Failure();
    return std::nullopt;
  }
  if (!bytes.Spilled()) {
    return ScoreMessageText(*model.dictionary, bytes.View(), model.settings, scratch);
  }
  const std::unique_ptr<OpenedFile> file = bytes.ReadBack();
  LineReader reader(*file, static_cast<int64_t>(bytes.Size()));
  const MessageScore score = ScoreMessageLines(*model.dictionary, reader, model.settings, scratch);
  if (reader.Failed()) {
    failure = "cannot read its temporary file back (" + reader.Error().text + ")";
    return std::nullopt;
  }
  return score;
}

}  // namespace brenwick
