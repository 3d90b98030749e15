/*
 * Checks how a path selects its storage, first through StorageOfPath alone and then through a
 * FileDictionaryStore. The fixture joins that store to a scratch folder, a manual clock, an
 * in-memory registry and captured output. The tests tell which storage ran by the printed lines,
 * the counts left in the dictionary and the files written.
 */
#include "storage/storage_selection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dictionary/dictionary_store.h"
#include "dictionary/token_dictionary.h"
#include "platform/event_log.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "settings/filter_settings.h"
#include "storage/xml_parser_version.h"
#include "test_support/dictionary_fixture.h"
#include "test_support/manual_clock.h"
#include "test_support/memory_registry.h"
#include "test_support/scratch_folder.h"

namespace brenwick {
namespace {

using testing_support::ManualClock;
using testing_support::ReadBytes;
using testing_support::ScratchFolder;
using testing_support::WriteBytes;

struct SelectionCase {
  const char* path;
  DictionaryStorage storage;
};

// The markers count anywhere in the path, so the folder "data.xmlold" selects XML although the
// file is a .txt. "xmldicts" lacks the dot and "http:/" the second slash, so both fall through to
// text.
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
  TokenDictionary& dictionary() { return *dictionary_; }
  DictionaryContext context() { return {store_, settings_, out_}; }
  void SetPath(const std::string& path) { SetDictionaryPath(dictionary(), path.c_str(), out_); }

