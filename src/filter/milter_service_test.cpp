#include "filter/milter_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <regex>
#include <string>

#include "dictionary/token_dictionary.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "settings/registry_access.h"
#include "test_support/memory_registry.h"
#include "test_support/scratch_folder.h"

namespace brenwick {
namespace {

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
  return std::regex_replace(log, std::regex(" in [0-9]+ ms\n"), " in N ms\n");
}

TEST_F(MilterServiceTest, ReloadRequestSwapsTheModelAndClearsTheFlag) {
  ASSERT_EQ(service_.Load(), "");
  const auto before = service_.Current();
  WriteBytes(path_, TextDictionary(5));
  registry_.Store(FilterKeyPath, SpamThresholdValue, RegistryType::String, std::string("60", 3));

  service_.ServeRequests(false);  // no request: nothing changes
  EXPECT_EQ(service_.Current(), before);

  SetFlag(registry_, ReloadRequestValue, 1);
  service_.ServeRequests(false);
  EXPECT_EQ(Flag(registry_, ReloadRequestValue), 0);
  EXPECT_EQ(service_.Current()->dictionary->slotsUsed, 5);
  EXPECT_EQ(service_.Current()->settings.spamThreshold, 60.0);
  // A message that started with the old model finishes with it.
  EXPECT_EQ(before->dictionary->slotsUsed, 3);
  EXPECT_EQ(WithoutTime(log_.Take()),
            "reloaded " + path_ + ": 5 tokens, calculation mode 2, threshold 60% in N ms\n");

  // SIGUSR1 reloads without a flag.
  WriteBytes(path_, TextDictionary(2));
  service_.ServeRequests(true);
  EXPECT_EQ(service_.Current()->dictionary->slotsUsed, 2);
  EXPECT_EQ(WithoutTime(log_.Take()),
            "reloaded " + path_ + ": 2 tokens, calculation mode 2, threshold 60% in N ms\n");
}

TEST_F(MilterServiceTest, FailedReloadKeepsTheModelInUse) {
  ASSERT_EQ(service_.Load(), "");
  const auto before = service_.Current();
  WriteBytes(path_, "");
  SetFlag(registry_, ReloadRequestValue, 1);
  service_.ServeRequests(false);
  EXPECT_EQ(service_.Current(), before);
  EXPECT_EQ(Flag(registry_, ReloadRequestValue), 0);
  EXPECT_EQ(log_.Text(), "reload failed: " + path_ +
                             ": it holds no token; the dictionary loaded before stays in use\n");
}

TEST_F(MilterServiceTest, SaveRequestIsAnsweredInTheLog) {
  ASSERT_EQ(service_.Load(), "");
  const auto before = service_.Current();
  SetFlag(registry_, SaveRequestValue, 1);
  service_.ServeRequests(false);
  service_.ServeRequests(false);
  EXPECT_EQ(Flag(registry_, SaveRequestValue), 0);
  EXPECT_EQ(service_.Current(), before);
  EXPECT_EQ(log_.Text(),
            "Bayesian-Save: the milter trains no dictionary, so it has nothing to save\n");
}

// A flag that stays set would be served at every poll: the request waits,
// and the reason is said once while it stays the same.
TEST_F(MilterServiceTest, FlagThatCannotBeClearedIsSaidOnce) {
  ASSERT_EQ(service_.Load(), "");
  const auto before = service_.Current();
  SetFlag(registry_, ReloadRequestValue, 1);
  registry_.FailWrites({RegistryCode::AccessDenied, "read-only store"});
  service_.ServeRequests(false);
  service_.ServeRequests(false);
  EXPECT_EQ(service_.Current(), before);
  EXPECT_EQ(log_.Take(),
            "Bayesian-Reload is set but cannot be set back to 0 (read-only store); the request "
            "waits\n");
  registry_.FailWrites({});
  service_.ServeRequests(false);
  EXPECT_EQ(Flag(registry_, ReloadRequestValue), 0);
  EXPECT_NE(service_.Current(), before);
}

TEST(MilterVerdict, FromThePercentage) {
  const struct {
    double percentage;
    std::optional<double> rejectAt;
    Verdict verdict;
  } cases[] = {
      {89.999999, std::nullopt, Verdict::Ham},
      {90, std::nullopt, Verdict::Spam},
      {100, std::nullopt, Verdict::Spam},
      {98.9, 99.0, Verdict::Spam},
      {99, 99.0, Verdict::Rejected},
      {50, 40.0, Verdict::Rejected},
      {0, 0.0, Verdict::Rejected},
      {0, std::nullopt, Verdict::Ham},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VerdictOf(c.percentage, 90, c.rejectAt), c.verdict) << c.percentage;
  }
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
