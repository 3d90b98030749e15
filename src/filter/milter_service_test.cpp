#include "filter/milter_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "dictionary/token_dictionary.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "settings/registry_access.h"
#include "test_support/faulty_file_system.h"
#include "test_support/figure_mask.h"
#include "test_support/manual_clock.h"
#include "test_support/memory_registry.h"
#include "test_support/scratch_folder.h"

namespace brenwick {
namespace {

using testing_support::FaultError;
using testing_support::FaultyFileSystem;
using testing_support::FileFault;
using testing_support::ManualClock;
using testing_support::MemoryRegistry;
using testing_support::ScratchFolder;
using testing_support::WriteBytes;

// A text dictionary of tokens, each seen once in spam and once in ham.
std::string TextDictionary(int tokens) {
  std::string text = "Token\t1\t1\r\n";
  for (int i = 0; i < tokens; ++i) text += "token" + std::to_string(i) + "\t1\t1\r\n";
  return text;
}

void SetFlag(MemoryRegistry& registry, const char* flag, int32_t value) {
  ASSERT_EQ(WriteRegistryDword(registry, FilterKeyPath, flag, value), 1);
}

std::optional<int32_t> Flag(const MemoryRegistry& registry, const char* flag) {
  return ReadRegistryDword(registry, FilterKeyPath, flag);
}

// A REG_DWORD 1, as brenwick -r and -w write it.
const std::string OneDword("\x01\0\0\0", 4);

class MilterServiceTest : public ::testing::Test {
 protected:
  MilterServiceTest() {
    WriteBytes(path_, TextDictionary(3));
    registry_.Store(FilterKeyPath, SpamThresholdValue, RegistryType::String, std::string("75", 3));
  }