  // Members are built in this order and destroyed in reverse. store_ keeps references to the
  // registry, event log, clock and file system, so it must stay declared after them.
  ScratchFolder folder_;
  std::unique_ptr<TokenDictionary> dictionary_ = testing_support::NewDictionary();
  ManualClock clock_;
  CapturedEventLog events_;
  testing_support::MemoryRegistry registry_;
  SystemFileSystem files_;
  FileDictionaryStore store_{registry_, events_, clock_, files_};
  FilterSettings settings_;
  StringSink out_;
};

// The return value and the printed line differ on purpose here: a missing file returns 0, yet the
// dictionary is marked loaded, left empty and reported as loaded.
TEST_F(StorageSelectionTest, OpenDictionaryReportsEveryLoadAsLoaded) {
  EXPECT_EQ(OpenDictionary(dictionary(), folder_.Path("absent.txt").c_str(), store_, out_), 0);
  EXPECT_EQ(out_.Take(),
            "Loading Dictionary...\n\nLoading Dictionary Failed.\nDictionary Loaded.\n");
  EXPECT_TRUE(dictionary().loaded);
  EXPECT_EQ(dictionary().slotsUsed, 0);

  const std::string path = folder_.Path("dict.txt");
  WriteBytes(path, "Token\t3\t4\r\nabc\t1\t2\r\n");
  // Successive clock readings lie 7 apart, which makes the reported load time a fixed 7
  // milliseconds.
  clock_.TickEachReading(7);
  EXPECT_EQ(OpenDictionary(dictionary(), path.c_str(), store_, out_), 1);
  EXPECT_EQ(out_.Take(),
            "Loading Dictionary...\n\nDictionary Load Status:\nTime Taken: 7 milliseconds\n"
            "Dictionary Size: 1 tokens\n\nDictionary Loaded.\n");
  EXPECT_EQ(dictionary().spamMessages, 3);

  // A path beyond PathSize is refused, but the dictionary loaded just before is emptied all the
  // same: the 3 spam messages become 0.
  const std::string tooLong(PathSize + 10, 'r');
  EXPECT_EQ(OpenDictionary(dictionary(), tooLong.c_str(), store_, out_), 0);
  // Only the start of the output is compared; rfind with position 0 finds the text there or not at
  // all.
  EXPECT_EQ(out_.Take().rfind("Loading Dictionary...\nDictionary path refused: ", 0), 0u);
  EXPECT_EQ(dictionary().slotsUsed, 0);
  EXPECT_EQ(dictionary().spamMessages, 0);
  ReleaseDictionary(dictionary(), context());
}

TEST_F(StorageSelectionTest, CloseDictionaryClearsTheLoadedMark) {
  OpenDictionary(dictionary(), folder_.Path("absent.txt").c_str(), store_, out_);
  EXPECT_TRUE(dictionary().loaded);
  EXPECT_EQ(CloseDictionary(dictionary(), context()), 1);
  EXPECT_FALSE(dictionary().loaded);
}

TEST_F(StorageSelectionTest, ARemotePathOpensASessionOnLoadAndClosesItOnSave) {
  // The entry and the message count give the load something to clear, so the zeros below prove
  // that the dictionary was emptied.
  AddLoadedEntry(dictionary(), "kept", 4, 1, 1, out_);
  dictionary().spamMessages = 9;
  EXPECT_EQ(OpenDictionary(dictionary(), "Http://analysis/dict", store_, out_), 1);
  EXPECT_EQ(out_.Take(),
            "Loading Dictionary...\nInitiating Shared Dictionary Service with Remote Quillmere "
            "Content Analysis "
            "Service\nOpened Session Quillmere Content Analysis Service\nDictionary Loaded.\n");
  EXPECT_EQ(dictionary().slotsUsed, 0);
  EXPECT_EQ(dictionary().spamMessages, 0);
  // The save relies on the remote path that OpenDictionary left in the dictionary.
  EXPECT_EQ(store_.Save(dictionary(), out_), 1);
  EXPECT_EQ(out_.Take(),
            "Closing Session Quillmere Content Analysis Service\nClosed Session Quillmere "
            "Content Analysis Service\n");
  ReleaseDictionary(dictionary(), context());
}

// An XML path never reaches the text format, in either direction.
TEST_F(StorageSelectionTest, AnXmlPathGoesToTheXmlFormat) {
  const std::string path = folder_.Path("dict.Xml");
  // The content is in the text format on purpose: the text loader would accept it and set
  // spamMessages to 3, while the XML path must leave it at 0.
  WriteBytes(path, "Token\t3\t4\r\nabc\t1\t2\r\n");
  OpenDictionary(dictionary(), path.c_str(), store_, out_);
  // The second line, with two dots, marks the XML load; a text load prints an empty line there.
  EXPECT_EQ(out_.Text().rfind("Loading Dictionary...\nLoading Dictionary..\n", 0), 0u);
  EXPECT_EQ(out_.Text().find("Dictionary Load Status"), std::string::npos);
  EXPECT_EQ(dictionary().spamMessages, 0);

  const std::string newPath = folder_.Path("new.xml");
  SetPath(newPath);
  store_.Save(dictionary(), out_);
  // A text dictionary would begin with the "Token" header and a tab.
  EXPECT_NE(ReadBytes(newPath).rfind("Token\t", 0), 0u);
  ReleaseDictionary(dictionary(), context());
}

TEST_F(StorageSelectionTest, TheRegistryNamesTheXmlParserVersion) {
  // The length of 2 stores the NUL along with the digit. The value must be in place before the
  // first XML load or save, because store_ then keeps the version it read.
  registry_.Store(XmlVersionKeyPath, XmlVersionValueName, RegistryType::String,
                  std::string_view("6\0", 2));
  SetPath(folder_.Path("dict.xml"));
  // With version 6 no XML document is obtained, so the save returns 0 and prints the library
  // message.
  EXPECT_EQ(store_.Save(dictionary(), out_), 0);
  EXPECT_EQ(out_.Take(), "XML Lib error or COM not Init\n");
}

TEST_F(StorageSelectionTest, SaveDictionaryPassesOnAFailedSave) {
  // The folder "absent" does not exist, so the file cannot be created. The second save shows that
  // a failure does not stop the same store from saving to a usable path.
  SetPath(folder_.Path("absent/dict.txt"));
  EXPECT_EQ(store_.Save(dictionary(), out_), 0);
  SetPath(folder_.Path("dict.txt"));
  EXPECT_EQ(store_.Save(dictionary(), out_), 1);
}

}  // namespace
}  // namespace brenwick
