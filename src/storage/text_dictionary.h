// The text dictionary file, the default on-disk form of a dictionary:
//
//   Token TAB spamMessages TAB hamMessages CR LF
//   text TAB spamCount TAB hamCount CR LF        (one line per live entry)
//
// The header's first field names the reading that trained the file: "Token"
// for the specified one, "Token mode-3" for the full one. No other reader of
// the format (the mail server's own filter included) looks at that field, so a
// file of either reading loads everywhere.
//
// Counts are signed 32-bit decimals; spam comes before ham everywhere. There
// is no quoting or escaping. The file has CR LF line ends on every platform,
// and the reader accepts LF alone as well, so one file serves Linux and
// Windows alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace brenwick {

class Clock;
class FileSystem;
class OpenedFile;
class LineReader;
class OutputSink;
struct TokenDictionary;

// Fixed limits of the reader: a line is read in pieces of at most
// LineBufferSize - 1 bytes, each piece handled as a line of its own; a token
// of TokenBufferSize bytes or more does not fit and its line is skipped; a
// count field of CountTextSize bytes or more reads as 0.
inline constexpr size_t LineBufferSize = 1024;
inline constexpr size_t TokenBufferSize = 64;
inline constexpr size_t CountTextSize = 1024;

// The header's first field as a save writes it for each reading. A load
// takes the full reading from a first field of exactly FullReadingHeader,
// the specified one from anything else.
inline constexpr std::string_view SpecifiedReadingHeader = "Token";
inline constexpr std::string_view FullReadingHeader = "Token mode-3";

// One line of a text dictionary, split at its TABs. The token points into the
// line it was split from.
struct DictionaryLine {
  // Field 1 when it would fit a TokenBufferSize buffer with its NUL, else empty.
  std::string_view token;
  int32_t spamCount = 0;
  int32_t hamCount = 0;
};

// Splits line as the reader stored it: its text ends at its first NUL, and a
// final LF, with a CR before it, is not part of it. Fields are separated by
// TAB: token, spam count, ham count. A line with one TAB has no third field
// and its second serves as both counts; fields after the third are ignored.
// A count is its field read with CountFromText, as a copy of the field in a
// CountTextSize buffer would read: a field too long for it reads as 0.
// Returns false for a line without TAB, which holds no counts: fields are
// then empty and 0. The line is the caller's scratch: the byte after each
// count field (its TAB or the line end) is overwritten with a NUL.
bool SplitDictionaryLine(char* line, DictionaryLine& fields);

// Writes the header (its first field naming the dictionary's reading) and,
// in slot order, every in-use entry below slotsUsed.
// Returns 1 when every write succeeded, else 0.
int WriteTextDictionary(const TokenDictionary& dictionary, OpenedFile& file);

// Reads a text dictionary into the dictionary, which the caller has emptied:
// the header's counts become the message counts (0 when it has no TAB), its
// first field the reading (full for exactly FullReadingHeader followed by a
// TAB, else specified; specified for an empty file too), each
// further line with a TAB and a token of 1 to 63 bytes goes to AddLoadedEntry
// (the first line of a token wins), other lines are skipped. Counts are read
// with CountFromText. Returns 0 when there was nothing to read (both message
// counts are then 0), else 1. Prints only what AddLoadedEntry prints.
int ReadTextDictionary(TokenDictionary& dictionary, LineReader& reader, OutputSink& out);

// Replaces the file at the dictionary's path with the dictionary, atomically:
// a crash or a failed write leaves the old file in place. Prints nothing on
// success. Returns 1 when saved; 0 when not, after printing one line that
// names the path and the reason.
int SaveTextDictionary(TokenDictionary& dictionary, FileSystem& files, OutputSink& out);

// Loads the file at the dictionary's path into the emptied dictionary and
// prints the load's status lines ("Empty dictionary loaded" for an empty
// file; its time taken read from clock). Returns 1 when the file was read; 0
// when it could not be opened ("Loading Dictionary Failed." printed) or a
// read failed midway (a line naming the path and the reason printed): the
// dictionary is then empty.
int LoadTextDictionary(TokenDictionary& dictionary, FileSystem& files, Clock& clock,
                       OutputSink& out);

}  // namespace brenwick