  ScratchFolder folder_;
  const std::string path_ = folder_.Path("dictionary.txt");
  MemoryRegistry registry_;
  SystemFileSystem files_;
  StringSink log_;
  MilterService service_{path_, std::nullopt, registry_, files_, log_};
};

TEST_F(MilterServiceTest, LoadsTheDictionaryAndTheSettings) {
  ASSERT_EQ(service_.Load(), "");
  const auto model = service_.Current();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->dictionary->slotsUsed, 3);
  EXPECT_EQ(model->settings.spamThreshold, 75.0);
  EXPECT_EQ(DescribeModel(path_, *model), path_ + ": 3 tokens, calculation mode 2, threshold 75%");
  EXPECT_EQ(log_.Text(), "");
}

TEST_F(MilterServiceTest, RefusesWhatCannotServe) {
  const struct {
    const char* content;  // null: no file
    const char* failure;
  } cases[] = {
      {nullptr, "No such file or directory"},
      {"", "it holds no token"},
      {"Token\t1\t1\r\n", "it holds no token"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(path_);
    if (c.content != nullptr) WriteBytes(path_, c.content);
    MilterService service(path_, std::nullopt, registry_, files_, log_);
    EXPECT_EQ(service.Load(), c.failure);
    EXPECT_EQ(service.Current(), nullptr);
  }
}

// A reload's line with the milliseconds it took as N.
std::string WithoutTime(const std::string& log) {
  return testing_support::MaskFigures(log, " in ", " ms");
}

std::string ReloadedLine(const std::string& path, int tokens) {
  return "reloaded " + path + ": " + std::to_string(tokens) +
         " tokens, calculation mode 2, threshold 75% in N ms\n";
}

TEST_F(MilterServiceTest, ReloadRequestSwapsTheModelAndWritesNothing) {
  ASSERT_EQ(service_.Load(), "");
  const auto before = service_.Current();
  WriteBytes(path_, TextDictionary(5));
  registry_.Store(FilterKeyPath, SpamThresholdValue, RegistryType::String, std::string("60", 3));

  service_.ServeRequests(false);  // no request: nothing changes
  EXPECT_EQ(service_.Current(), before);

  // The registry is read-only to the milter: it needs to write nothing.
  registry_.FailWrites({RegistryCode::AccessDenied, "read-only store"});
  registry_.Store(FilterKeyPath, ReloadRequestValue, RegistryType::Dword, OneDword);
  service_.ServeRequests(false);
  EXPECT_EQ(Flag(registry_, ReloadRequestValue), 1);
  EXPECT_EQ(service_.Current()->dictionary->slotsUsed, 5);
  EXPECT_EQ(service_.Current()->settings.spamThreshold, 60.0);
  // A message that started with the old model finishes with it.
  EXPECT_EQ(before->dictionary->slotsUsed, 3);
  EXPECT_EQ(WithoutTime(log_.Take()),
            "reloaded " + path_ + ": 5 tokens, calculation mode 2, threshold 60% in N ms\n");

  // SIGUSR1 reloads without a new request.
  WriteBytes(path_, TextDictionary(2));
  service_.ServeRequests(true);
  EXPECT_EQ(service_.Current()->dictionary->slotsUsed, 2);
  EXPECT_EQ(WithoutTime(log_.Take()),
            "reloaded " + path_ + ": 2 tokens, calculation mode 2, threshold 60% in N ms\n");
}

// The registry as brenwick -r, -w and an administrator change it between two
// looks of the milter, and what the milter does at the look.
TEST_F(MilterServiceTest, ServesEachWriteOfAFlagOnce) {
  const std::string reloaded = ReloadedLine(path_, 3);
  const std::string saved =
      "Bayesian-Save: the milter trains no dictionary, so it has nothing to save\n";
  const struct {
    const char* change;
    const char* flag;  // written with value; null: nothing written
    int32_t value;
    std::string logged;
  } steps[] = {
      {"nothing asked yet", nullptr, 0, ""},
      {"brenwick -r", ReloadRequestValue, 1, reloaded},
      {"nothing since", nullptr, 0, ""},
      {"brenwick -r again, the flag 1 already", ReloadRequestValue, 1, reloaded},
      {"brenwick -w", SaveRequestValue, 1, saved},
      {"nothing since", nullptr, 0, ""},
      {"a setting written", TrainingModeValue, 0, ""},
      {"the flag set to 0 by hand", ReloadRequestValue, 0, ""},
      {"brenwick -r after it", ReloadRequestValue, 1, reloaded},
      {"brenwick -w again", SaveRequestValue, 1, saved},
  };
  ASSERT_EQ(service_.Load(), "");
  for (const auto& step : steps) {
    // Weak: a reload waits for the messages that hold the model it replaces.
    const std::weak_ptr<const ScoringModel> before = service_.Current();
    if (step.flag != nullptr) SetFlag(registry_, step.flag, step.value);
    service_.ServeRequests(false);
    EXPECT_EQ(WithoutTime(log_.Take()), step.logged) << step.change;
    EXPECT_EQ(before.lock() != service_.Current(), step.logged == reloaded) << step.change;
  }
  // Both asked between two looks: both served.
  SetFlag(registry_, ReloadRequestValue, 1);
  SetFlag(registry_, SaveRequestValue, 1);
  service_.ServeRequests(false);
  EXPECT_EQ(WithoutTime(log_.Take()), reloaded + saved);
}

// Requests left before the milter started are served by its first load; one
// made after is served once by every milter on the registry.
TEST_F(MilterServiceTest, EveryMilterServesEachRequestMadeSinceItStarted) {
  SetFlag(registry_, ReloadRequestValue, 1);
  SetFlag(registry_, SaveRequestValue, 1);
  MilterService first(path_, std::nullopt, registry_, files_, log_);
  MilterService second(path_, std::nullopt, registry_, files_, log_);
  for (MilterService* milter : {&first, &second}) {
    ASSERT_EQ(milter->Start(), "");
    milter->ServeRequests(false);
  }
  EXPECT_EQ(log_.Take(), "");

  SetFlag(registry_, ReloadRequestValue, 1);
  for (int look = 0; look < 2; ++look) {
    for (MilterService* milter : {&first, &second}) milter->ServeRequests(false);
  }
  EXPECT_EQ(WithoutTime(log_.Take()), ReloadedLine(path_, 3) + ReloadedLine(path_, 3));

  // A flag missing at the start: its first write is a request.
  MemoryRegistry unflagged;
  unflagged.Store(FilterKeyPath, SpamThresholdValue, RegistryType::String, std::string("75", 3));
  MilterService fresh(path_, std::nullopt, unflagged, files_, log_);
  ASSERT_EQ(fresh.Start(), "");
  SetFlag(unflagged, ReloadRequestValue, 1);
  fresh.ServeRequests(false);
  EXPECT_EQ(WithoutTime(log_.Take()), ReloadedLine(path_, 3));
}

TEST_F(MilterServiceTest, FailedReloadKeepsTheModelInUse) {
  ASSERT_EQ(service_.Load(), "");
  const auto before = service_.Current();
  WriteBytes(path_, "");
  SetFlag(registry_, ReloadRequestValue, 1);
  service_.ServeRequests(false);
  service_.ServeRequests(false);  // served once, failed or not
  EXPECT_EQ(service_.Current(), before);
  EXPECT_EQ(log_.Text(), "reload failed: " + path_ +
                             ": it holds no token; the dictionary loaded before stays in use\n");
}

// A registry whose reads fail on demand.
class UnreadableRegistry final : public Registry {
 public:
  explicit UnreadableRegistry(Registry& real) : real_(real) {}
  RegistryStatus failure;

  RegistryStatus Read(std::string_view path, std::string_view name, std::span<std::byte> buffer,
                      RegistryValueInfo& info) const override {
    return failure.Ok() ? real_.Read(path, name, buffer, info) : failure;
  }
  RegistryStatus ReadVersion(std::string_view path, std::string_view name,
                             RegistryVersion& version) const override {
    return failure.Ok() ? real_.ReadVersion(path, name, version) : failure;
  }
  RegistryStatus Write(std::string_view path, std::string_view name, RegistryType type,
                       std::span<const std::byte> data) override {
    return real_.Write(path, name, type, data);
  }

 private:
  Registry& real_;
};

// A store the milter cannot read hides every request: said once per flag
// while the reason stays the same, and the request waiting is served once
// the store can be read.
TEST_F(MilterServiceTest, FlagThatCannotBeReadIsSaidOnce) {
  UnreadableRegistry registry(registry_);
  MilterService service(path_, std::nullopt, registry, files_, log_);
  ASSERT_EQ(service.Start(), "");
  SetFlag(registry_, ReloadRequestValue, 1);
  registry.failure = {RegistryCode::AccessDenied, "store unreadable"};
  service.ServeRequests(false);
  service.ServeRequests(false);
  EXPECT_EQ(log_.Take(),
            "Bayesian-Reload cannot be read (store unreadable); requests are not seen until it "
            "can be\n"
            "Bayesian-Save cannot be read (store unreadable); requests are not seen until it can "
            "be\n");
  registry.failure = {};
  service.ServeRequests(false);
  service.ServeRequests(false);
  EXPECT_EQ(WithoutTime(log_.Take()), ReloadedLine(path_, 3));
  // Said again when it comes back.
  registry.failure = {RegistryCode::Failed, "store locked"};
  service.ServeRequests(false);
  EXPECT_NE(log_.Take().find("Bayesian-Reload cannot be read (store locked)"), std::string::npos);
}

// Puts a new file of bytes in the place of path, as brenwick and
// brenwick-learn do: written beside it, then renamed over it.
void ReplaceFile(const std::string& path, const std::string& bytes) {
  WriteBytes(path + ".new", bytes);
  std::filesystem::rename(path + ".new", path);
}

TEST_F(MilterServiceTest, ReloadsAFileThatIsNotTheOneLoaded) {
  const struct {
    const char* change;
    void (*make)(const std::string& path);
    int tokens;  // after the look; 3, the file loaded first, when no reload
  } cases[] = {
      {"unchanged", [](const std::string&) {}, 3},
      {"renamed over", [](const std::string& path) { ReplaceFile(path, TextDictionary(5)); }, 5},
      // Same inode, another size.
      {"rewritten in place", [](const std::string& path) { WriteBytes(path, TextDictionary(6)); },
       6},
      // A file of its own renamed away and back is still the one loaded.
      {"renamed away and back",
       [](const std::string& path) {
         std::filesystem::rename(path, path + ".away");
         std::filesystem::rename(path + ".away", path);
       },
       3},
  };
  for (const auto& c : cases) {
    WriteBytes(path_, TextDictionary(3));
    MilterService service(path_, std::nullopt, registry_, files_, log_);
    ASSERT_EQ(service.Load(), "") << c.change;
    c.make(path_);
    service.ReloadIfReplaced();
    EXPECT_EQ(service.Current()->dictionary->slotsUsed, c.tokens) << c.change;
    EXPECT_EQ(WithoutTime(log_.Take()), c.tokens == 3 ? "" : ReloadedLine(path_, c.tokens))
        << c.change;
    // The file now loaded is not loaded again.
    const auto after = service.Current();
    service.ReloadIfReplaced();
    EXPECT_EQ(service.Current(), after) << c.change;
    EXPECT_EQ(log_.Take(), "") << c.change;
  }
}

// The path may be a link to the file: the file it leads to is watched, and
// so is where it leads.
TEST_F(MilterServiceTest, FollowsALinkToItsFile) {
  const std::string link = folder_.Path("link.txt");
  std::filesystem::create_symlink(path_, link);
  MilterService service(link, std::nullopt, registry_, files_, log_);
  ASSERT_EQ(service.Load(), "");

  ReplaceFile(path_, TextDictionary(5));  // the link's file replaced
  service.ReloadIfReplaced();
  EXPECT_EQ(service.Current()->dictionary->slotsUsed, 5);
  EXPECT_EQ(WithoutTime(log_.Take()), ReloadedLine(link, 5));

  const std::string other = folder_.Path("other.txt");
  WriteBytes(other, TextDictionary(7));
  std::filesystem::create_symlink(other, link + ".new");
  std::filesystem::rename(link + ".new", link);  // the link led elsewhere
  service.ReloadIfReplaced();
  service.ReloadIfReplaced();
  EXPECT_EQ(service.Current()->dictionary->slotsUsed, 7);
  EXPECT_EQ(WithoutTime(log_.Take()), ReloadedLine(link, 7));
}

TEST_F(MilterServiceTest, VanishedFileIsSaidOnceAndReloadsNothing) {
  ASSERT_EQ(service_.Load(), "");
  auto before = service_.Current();
  const std::string gone = "cannot see the dictionary file " + path_ +
                           ": No such file or directory; the dictionary loaded before stays in "
                           "use\n";
  std::filesystem::remove(path_);
  service_.ReloadIfReplaced();
  service_.ReloadIfReplaced();
  EXPECT_EQ(service_.Current(), before);
  EXPECT_EQ(log_.Take(), gone);
  before.reset();  // (a reload waits for the messages holding the old model)

  // Back as a new file: loaded; gone again: said again.
  WriteBytes(path_, TextDictionary(4));
  service_.ReloadIfReplaced();
  EXPECT_EQ(service_.Current()->dictionary->slotsUsed, 4);
  EXPECT_EQ(WithoutTime(log_.Take()), ReloadedLine(path_, 4));
  std::filesystem::remove(path_);
  service_.ReloadIfReplaced();
  EXPECT_EQ(log_.Take(), gone);
}

TEST_F(MilterServiceTest, FailedLoadIsSaidOncePerFile) {
  ASSERT_EQ(service_.Load(), "");
  auto before = service_.Current();
  const std::string failed = "reload failed: " + path_ +
                             ": it holds no token; the dictionary loaded before stays in use\n";
  ReplaceFile(path_, "");
  service_.ReloadIfReplaced();
  service_.ReloadIfReplaced();
  EXPECT_EQ(log_.Take(), failed);

  // Another file that cannot serve is another failure.
  ReplaceFile(path_, "Token\t1\t1\r\n");
  service_.ReloadIfReplaced();
  service_.ReloadIfReplaced();
  EXPECT_EQ(log_.Take(), failed);
  // A request is served whatever the look found, and answered.
  SetFlag(registry_, ReloadRequestValue, 1);
  service_.ServeRequests(false);
  service_.ReloadIfReplaced();
  EXPECT_EQ(log_.Take(), failed);
  EXPECT_EQ(service_.Current(), before);
  before.reset();

  ReplaceFile(path_, TextDictionary(4));
  service_.ReloadIfReplaced();
  EXPECT_EQ(service_.Current()->dictionary->slotsUsed, 4);
  EXPECT_EQ(WithoutTime(log_.Take()), ReloadedLine(path_, 4));
}

// The system's files, with the dictionary replaced by a larger one after
// every file opened for reading while armed: a load then reads a file that
// is gone by the time it ends.
class ReplacingFileSystem final : public ForwardingFileSystem {
 public:
  explicit ReplacingFileSystem(std::string dictionary)
      : ForwardingFileSystem(real_), dictionary_(std::move(dictionary)) {}

  int tokens = 10;  // of the next replacement
  bool armed = false;

  std::unique_ptr<OpenedFile> OpenForReading(const char* path, int64_t* size,
                                             SystemError& error) override {
    std::unique_ptr<OpenedFile> file = ForwardingFileSystem::OpenForReading(path, size, error);
    if (armed) ReplaceFile(dictionary_, TextDictionary(tokens++));
    return file;
  }

 private:
  const std::string dictionary_;
  SystemFileSystem real_;
};

TEST_F(MilterServiceTest, FileReplacedDuringTheLoadIsLoadedAgain) {
  ReplacingFileSystem files(path_);
  MilterService service(path_, std::nullopt, registry_, files, log_);
  files.armed = true;
  ASSERT_EQ(service.Load(), "");
  files.armed = false;
  const int read = service.Current()->dictionary->slotsUsed;
  const int there = files.tokens - 1;
  ASSERT_LT(read, there);  // what the load read is gone

  service.ReloadIfReplaced();
  EXPECT_EQ(service.Current()->dictionary->slotsUsed, there);
  EXPECT_EQ(WithoutTime(log_.Take()), ReloadedLine(path_, there));
  service.ReloadIfReplaced();
  EXPECT_EQ(log_.Take(), "");
}

// A milter started before its dictionary exists, on a clock of the test's.
class WaitingMilterTest : public MilterServiceTest {
 protected:
  WaitingMilterTest() { std::filesystem::remove(path_); }

  // The notice of a waiting service.
  std::string Notice(const std::string& reason, const char* messages) const {
    return "mail passes unscored: the dictionary " + path_ + " " + reason + "; " + messages +
           " in the last minute\n";
  }

  ManualClock clock_;
  MilterService waiting_{path_, std::nullopt, registry_, files_, log_, clock_};
  const std::string missing_ = "is missing (No such file or directory)";
};

TEST_F(WaitingMilterTest, PassesMailUnscoredAndSaysSoOnceAMinute) {
  clock_.Advance(5000);
  ASSERT_EQ(waiting_.Start(), "");
  EXPECT_EQ(waiting_.Current(), nullptr);
  EXPECT_EQ(waiting_.UnscoredReason(), "the dictionary " + path_ + " " + missing_);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(waiting_.ModelForMessage(), nullptr);

  // The start-up line is the program's; the first notice a minute after it.
  clock_.Advance(UnscoredNoticeMilliseconds - 1);
  waiting_.ReloadIfReplaced();
  EXPECT_EQ(log_.Take(), "");
  clock_.Advance(1);
  waiting_.ReloadIfReplaced();
  waiting_.ReloadIfReplaced();
  EXPECT_EQ(log_.Take(), Notice(missing_, "3 messages"));
  EXPECT_EQ(waiting_.ModelForMessage(), nullptr);
  clock_.Advance(UnscoredNoticeMilliseconds + 1500);  // a look comes late
  waiting_.ReloadIfReplaced();
  EXPECT_EQ(log_.Take(), Notice(missing_, "1 message"));
  clock_.Advance(UnscoredNoticeMilliseconds - 1500);  // the next keeps to its own minute
  waiting_.ReloadIfReplaced();
  EXPECT_EQ(log_.Take(), "");
  clock_.Advance(1500);
  waiting_.ReloadIfReplaced();
  EXPECT_EQ(log_.Take(), Notice(missing_, "0 messages"));

  // The file appears: loaded at the next look, whatever the clock, and the
  // wait is over for good.
  WriteBytes(path_, TextDictionary(4));
  waiting_.ReloadIfReplaced();
  EXPECT_EQ(WithoutTime(log_.Take()), "loaded " + path_ +
                                          ": 4 tokens, calculation mode 2, threshold 75% in N "
                                          "ms; mail is scored from now on\n");
  ASSERT_NE(waiting_.ModelForMessage(), nullptr);
  EXPECT_EQ(waiting_.ModelForMessage()->dictionary->slotsUsed, 4);
  EXPECT_EQ(waiting_.UnscoredReason(), "");
  std::filesystem::remove(path_);
  clock_.Advance(2 * UnscoredNoticeMilliseconds);
  waiting_.ReloadIfReplaced();
  waiting_.ReloadIfReplaced();
  EXPECT_EQ(waiting_.Current()->dictionary->slotsUsed, 4);
  EXPECT_EQ(log_.Take(), "cannot see the dictionary file " + path_ +
                             ": No such file or directory; the dictionary loaded before stays "
                             "in use\n");
}

// Only a path where nothing stands is waited for: a file that is there and
// cannot serve is the administrator's to see at once.
TEST_F(WaitingMilterTest, StartWaitsOnlyForAMissingFile) {
  const struct {
    const char* what;
    std::string path;
    void (*make)(const std::string& path);
    const char* failure;  // null: waits
  } cases[] = {
      {"no file", path_, [](const std::string&) {}, nullptr},
      {"no folder", folder_.Path("no-such-folder/dictionary.txt"), [](const std::string&) {},
       nullptr},
      {"dangling link", path_,
       [](const std::string& path) { std::filesystem::create_symlink(path + ".gone", path); },
       nullptr},
      {"no token", path_, [](const std::string& path) { WriteBytes(path, ""); },
       "it holds no token"},
      {"a folder", path_, [](const std::string& path) { std::filesystem::create_directory(path); },
       "Is a directory"},
      {"a file as a folder", path_ + "/dictionary.txt",
       [](const std::string& path) { WriteBytes(path.substr(0, path.rfind('/')), "x"); },
       "Not a directory"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(path_);
    c.make(c.path);
    MilterService service(c.path, std::nullopt, registry_, files_, log_, clock_);
    const std::string failure = service.Start();
    EXPECT_EQ(failure, c.failure != nullptr ? c.failure : "") << c.what;
    EXPECT_EQ(service.Current(), nullptr) << c.what;
    EXPECT_EQ(service.UnscoredReason().empty(), c.failure != nullptr) << c.what;
    EXPECT_EQ(log_.Take(), "") << c.what;
  }
}

TEST_F(WaitingMilterTest, FileThatCannotServeIsSaidWhenItsReasonIsNew) {
  ASSERT_EQ(waiting_.Start(), "");
  const std::string refused =
      "cannot load the dictionary " + path_ + ": it holds no token; mail still passes unscored\n";
  WriteBytes(path_, "Token\t1\t1\r\n");
  waiting_.ReloadIfReplaced();
  waiting_.ReloadIfReplaced();
  EXPECT_EQ(log_.Take(), refused);
  // Another file that fails alike is not said again: the notices say it.
  ReplaceFile(path_, "");
  waiting_.ReloadIfReplaced();
  EXPECT_EQ(log_.Take(), "");
  const std::string cannotLoad = "cannot be loaded (it holds no token)";
  EXPECT_EQ(waiting_.UnscoredReason(), "the dictionary " + path_ + " " + cannotLoad);

  // A request is answered, its reason new.
  std::filesystem::remove(path_);
  SetFlag(registry_, ReloadRequestValue, 1);
  waiting_.ServeRequests(false);
  EXPECT_EQ(log_.Take(), "cannot load the dictionary " + path_ +
                             ": No such file or directory; mail still passes unscored\n");
  waiting_.ReloadIfReplaced();  // and the look finds it missing
  EXPECT_EQ(waiting_.UnscoredReason(), "the dictionary " + path_ + " " + missing_);
}

// A file the milter's user may not read is refused; mended by chmod or
// chown, it is still the same file to its identity, and is loaded at the
// next notice.
TEST_F(WaitingMilterTest, RefusedFileIsTriedAgainAtTheNotice) {
  // Call 1 is the open of Start's load, of no file; call 2 the next open.
  FaultyFileSystem files(files_, FileFault::AccessDenied, 2);
  MilterService service(path_, std::nullopt, registry_, files, log_, clock_);
  ASSERT_EQ(service.Start(), "");
  WriteBytes(path_, TextDictionary(2));
  service.ReloadIfReplaced();
  service.ReloadIfReplaced();
  const std::string denied = FaultError(FileFault::AccessDenied).text;
  EXPECT_EQ(log_.Take(), "cannot load the dictionary " + path_ + ": " + denied +
                             "; mail still passes unscored\n");
  EXPECT_EQ(service.Current(), nullptr);

  clock_.Advance(UnscoredNoticeMilliseconds);
  service.ReloadIfReplaced();
  ASSERT_NE(service.Current(), nullptr);
  EXPECT_EQ(service.Current()->dictionary->slotsUsed, 2);
  EXPECT_EQ(WithoutTime(log_.Take()), "loaded " + path_ +
                                          ": 2 tokens, calculation mode 2, threshold 75% in N "
                                          "ms; mail is scored from now on\n");
}

TEST(MilterVerdict, LogLine) {
  EXPECT_EQ(MessageLogLine("4XyZ12", "99.999992", Verdict::Spam, 3),
            "4XyZ12: score=99.999992 verdict=spam time=3ms");
  EXPECT_EQ(MessageLogLine("NOQUEUE", "0.001231", Verdict::Ham, 0),
            "NOQUEUE: score=0.001231 verdict=ham time=0ms");
  EXPECT_EQ(MessageLogLine("A1", "100.000000", Verdict::Rejected, 12),
            "A1: score=100.000000 verdict=rejected time=12ms");
}

}  // namespace
}  // namespace brenwick
