// What every operation works with besides its own arguments: where the
// dictionary is kept, the settings of the run, the clock of the "Time Taken"
// figures, the sink of the console text and the file system that messages
// and folders are read from, and whether messages are read ahead on a second
// thread. The front end builds one per run; tests and the tuning program
// build their own.
#pragma once

#include "dictionary/dictionary_store.h"
#include "platform/usable_cores.h"

namespace brenwick {

class Clock;
class FileSystem;
class OutputSink;
struct FilterSettings;

struct OperationContext {
  DictionaryStore& store;
  const FilterSettings& settings;
  Clock& clock;
  OutputSink& out;
  FileSystem& files;
  ReadAhead readAhead = ReadAhead::Off;

  DictionaryContext ForDictionary() const { return {store, settings, out}; }
};

}  // namespace brenwick
