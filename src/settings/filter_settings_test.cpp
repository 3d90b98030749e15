/*
 * Checks how the filter's settings come out of the registry: stored values, defaults for absent
 * ones, and the texts of the two decimal settings. Each test fills an in-memory registry through
 * the fixture's helpers, then calls the readers with the same key path. The value names are
 * spelled out here instead of taken from the header, so a name changed there makes the tests that
 * store it fail.
 */
#include "settings/filter_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support/memory_registry.h"

namespace brenwick {
namespace {

using namespace std::string_literals;

class FilterSettingsTest : public ::testing::Test {
 protected:
  void Store(std::string_view name, RegistryType type, std::string_view data) {
    registry_.Store(path_, name, type, data);
  }
  // The bytes go in low byte first, the order ReadRegistryDword expects: 5 is stored as 05 00 00
  // 00.
  void StoreDword(const char* name, uint32_t value) {
    const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                           static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
    Store(name, RegistryType::Dword, std::string_view(bytes, 4));
  }
  // The terminator is part of the stored data: 1023 characters just fill the 1024-byte buffer, and
  // 1024 no longer fit.
  void StoreText(const std::string& text) {
    Store("Bayesian Purge Significance", RegistryType::String, text + '\0');
  }

  const std::string path_ = "SOFTWARE\\Settings";
  testing_support::MemoryRegistry registry_;
};

void ExpectDefaults(const FilterSettings& settings) {
  EXPECT_EQ(settings.calculationMode, 2);
  EXPECT_EQ(settings.processHtml, 1);
  EXPECT_EQ(settings.minimumTokenCount, 2);
  EXPECT_EQ(settings.purgeSignificance, 0.0005);
  EXPECT_EQ(settings.trainingMode, 0);
  EXPECT_EQ(settings.cleanseLimit, 3);
  EXPECT_EQ(settings.spamThreshold, 90.0);
}

TEST_F(FilterSettingsTest, WithoutTheKeyEverySettingTakesItsDefault) {
  ExpectDefaults(FilterSettings());
  ExpectDefaults(ReadFilterSettings(registry_, path_.c_str()));
}

TEST_F(FilterSettingsTest, ReadsEveryStoredSetting) {
  StoreDword("Bayesian Calculation Mode", 1);
  StoreDword("Bayesian Process HTML", 0);
  StoreDword("Bayesian Minimum Token Count", 5);
  StoreDword("Bayesian Training Mode", 1);
  StoreText("0.01");
  const FilterSettings settings = ReadFilterSettings(registry_, path_.c_str());
  EXPECT_EQ(settings.calculationMode, 1);
  EXPECT_EQ(settings.processHtml, 0);
  EXPECT_EQ(settings.minimumTokenCount, 5);
  EXPECT_EQ(settings.trainingMode, 1);
  EXPECT_EQ(settings.purgeSignificance, 0.01);
  EXPECT_EQ(settings.cleanseLimit, 3);
  EXPECT_EQ(settings.spamThreshold, 90.0);
}

// Zero differs from the default of each of these four settings, so a reader that took 0 for a
// missing value would fail here. Training mode is left out because its default is 0 as well.
TEST_F(FilterSettingsTest, AStoredZeroIsNotAnAbsentValue) {
  StoreDword("Bayesian Calculation Mode", 0);
  StoreDword("Bayesian Process HTML", 0);
  StoreDword("Bayesian Minimum Token Count", 0);
  StoreText("0");
  EXPECT_EQ(ReadCalculationMode(registry_, path_.c_str()), 0);
  EXPECT_EQ(ReadProcessHtml(registry_, path_.c_str()), 0);
  EXPECT_EQ(ReadMinimumTokenCount(registry_, path_.c_str()), 0);
  EXPECT_EQ(ReadPurgeSignificance(registry_, path_.c_str()), 0.0);
}

TEST_F(FilterSettingsTest, EightByteNumbersAreAbsent) {
  for (const char* name : {"Bayesian Calculation Mode", "Bayesian Process HTML",
                           "Bayesian Minimum Token Count", "Bayesian Training Mode"}) {
    // The s suffix keeps the NULs, so all eight bytes are stored. No default is 7, so reading just
    // the low four bytes would show.
    Store(name, RegistryType::Qword, "\7\0\0\0\0\0\0\0"s);
  }
  ExpectDefaults(ReadFilterSettings(registry_, path_.c_str()));
}

TEST_F(FilterSettingsTest, ReadsThePurgeSignificanceAsDecimalText) {
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {"0.01", 0.01},
      {"1e-3", 0.001},
      {"  0.25 percent", 0.25},
      {"abc", 0.0},
      {"", 0.0},  // empty text is a value, not an absent one
      {std::string(1023, ' '), 0.0},
      {std::string(1024, '1'), 0.0005},  // with its NUL longer than the buffer: absent
  };
  for (const auto& c : cases) {
    StoreText(c.text);
    EXPECT_EQ(ReadPurgeSignificance(registry_, path_.c_str()), c.value) << '"' << c.text << '"';
  }
  // Data of no bytes, without even a terminator, counts as absent, unlike the empty text above,
  // whose single NUL reads as 0.0.
  Store("Bayesian Purge Significance", RegistryType::String, ""s);
  EXPECT_EQ(ReadPurgeSignificance(registry_, path_.c_str()), 0.0005);
}

TEST_F(FilterSettingsTest, ReadsTheSpamThresholdAsAPercentageOrTakesTheDefault) {
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {"95", 95.0}, {" 97.5", 97.5}, {"0", 0.0},   {"100", 100.0},   {"99.9%", 99.9},
      {"", 90.0},   {"abc", 90.0},   {"-1", 90.0}, {"100.01", 90.0}, {"1e3", 90.0},
  };
  for (const auto& c : cases) {
    Store("Bayesian Spam Threshold", RegistryType::String, c.text + '\0');
    EXPECT_EQ(ReadSpamThreshold(registry_, path_.c_str()), c.value) << '"' << c.text << '"';
  }
  // 0x5f is 95, a valid threshold as a number, but the data is read as text whatever its type: the
  // character "_", which is no number, so the default stands.
  Store("Bayesian Spam Threshold", RegistryType::Dword, "\x5f\0\0\0"s);
  EXPECT_EQ(ReadSpamThreshold(registry_, path_.c_str()), 90.0);
}

}  // namespace
}  // namespace brenwick
