// Feeds arbitrary bytes as a dictionary file to the XML loader, then saves
// what was loaded and loads that again: nothing may crash, leak or hang, and
// a saved file must always load, with the reading it was saved with. A file
// without a declaration must also load as the same file with a blank before
// it (counts, reading and entries): a file of the dictionary's own shape is
// read without the whole DOM, the other one never.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dictionary/token_dictionary.h"
#include "message/message_reading.h"
#include "platform/clock.h"
#include "platform/event_log.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "registry/registry.h"
#include "settings/filter_settings.h"
#include "storage/storage_selection.h"
#include "storage/xml_dictionary.h"

namespace {

// What a load left in the dictionary.
std::string Loaded(const brenwick::TokenDictionary& dictionary) {
  std::string out = std::to_string(dictionary.hamMessages) + " " +
                    std::to_string(dictionary.spamMessages) + " " +
                    std::to_string(static_cast<int32_t>(dictionary.reading)) + "\n";
  for (int32_t slot = 0; slot < dictionary.slotsUsed; ++slot) {
    const brenwick::TokenEntry& entry = dictionary.entries[static_cast<size_t>(slot)];
    if (entry.inUse == 0 || entry.text == nullptr) continue;
    out += std::string(entry.text) + " " + std::to_string(entry.hamCount) + " " +
           std::to_string(entry.spamCount) + "\n";
  }
  return out;
}

void WriteInput(const std::string& path, const uint8_t* data, size_t size, bool blankFirst) {
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    if (blankFirst) std::fputc(' ', file);
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
}

std::string ScratchPath(const char* name) {
  // In memory where the system has a memory file system: every save syncs its file.
  static const std::string folder = [] {
    char inMemory[] = "/dev/shm/brenwick-xml-fuzz.XXXXXX";
    char onDisk[] = "/tmp/brenwick-xml-fuzz.XXXXXX";
    const char* made = ::mkdtemp(inMemory);
    return std::string(made != nullptr ? made : ::mkdtemp(onDisk));
  }();
  return folder + "/" + name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brenwick;
  static const std::string input = ScratchPath("input.xml");
  static const std::string output = ScratchPath("output.xml");
  static const std::string blanked = ScratchPath("blanked.xml");
  static CapturedEventLog events;
  static SystemFileSystem files;
  const XmlDocumentService service{3, events, files};
  WriteInput(input, data, size, false);
  // The table is large; one for the whole run, emptied for every input.
  static TokenDictionary* dictionary = new TokenDictionary;
  NullSink quiet;
  SystemClock clock;
  const MachineRegistry registry;  // never read: nothing is saved through the store
  FileDictionaryStore store(registry, events, clock, files);
  const FilterSettings settings;
  const DictionaryContext context{store, settings, quiet};
  InitDictionary(*dictionary);
  std::strcpy(dictionary->path, input.c_str());
  const int loaded = LoadXmlDictionary(*dictionary, service, quiet);

  // No declaration, and no UTF-16 that a blank would break.
  if (size > 1 && data[0] == '<' && data[1] != '?' && data[1] != '\0') {
    static TokenDictionary* general = new TokenDictionary;
    WriteInput(blanked, data, size, true);
    InitDictionary(*general);
    std::strcpy(general->path, blanked.c_str());
    if (LoadXmlDictionary(*general, service, quiet) != loaded ||
        Loaded(*general) != Loaded(*dictionary)) {
      std::abort();
    }
    ReleaseDictionary(*general, context);
  }

  std::strcpy(dictionary->path, output.c_str());
  if (SaveXmlDictionary(*dictionary, service, quiet) != 1) std::abort();
  const int32_t saved = dictionary->slotsUsed;
  const MessageReading reading = dictionary->reading;
  ReleaseDictionary(*dictionary, context);
  InitDictionary(*dictionary);
  if (LoadXmlDictionary(*dictionary, service, quiet) != 1 || dictionary->slotsUsed > saved ||
      dictionary->reading != reading) {
    std::abort();
  }
  ReleaseDictionary(*dictionary, context);
  return 0;
}
