#include "dictionary/cleanse.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "dictionary/token_dictionary.h"
#include "message/parsed_message.h"
#include "platform/console.h"
#include "settings/filter_settings.h"
#include "storage/scratch_folder_for_tests.h"
#include "storage/storage_selection.h"

namespace brenwick {
namespace {

using testing_support::MaskTimes;
using testing_support::ReadBytes;
using testing_support::ScratchFolder;

class CleanseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Settings();
    dictionary_ = std::make_unique<TokenDictionary>();
    ResetDictionary(*dictionary_);
  }
  void TearDown() override {
    ResetDictionary(*dictionary_);
    Settings() = saved_;
  }
  TokenDictionary& dictionary() { return *dictionary_; }
  void SetPath(const std::string& path) { SetDictionaryPath(dictionary(), path.c_str()); }

  ScratchFolder folder_;
  FilterSettings saved_;
  std::unique_ptr<TokenDictionary> dictionary_;
};

TEST_F(CleanseTest, PurgesSavesReleasesAndReloadsACompactTable) {
  SetPath(folder_.Path("dict.txt"));
  dictionary().spamMessages = 100;
  dictionary().hamMessages = 80;
  AddLoadedEntry(dictionary(), "alpha", 5, 1, 0);  // seen once
  AddLoadedEntry(dictionary(), "beta", 4, 35, 2);
  AddLoadedEntry(dictionary(), "gamma", 5, 0, 40);
  AddLoadedEntry(dictionary(), "delta", 5, 8, 10);  // shares 0.1 and 0.1

  ConsoleCapture capture;
  EXPECT_EQ(CleanseDictionary(dictionary()), 1);
  EXPECT_EQ(MaskTimes(capture.Text()),
            "Clensing Dictionary\n"
            "Purged 1 items (Total Sum < 2)\n"
            "Purged 1 items (Significance < 0.000500)\n"
            "Releasing Dictionary...\n"
            "Element: Z\nElement: alpha\nElement: beta\nElement: gamma\nElement: delta\n"
            "Dictionary Released.\n"
            "Loading Dictionary...\n"
            "\nDictionary Load Status:\nTime Taken: N milliseconds\nDictionary Size: 2 tokens\n\n"
            "Dictionary Loaded.\n");
  EXPECT_EQ(ReadBytes(folder_.Path("dict.txt")),
            "Token\t100\t80\r\nbeta\t2\t35\r\ngamma\t40\t0\r\n");
  EXPECT_EQ(dictionary().cleanseCount, 1);
  EXPECT_EQ(dictionary().slotsUsed, 2);
  EXPECT_STREQ(dictionary().entries[0].text, "beta");
  EXPECT_STREQ(dictionary().entries[1].text, "gamma");
  EXPECT_EQ(dictionary().spamMessages, 100);
  EXPECT_EQ(IndexFind(dictionary().indexRoot, "alpha"), -1);
  EXPECT_EQ(IndexFind(dictionary().indexRoot, "gamma"), 1);
}

TEST_F(CleanseTest, DoesNothingOnceTheLimitIsReached) {
  SetPath(folder_.Path("dict.txt"));
  AddLoadedEntry(dictionary(), "alpha", 5, 1, 0);
  dictionary().cleanseCount = Settings().cleanseLimit;
  ConsoleCapture capture;
  EXPECT_EQ(CleanseDictionary(dictionary()), 1);
  EXPECT_EQ(capture.Text(), "");
  EXPECT_EQ(dictionary().cleanseCount, Settings().cleanseLimit);
  EXPECT_EQ(dictionary().entries[0].inUse, 1);
  EXPECT_FALSE(std::filesystem::exists(folder_.Path("dict.txt")));
}

// A save that fails must not be followed by a reload of the file's older
// content over the work of the walk: the table stays in memory, full, and the
// token that found no room is dropped.
TEST_F(CleanseTest, AFailedSaveKeepsTheFullTableInMemory) {
  const std::string path = folder_.Path("missing-folder/dict.txt");
  SetPath(path);
  dictionary().hamMessages = 10;
  dictionary().spamMessages = 10;
  char text[16];
  for (int32_t i = 0; i < DictionaryCapacity - 1; ++i) {
    const int length = std::snprintf(text, sizeof text, "t%d", i);
    AddLoadedEntry(dictionary(), text, length, 1, 0);
  }
  MessageToken token;
  std::strcpy(token.text, "newcomer");
  token.textLength = 8;
  token.spamCount = 1;

  ConsoleCapture capture;
  EXPECT_EQ(AddTokenCounts(dictionary(), token), 0);
  EXPECT_EQ(capture.Text(),
            "*Clensing Dictionary\n"
            "Purged 199999 items (Total Sum < 2)\n"
            "Purged 0 items (Significance < 0.000500)\n"
            "Saving Dictionary Failed: cannot write \"" +
                path + "\" (No such file or directory)\n");
  EXPECT_EQ(dictionary().slotsUsed, DictionaryCapacity - 1);
  EXPECT_STREQ(dictionary().entries[DictionaryCapacity - 2].text, "t199998");
  EXPECT_EQ(IndexFind(dictionary().indexRoot, "t5"), 5);
  EXPECT_EQ(IndexFind(dictionary().indexRoot, "newcomer"), -1);
  EXPECT_EQ(dictionary().cleanseCount, 1);
}

}  // namespace
}  // namespace brenwick
