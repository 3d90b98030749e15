// The entry lines of a text dictionary, after its header, read and split in
// file order: on a thread of their own when reading ahead, so that reading and
// splitting the lines costs a load little more than the second core's time
// while the first enters the entries into the table.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/usable_cores.h"

namespace brenwick {

class LineReader;

// Gets each entry line's token and counts, in file order, on the calling
// thread.
using EntryLineSink =
    std::function<void(std::string_view token, int32_t spamCount, int32_t hamCount)>;

// Reads reader's remaining lines to the end, splitting each with
// SplitDictionaryLine, and hands every entry line (one with a TAB and a token
// that fits) to add. Returns once every line was read; whether a read failed
// is the reader's to say.
void ReadEntryLines(LineReader& reader, ReadAhead mode, const EntryLineSink& add);

}  // namespace brenwick
