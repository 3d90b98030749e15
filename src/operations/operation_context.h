// What every operation works with besides its own arguments: where the
// dictionary is kept, the settings of the run, the clock of the "Time Taken"
// figures, the sink of the console text and the file system that messages
// and folders are read from, and whether messages are read ahead on a second
// thread. The front end builds one per run; tests and the tuning program
// build their own.
#pragma once

#include "dictionary/dictionary_store.h"

namespace brenwick {

class Clock;
class FileSystem;
class OutputSink;
struct FilterSettings;

// Whether the walks read their messages on a thread of their own, ahead of
// the one that counts or scores them. Off where one core is all the process
// has, and where the file-system calls must come in the walk's own order (the
// fault-injection tests count them).
enum class ReadAhead { Off, On };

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
