#include "storage/storage_selection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dictionary/token_dictionary.h"
#include "platform/console.h"
#include "platform/path.h"
#include "storage/scratch_folder_for_tests.h"

namespace brenwick {
namespace {

using testing_support::MaskTimes;
using testing_support::ReadBytes;
using testing_support::ScratchFolder;
using testing_support::WriteBytes;

struct SelectionCase {
  const char* path;
  DictionaryStorage storage;
};

constexpr SelectionCase SelectionCases[] = {
    {"dict.xml", DictionaryStorage::Xml},
    {"dict.XML", DictionaryStorage::Xml},
    {"dict.Xml", DictionaryStorage::Xml},
    {"C:\\data.xmlold\\dict.txt", DictionaryStorage::Xml},
    {"C:\\xmldicts\\dict.txt", DictionaryStorage::Text},
    {"http://server/dict", DictionaryStorage::RemoteService},
    {"HTTP://server/dict", DictionaryStorage::RemoteService},
    {"store/Http://x", DictionaryStorage::RemoteService},
    {"http://server/dict.xml", DictionaryStorage::Xml},
    {"http:/server/dict", DictionaryStorage::Text},
    {"dict.txt", DictionaryStorage::Text},
    {"", DictionaryStorage::Text},
};

TEST(StorageOfPath, FollowsTheMarkersInThePath) {
  for (const SelectionCase& c : SelectionCases) {
    EXPECT_EQ(StorageOfPath(c.path), c.storage) << "path: " << c.path;
  }
}

class StorageSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dictionary_ = std::make_unique<TokenDictionary>();
    ResetDictionary(*dictionary_);
  }
  TokenDictionary& dictionary() { return *dictionary_; }

  ScratchFolder folder_;
  std::unique_ptr<TokenDictionary> dictionary_;
};

TEST_F(StorageSelectionTest, APathThatDoesNotFitIsRefusedNotCut) {
  const std::string fits(PathSize - 1, 'p');
  EXPECT_EQ(SetDictionaryPath(dictionary(), fits.c_str()), 1);
  EXPECT_EQ(std::string(dictionary().path), fits);
  EXPECT_EQ(SetDictionaryPath(dictionary(), dictionary().path), 1);
  EXPECT_EQ(std::string(dictionary().path), fits);

  const std::string tooLong(PathSize, 'q');
  ConsoleCapture capture;
  EXPECT_EQ(SetDictionaryPath(dictionary(), tooLong.c_str()), 0);
  EXPECT_EQ(capture.Text(),
            "Dictionary path refused: it is 1024 bytes long, at most 1023 are "
            "allowed (\"" +
                std::string(60, 'q') + "...\")\n");
  EXPECT_EQ(std::string(dictionary().path), "");
}

TEST_F(StorageSelectionTest, OpenDictionaryReportsEveryLoadAsLoaded) {
  dictionaryLoaded = 0;
  ConsoleCapture capture;
  EXPECT_EQ(OpenDictionary(dictionary(), folder_.Path("absent.txt").c_str()), 0);
  EXPECT_EQ(capture.Take(),
            "Loading Dictionary...\n\nLoading Dictionary Failed.\nDictionary Loaded.\n");
  EXPECT_EQ(dictionaryLoaded, 1);
  EXPECT_EQ(dictionary().slotsUsed, 0);

  const std::string path = folder_.Path("dict.txt");
  WriteBytes(path, "Token\t3\t4\r\nabc\t1\t2\r\n");
  EXPECT_EQ(OpenDictionary(dictionary(), path.c_str()), 1);
  EXPECT_EQ(MaskTimes(capture.Take()),
            "Loading Dictionary...\n\nDictionary Load Status:\nTime Taken: N milliseconds\n"
            "Dictionary Size: 1 tokens\n\nDictionary Loaded.\n");
  EXPECT_EQ(dictionary().spamMessages, 3);

  const std::string tooLong(PathSize + 10, 'r');
  EXPECT_EQ(OpenDictionary(dictionary(), tooLong.c_str()), 0);
  EXPECT_EQ(capture.Take().rfind("Loading Dictionary...\nDictionary path refused: ", 0), 0u);
  EXPECT_EQ(dictionary().slotsUsed, 0);
  EXPECT_EQ(dictionary().spamMessages, 0);
  ReleaseDictionary(dictionary());
}

TEST_F(StorageSelectionTest, CloseDictionaryClearsTheLoadedMark) {
  ConsoleCapture capture;
  OpenDictionary(folder_.Path("absent.txt").c_str());
  EXPECT_EQ(dictionaryLoaded, 1);
  EXPECT_EQ(CloseDictionary(), 1);
  EXPECT_EQ(dictionaryLoaded, 0);
}

TEST_F(StorageSelectionTest, ARemotePathOpensASessionOnLoadAndClosesItOnSave) {
  ConsoleCapture capture;
  SetDictionaryPath(dictionary(), "Http://analysis/dict");
  AddLoadedEntry(dictionary(), "kept", 4, 1, 1);
  dictionary().spamMessages = 9;
  EXPECT_EQ(LoadDictionary(dictionary()), 1);
  EXPECT_EQ(capture.Take(),
            "Initiating Shared Dictionary Service with Remote Quillmere Content Analysis "
            "Service\nOpened Session Quillmere Content Analysis Service\n");
  EXPECT_EQ(dictionary().slotsUsed, 0);
  EXPECT_EQ(dictionary().spamMessages, 0);
  EXPECT_EQ(SaveDictionary(dictionary()), 1);
  EXPECT_EQ(capture.Take(),
            "Closing Session Quillmere Content Analysis Service\nClosed Session Quillmere "
            "Content Analysis Service\n");
  ReleaseDictionary(dictionary());
}

// An XML path never reaches the text format, in either direction.
TEST_F(StorageSelectionTest, AnXmlPathGoesToTheXmlFormat) {
  const std::string path = folder_.Path("dict.Xml");
  WriteBytes(path, "Token\t3\t4\r\nabc\t1\t2\r\n");
  SetDictionaryPath(dictionary(), path.c_str());
  ConsoleCapture capture;
  LoadDictionary(dictionary());
  EXPECT_EQ(capture.Text().rfind("Loading Dictionary..\n", 0), 0u);
  EXPECT_EQ(capture.Text().find("Dictionary Load Status"), std::string::npos);
  EXPECT_EQ(dictionary().spamMessages, 0);

  const std::string newPath = folder_.Path("new.xml");
  SetDictionaryPath(dictionary(), newPath.c_str());
  SaveDictionary(dictionary());
  EXPECT_NE(ReadBytes(newPath).rfind("Token\t", 0), 0u);
  ReleaseDictionary(dictionary());
}

TEST_F(StorageSelectionTest, SaveDictionaryPassesOnAFailedSave) {
  ConsoleCapture capture;
  SetDictionaryPath(dictionary(), folder_.Path("absent/dict.txt").c_str());
  EXPECT_EQ(SaveDictionary(dictionary()), 0);
  SetDictionaryPath(dictionary(), folder_.Path("dict.txt").c_str());
  EXPECT_EQ(SaveDictionary(dictionary()), 1);
}

}  // namespace
}  // namespace brenwick
