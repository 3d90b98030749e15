// What the milter serves from: the dictionary and the settings it scores
// with, the requests it takes from the registry, and its log.
//
// One MilterService per process. libmilter's callbacks are plain functions
// and reach it through the one pointer milter_callbacks.cpp keeps; nothing
// else of the milter is process-wide.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "filter/verdict_headers.h"
#include "operations/message_score.h"
#include "platform/clock.h"
#include "platform/file_identity.h"
#include "registry/registry.h"
#include "settings/filter_settings.h"

namespace brenwick {

class FileSystem;
class MessageBytes;
class OutputSink;
struct ParsedMessage;
struct TokenDictionary;

// A dictionary and the settings read beside it; never changed once made, so
// any number of threads may score with it at once.
struct ScoringModel {
  std::unique_ptr<const TokenDictionary> dictionary;
  FilterSettings settings;
};

// The log line of one message (without its end): queue id, SP, verdict and
// the milliseconds the end of the message took.
std::string MessageLogLine(std::string_view queueId, std::string_view percentageText,
                           Verdict verdict, int64_t milliseconds);

// How often the running milter looks whether its dictionary file was
// replaced.
inline constexpr int DictionaryPollSeconds = 2;

// How often a milter without a dictionary says that mail passes unscored
// (its log line counts the messages "in the last minute").
inline constexpr int64_t UnscoredNoticeMilliseconds = 60 * 1000;

// Serves from no model at all while its dictionary file is missing at
// start-up ("waiting"): mail then passes unscored, the log says so once every
// UnscoredNoticeMilliseconds, and the first file that loads ends the wait for
// good (a file that vanishes later leaves the model in use, as any failed
// reload does).
class MilterService {
 public:
  // registry gives the settings and the requests, files the dictionary;
  // log takes one line per event, each in one PrintText call, from any
  // thread (it must be safe for that); clock times the notices of a service
  // that waits. All four must outlive the service.
  MilterService(std::string dictionaryPath, std::optional<double> rejectAt, Registry& registry,
                FileSystem& files, OutputSink& log, Clock& clock);
  // The same on the process clock.
  MilterService(std::string dictionaryPath, std::optional<double> rejectAt, Registry& registry,
                FileSystem& files, OutputSink& log);

  // The first load, at start-up: Load, except that a path where nothing
  // stands (ENOENT: no file, a dangling link, a folder of the path missing)
  // is no failure but a wait for the file (see UnscoredReason). A file that
  // is there and cannot be loaded is a failure, its reason returned, for the
  // administrator to see at once. The requests in the registry before it
  // (noted before the load, so that one made during it is served after) are
  // served by this load and not again.
  std::string Start();

  // Loads the dictionary and the settings. Returns an empty text when
  // loaded, else the reason, in one line; the model in use is left as it was.
  // Either way it notes the identity of the file it read (looked at before
  // the load and again after it; none when the two differ, the file having
  // been replaced during the load), for ReloadIfReplaced.
  std::string Load();

  // The model in use, shared: a message scored with it keeps it alive
  // though a reload puts another in its place.
  std::shared_ptr<const ScoringModel> Current() const {
    const std::lock_guard<std::mutex> lock(modelMutex_);
    return model_;
  }

  // The model a message at its end is scored with, as Current(); none while
  // the service waits, and the message then passes unscored, counted for
  // the next notice. From any thread.
  std::shared_ptr<const ScoringModel> ModelForMessage();

  // Why mail passes unscored, for the log ("the dictionary PATH is missing
  // (REASON)", "... cannot be seen (REASON)", "... cannot be loaded
  // (REASON)"); empty once a model is in use.
  const std::string& UnscoredReason() const { return unscoredReason_; }

  // Takes the requests left in the registry, writing nothing there: a flag
  // that is set (not 0) and was written since the service last looked (its
  // RegistryVersion is new) is one new request, served once. brenwick -r and
  // -w write 1 at every request and nothing sets the flags back, so every
  // milter on one store serves every request, and the milter's user need
  // only read the store. A reload (also when signalled, SIGUSR1) loads a new
  // model beside the one in use and puts it in its place, or keeps the old
  // one and logs why; a save is answered in the log, as the milter trains
  // nothing. A flag that cannot be read (but for a missing one) is logged,
  // once while the reason stays the same. Called from one thread at a time.
  void ServeRequests(bool signalled);

