// Reads and writes descriptors with POSIX calls: the filter programs are
// built off Windows only.
#include "filter/pipe_filter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "dictionary/token_dictionary.h"
#include "filter/filter_dictionary.h"
#include "filter/header_block.h"
#include "filter/verdict_headers.h"
#include "message/parsed_message.h"
#include "operations/dictionary_reading.h"
#include "operations/message_score.h"
#include "platform/descriptor_io.h"
#include "platform/output_sink.h"
#include "settings/filter_settings.h"

namespace brenwick {
namespace {

constexpr char Usage[] = "usage: brenwick-filter DICTIONARY <MESSAGE >FILTERED-MESSAGE\n";

}  // namespace

int RunPipeFilter(int argc, char** argv, const PipeFilterEnvironment& environment) {
  OutputSink& errors = environment.errors;
  // One argument, the dictionary; the program takes no option, so anything
  // that looks like one is refused rather than read as a path ("./-x" names
  // such a file).
  if (argc != 2 || argv[1] == nullptr || argv[1][0] == '-') {
    errors.PrintText(Usage);
    return PipeFilterUsageError;
  }
  const char* path = argv[1];
  const FilterSettings settings = ReadFilterSettings(environment.registry);
  const FilterDictionaryLoad load =
      LoadFilterDictionary(path, environment.registry, environment.files);
  if (!load.dictionary) {
    errors.Print("brenwick-filter: cannot load dictionary \"%s\": %s\n", path,
                 load.failure.c_str());
    return PipeFilterCannotFilter;
  }
  const MessageReading reading = RunReading(settings);
  if (ReadingDiffers(*load.dictionary, reading)) {
    errors.Print("brenwick-filter: dictionary %s: its scores miss most of its evidence\n",
                 ReadingMismatch(path, load.dictionary->reading, reading).c_str());
  }

  // The bytes scored are exactly the bytes read: brenwick -s gives the same
  // percentage for a file holding them.
  std::string message;
  if (!ReadAll(environment.input, message)) {
    errors.Print("brenwick-filter: cannot read the message from standard input (%s)\n",
                 std::strerror(errno));
    return PipeFilterCannotFilter;
  }
  // About 35 KiB: on the heap.
  auto parsed = std::make_unique<ParsedMessage>();
  const MessageScore score = ScoreMessageText(*load.dictionary, message, settings, *parsed);

  const EditedHead edited =
      EditHeaderBlock(message, ComposeVerdictHeaders(score, settings.spamThreshold));
  if (!WriteAll(environment.output, edited.head) ||
      !WriteAll(environment.output, std::string_view(message).substr(edited.bodyStart))) {
    errors.Print("brenwick-filter: cannot write the message to standard output (%s)\n",
                 std::strerror(errno));
    return PipeFilterCannotFilter;
  }
  return PipeFilterDone;
}

StandardDescriptors OccupyStandardDescriptors() {
  bool closed[3] = {};
  for (int descriptor = 0; descriptor < 3; ++descriptor) {
    closed[descriptor] = fcntl(descriptor, F_GETFD) < 0 && errno == EBADF;
  }
  // Lowest first: open gives the lowest free number, which is then the one
  // being filled.
  for (int descriptor = 0; descriptor < 3; ++descriptor) {
    if (closed[descriptor]) ::open("/dev/null", O_RDWR);
  }
  return {closed[0] ? -1 : 0, closed[1] ? -1 : 1};
}

}  // namespace brenwick
