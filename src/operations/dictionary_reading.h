// Which reading of messages a dictionary's tokens came from, against the
// reading of the run that uses it (the calculation mode's: in full for mode 3,
// the specified way for 0 to 2). The two give different tokens for the same
// message: scoring with the other reading's dictionary misses most of its
// evidence, and training into it mixes two sets of tokens for good.
#pragma once

#include <string>

#include "message/message_reading.h"

namespace brenwick {

class OutputSink;
struct FilterSettings;
struct TokenDictionary;

// The reading of a run under these settings.
MessageReading RunReading(const FilterSettings& settings);

// What a reading is for, as the lines below name it: "calculation mode 3",
// "calculation modes 0 to 2".
const char* ReadingPurpose(MessageReading reading);

// Whether the dictionary holds nothing at all (no message trained, no
// token): such a dictionary is of any reading.
bool IsUntrained(const TokenDictionary& dictionary);

// Whether the dictionary holds tokens of a reading other than the run's. An
// empty dictionary (see IsUntrained) holds none.
bool ReadingDiffers(const TokenDictionary& dictionary, MessageReading run);

// What says so, for the command to finish its line with what it does about
// it: the path, what the dictionary was trained for and what the run reads
// for ("PATH holds tokens read for calculation mode 3, and this run reads
// messages for calculation modes 0 to 2").
std::string ReadingMismatch(const char* path, MessageReading dictionary, MessageReading run);

// For the commands that score with a loaded dictionary (-s, -v): when its
// reading differs from the run's, says so in one line to out ("Dictionary
// ...: its scores here miss most of its evidence."); the scoring goes on.
// Returns whether it said so.
bool WarnOfOtherReading(const TokenDictionary& dictionary, const FilterSettings& settings,
                        OutputSink& out);

}  // namespace brenwick