  // Reloads, as a request does, when the file at the dictionary's path is
  // neither the one the model in use was loaded from nor one whose load
  // failed already: brenwick and brenwick-learn rename a new file over the
  // path, an administrator may rewrite it or point a link elsewhere. A
  // failed load is thus logged once per file, not at every look; a path
  // where no file can be seen reloads nothing and is logged once, until a
  // file is seen there again. Called from the thread that calls
  // ServeRequests, every DictionaryPollSeconds.
  //
  // While the service waits, the look is what ends the wait: the file's
  // appearance is a file that is not the one loaded. A path where no file
  // can be seen and a failed load only change UnscoredReason (a failed load
  // is logged when its reason is new), and once every
  // UnscoredNoticeMilliseconds the look logs that mail passes unscored, why,
  // and how many messages passed since the last such line. A file refused
  // before is then loaded again: a chmod or chown that mends it changes no
  // identity.
  void ReloadIfReplaced();

  const std::string& DictionaryPath() const { return dictionaryPath_; }
  std::optional<double> RejectAt() const { return rejectAt_; }
  OutputSink& Log() const { return log_; }

 private:
  // What the service knows of one request flag.
  struct RequestFlag {
    const char* name;
    // The version of the flag's write last served or seen at 0; none before
    // the first look, and while the flag is missing from the start.
    std::optional<RegistryVersion> served;
    // The last reason the flag could not be read; empty once it could.
    std::string lastFailure;
  };
  // Whether flag holds a new request, which is then noted as served.
  bool TakeRequest(RequestFlag& flag);
  // Notes flag's write as served, whatever it asks.
  void NoteServed(RequestFlag& flag);
  // Load without noting the file's identity.
  std::string LoadModel();
  // Load, logging its outcome.
  void Reload();
  // Logs the notice of a waiting service, due at now (nothing once a model
  // is in use).
  void NoticeUnscored(int64_t now);

  const std::string dictionaryPath_;
  const std::optional<double> rejectAt_;
  Registry& registry_;
  FileSystem& files_;
  OutputSink& log_;
  // The clock of the constructor without one, which clock_ then names.
  SystemClock processClock_;
  Clock& clock_;
  // Guarded by modelMutex_, held only to copy or replace the pointer (a
  // mutex rather than std::atomic<std::shared_ptr>, whose lock bit
  // ThreadSanitizer cannot see through).
  mutable std::mutex modelMutex_;
  std::shared_ptr<const ScoringModel> model_;
  RequestFlag reloadRequest_;
  RequestFlag saveRequest_;
  // Noted by Load (Load, ServeRequests and ReloadIfReplaced never run at
  // once): the file the model in use was read from, and the last file whose
  // load failed. None when it could not be told, so that the next look loads
  // again.
  std::optional<FileIdentity> loadedFile_;
  std::optional<FileIdentity> refusedFile_;
  // What the last look logged of a path where no file could be seen; empty
  // once a file is seen there.
  std::string unseenFile_;
  // While the service waits (written by Start, Load's callers and the looks,
  // one thread at a time): why, when it last said so, and how many messages
  // passed unscored since (counted from any thread).
  std::string unscoredReason_;
  int64_t lastNotice_ = 0;
  std::atomic<int64_t> unscoredMessages_{0};
};

// A model's description for the log: "PATH: N tokens, calculation mode M,
// threshold T%".
std::string DescribeModel(const std::string& path, const ScoringModel& model);

// Scores a message the milter holds as brenwick -s scores a file of the same
// bytes: from memory, or from its temporary file when it was too large to
// hold. scratch is the caller's working record. Nothing when the message is
// not whole (MessageBytes::Incomplete) or its file could not be read back;
// failure then says why.
std::optional<MessageScore> ScoreHeldMessage(const ScoringModel& model, const MessageBytes& bytes,
                                             ParsedMessage& scratch, std::string& failure);

}  // namespace brenwick
