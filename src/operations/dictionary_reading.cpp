/*
 * Compares the reading that a run's calculation mode asks for with the one recorded in a
 * dictionary. RunReading gives the run's side and ReadingDiffers decides. ReadingMismatch words
 * the difference as a clause without a full stop, which WarnOfOtherReading completes into its
 * printed line.
 */
#include "operations/dictionary_reading.h"

#include "classifier/calculation_modes.h"
#include "dictionary/token_dictionary.h"
#include "platform/output_sink.h"
#include "settings/filter_settings.h"

namespace brenwick {

MessageReading RunReading(const FilterSettings& settings) {
  return ReadingOfMode(settings.calculationMode);
}

const char* ReadingPurpose(MessageReading reading) {
  return reading == MessageReading::Full ? "calculation mode 3" : "calculation modes 0 to 2";
}

bool IsUntrained(const TokenDictionary& dictionary) {
  // All three must be zero: a dictionary whose messages yielded no token still has a message
  // count, so its reading matters.
  return dictionary.slotsUsed == 0 && dictionary.hamMessages == 0 && dictionary.spamMessages == 0;
}

bool ReadingDiffers(const TokenDictionary& dictionary, MessageReading run) {
  return !IsUntrained(dictionary) && dictionary.reading != run;
}

std::string ReadingMismatch(const char* path, MessageReading dictionary, MessageReading run) {
  return std::string(path) + " holds tokens read for " + ReadingPurpose(dictionary) +
         ", and this run reads messages for " + ReadingPurpose(run);
}

bool WarnOfOtherReading(const TokenDictionary& dictionary, const FilterSettings& settings,
                        OutputSink& out) {
  const MessageReading run = RunReading(settings);
  // A dictionary that is not loaded gets no warning, whatever reading it records.
  if (!dictionary.loaded || !ReadingDiffers(dictionary, run)) return false;
  out.Print("Dictionary %s: its scores here miss most of its evidence.\n",
            ReadingMismatch(dictionary.path, dictionary.reading, run).c_str());
  return true;
}

}  // namespace brenwick
