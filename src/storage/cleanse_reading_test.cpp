// The reading a dictionary was trained with survives the round trips that
// training takes it through the file store: a cleanse saves the dictionary,
// releases it, and loads it afresh into a table that InitDictionary has set
// back to the specified reading. Only what the file says brings it back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dictionary/cleanse.h"
#include "dictionary/dictionary_store.h"
#include "dictionary/token_dictionary.h"
#include "message/message_reading.h"
#include "platform/event_log.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "settings/filter_settings.h"
#include "storage/storage_selection.h"
#include "test_support/dictionary_fixture.h"
#include "test_support/manual_clock.h"
#include "test_support/memory_registry.h"
#include "test_support/scratch_folder.h"

namespace brenwick {
namespace {

TEST(CleanseReading, TheReadingSurvivesACleanseInEitherFormat) {
  struct Case {
    const char* file;
    MessageReading reading;
  };
  const Case cases[] = {
      {"dict.txt", MessageReading::Full},
      {"dict.txt", MessageReading::Specified},
      {"dict.xml", MessageReading::Full},
      {"dict.xml", MessageReading::Specified},
  };
  testing_support::ScratchFolder folder;
  testing_support::ManualClock clock;
  CapturedEventLog events;
  testing_support::MemoryRegistry registry;
  SystemFileSystem files;
  FileDictionaryStore store{registry, events, clock, files};
  FilterSettings settings;
  settings.trainingMode = 1;  // a release saves, as in training
  NullSink out;
  const DictionaryContext context{store, settings, out};
  const std::unique_ptr<TokenDictionary> dictionary = testing_support::NewDictionary();

  for (const Case& c : cases) {
    const std::string path = folder.Path(c.file);
    SCOPED_TRACE(path + (c.reading == MessageReading::Full ? " full" : " specified"));
    ASSERT_EQ(SetDictionaryPath(*dictionary, path.c_str(), out), 1);
    ResetDictionary(*dictionary);
    dictionary->cleanseCount = 0;  // kept by a reset, as a training run keeps it
    dictionary->reading = c.reading;
    dictionary->spamMessages = 5;
    dictionary->hamMessages = 4;
    AddLoadedEntry(*dictionary, "viagra", 6, 0, 40, out);
    AddLoadedEntry(*dictionary, "meeting", 7, 35, 2, out);

    ASSERT_EQ(CleanseDictionary(*dictionary, context), 1);
    EXPECT_EQ(dictionary->cleanseCount, 1);
    EXPECT_EQ(dictionary->reading, c.reading);
    EXPECT_EQ(dictionary->spamMessages, 5);
    EXPECT_EQ(dictionary->slotsUsed, 2);

    // And once more from the file alone.
    ASSERT_EQ(ReleaseDictionary(*dictionary, context), 1);
    EXPECT_EQ(OpenDictionary(*dictionary, path.c_str(), store, out), 1);
    EXPECT_EQ(dictionary->reading, c.reading);
    ReleaseDictionary(*dictionary, context);
  }
}

}  // namespace
}  // namespace brenwick
