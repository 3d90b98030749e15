// Where a dictionary lives is decided by its path alone: ".XML" anywhere in it
// (any case) selects the XML file, otherwise "HTTP://" the remote service
// session, otherwise the text file. Commands take hold of a dictionary with
// OpenDictionary over a FileDictionaryStore and let it go with CloseDictionary.
#pragma once

#include <cstdint>
#include <optional>

#include "dictionary/dictionary_store.h"
#include "storage/xml_dictionary.h"
#include "storage/xml_document_service.h"

namespace brenwick {

class Clock;
class EventLog;
class FileSystem;
class OutputSink;
class Registry;
struct TokenDictionary;

// The storage a path selects.
enum class DictionaryStorage { Xml, RemoteService, Text };
DictionaryStorage StorageOfPath(const char* path);

// The dictionary store of the program: files (text or XML) and the remote
// session, chosen by the dictionary's path.
class FileDictionaryStore : public DictionaryStore {
 public:
  // XML documents are made of the parser version that registry names (read
  // on the first XML load or save, as none other needs it) and report to
  // eventLog; load times are read from clock; files are reached through
  // files. All four must outlive the store. xmlEntries says which entries
  // an XML load reads (see LoadXmlDictionary).
  FileDictionaryStore(const Registry& registry, EventLog& eventLog, Clock& clock, FileSystem& files,
                      XmlEntries xmlEntries = XmlEntries::LeaveOutRare)
      : registry_(registry),
        eventLog_(eventLog),
        clock_(clock),
        files_(files),
        xmlEntries_(xmlEntries) {}

  // The load the dictionary's path selects: the XML file, the text file, or
  // the remote session (which opens and counts as loaded). Returns 1 when
  // loaded, 0 when the selected file loader failed.
  int Load(TokenDictionary& dictionary, OutputSink& out) override;

  // The save the dictionary's path selects. Returns 1 when it was saved (a
  // remote session stores nothing and counts as saved), 0 when the selected
  // file saver failed and said so; the file then keeps its former content.
  int Save(TokenDictionary& dictionary, OutputSink& out) override;
  PathStatus StatusOf(const char* path) override;

 private:
  XmlDocumentService Xml();

  const Registry& registry_;
  EventLog& eventLog_;
  Clock& clock_;
  FileSystem& files_;
  const XmlEntries xmlEntries_;
  std::optional<int32_t> xmlParserVersion_;
};

}  // namespace brenwick
