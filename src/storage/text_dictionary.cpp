#include "storage/text_dictionary.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "dictionary/token_dictionary.h"
#include "message/message_reading.h"
#include "platform/buffered_file_writer.h"
#include "platform/clock.h"
#include "platform/file_replacement.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "storage/count_text.h"
#include "text/line_reader.h"

namespace brenwick {
namespace {

// Speed device 24 (bench/SPEED_DEVICES.md): -s TRAIN text 32.3M -> 30.7M instructions.
// A little over the length of a typical entry line (a token of eight or so
// bytes, two small counts, two TABs and CR LF), by which a load guesses from
// the file's size how many entries are coming: a guess on the low side leaves
// the index to grow as before, one on the high side gives it a larger table
// than the load needs.
constexpr size_t TypicalLineBytes = 16;

void AppendCount(BufferedFileWriter& writer, int32_t count) {
  char text[CountDigitsSize];
  writer.Append(text, CountToText(count, text));
}

// The header and entry lines share one shape: first TAB spam TAB ham CR LF.
void AppendLine(BufferedFileWriter& writer, const char* first, size_t length, int32_t spam,
                int32_t ham) {
  writer.Append(first, length);
  writer.Append('\t');
  AppendCount(writer, spam);
  writer.Append('\t');
  AppendCount(writer, ham);
  writer.Append("\r\n", 2);
}

// Field [begin, end) of a line as a count. The field's end is overwritten
// with a NUL, so CountFromText reads the field alone (it would otherwise skip
// a TAB as white space and read the next field); a field too long for a
// count text buffer reads as 0.
int32_t CountOf(char* begin, char* end) {
  if (static_cast<size_t>(end - begin) > CountTextSize - 1) return 0;
  *end = '\0';
  return CountFromText(begin);
}

// The next TAB in [from, end), or end.
char* FieldEnd(char* from, char* end) {
  void* tab = std::memchr(from, '\t', static_cast<size_t>(end - from));
  return tab != nullptr ? static_cast<char*>(tab) : end;
}

// The most digits a count of the plain shape has: any such count fits in 32 bits.
constexpr int PlainCountDigits = 9;

// Reads the count of 1 to PlainCountDigits digits at `at`, moving past it;
// false when there is none, or more digits.
bool ReadPlainCount(const char*& at, int32_t& count) {
  int32_t value = 0;
  int digits = 0;
  for (; *at >= '0' && *at <= '9'; ++at) {
    if (++digits > PlainCountDigits) return false;
    value = value * 10 + (*at - '0');
  }
  count = value;
  return digits > 0;
}

// Speed device 27 (bench/SPEED_DEVICES.md): -s TRAIN text 30.7M -> 27.7M instructions.
// The shape of every line a save writes: token TAB digits TAB digits, then
// CR LF, LF or the line's end. Such a line is split here in one pass, without
// measuring it or cutting its fields; false for any other, which then goes
// the general way. Where the two meet they read a line alike.
bool SplitPlainLine(const char* line, DictionaryLine& fields) {
  const char* at = line;
  while (*at != '\t') {
    if (*at == '\0' || *at == '\n') return false;
    ++at;
  }
  const size_t tokenLength = static_cast<size_t>(at - line);
  ++at;
  int32_t spam = 0;
  int32_t ham = 0;
  if (!ReadPlainCount(at, spam) || *at++ != '\t' || !ReadPlainCount(at, ham)) return false;
  if (*at == '\r') ++at;
  if (*at == '\n') ++at;
  if (*at != '\0') return false;
  fields.token =
      tokenLength < TokenBufferSize ? std::string_view(line, tokenLength) : std::string_view();
  fields.spamCount = spam;
  fields.hamCount = ham;
  return true;
}

}  // namespace

int WriteTextDictionary(const TokenDictionary& dictionary, OpenedFile& file) {
  auto writer = std::make_unique<BufferedFileWriter>(file);
  const std::string_view header =
      dictionary.reading == MessageReading::Full ? FullReadingHeader : SpecifiedReadingHeader;
  AppendLine(*writer, header.data(), header.size(), dictionary.spamMessages,
             dictionary.hamMessages);
  for (int32_t slot = 0; slot < dictionary.slotsUsed; ++slot) {
    const TokenEntry& entry = dictionary.entries[static_cast<size_t>(slot)];
    if (entry.inUse != 1 || entry.text == nullptr) continue;
    AppendLine(*writer, entry.text, std::strlen(entry.text), entry.spamCount, entry.hamCount);
  }
  return writer->Flush() ? 1 : 0;
}

bool SplitDictionaryLine(char* line, DictionaryLine& fields) {
  fields = DictionaryLine{};
  if (SplitPlainLine(line, fields)) return true;
  size_t length = std::strlen(line);
  if (length > 0 && line[length - 1] == '\n') {
    --length;
    if (length > 0 && line[length - 1] == '\r') --length;
  }
  char* const end = line + length;
  char* const tokenEnd = FieldEnd(line, end);
  if (tokenEnd == end) return false;
  const size_t tokenLength = static_cast<size_t>(tokenEnd - line);
  if (tokenLength < TokenBufferSize) fields.token = std::string_view(line, tokenLength);

  // Cutting a count's field overwrites only the TAB, or the line end, behind
  // it: the fields after it stay as they were.
  char* const spamBegin = tokenEnd + 1;
  char* const spamEnd = FieldEnd(spamBegin, end);
  fields.spamCount = CountOf(spamBegin, spamEnd);
  if (spamEnd == end) {
    fields.hamCount = fields.spamCount;
    return true;
  }
  char* const hamBegin = spamEnd + 1;
  fields.hamCount = CountOf(hamBegin, FieldEnd(hamBegin, end));
  return true;
}

int ReadTextDictionary(TokenDictionary& dictionary, LineReader& reader, OutputSink& out) {
  char line[LineBufferSize];
  if (reader.ReadLine(line, sizeof line) == 0) {
    dictionary.spamMessages = 0;
    dictionary.hamMessages = 0;
    dictionary.reading = MessageReading::Specified;
    return 0;
  }
  // Any first line is the header, and one without TAB reads as counts of 0.
  // Its first field only names the reading: a file of the specified one may
  // have been written by any tool, with any word there.
  DictionaryLine fields;
  SplitDictionaryLine(line, fields);
  dictionary.spamMessages = fields.spamCount;
  dictionary.hamMessages = fields.hamCount;
  dictionary.reading =
      fields.token == FullReadingHeader ? MessageReading::Full : MessageReading::Specified;

  while (reader.ReadLine(line, sizeof line) != 0) {
    // A line without TAB is not an entry; nor is one whose token is empty or
    // too long.
    if (!SplitDictionaryLine(line, fields) || fields.token.empty()) continue;
    AddLoadedEntry(dictionary, fields.token.data(), static_cast<int32_t>(fields.token.size()),
                   fields.hamCount, fields.spamCount, out);
  }
  return 1;
}

int SaveTextDictionary(TokenDictionary& dictionary, FileSystem& files, OutputSink& out) {
  FileReplacement replacement(files);
  OpenedFile* file = replacement.Open(dictionary.path);
  bool saved = file != nullptr;
  if (saved) {
    // Commit also refuses a file whose writing failed, naming the reason.
    WriteTextDictionary(dictionary, *file);
    saved = replacement.Commit();
  }
  if (!saved) {
    out.Print("Saving Dictionary Failed: cannot write \"%s\" (%s)\n", dictionary.path,
              replacement.ErrorText().c_str());
    return 0;
  }
  return 1;
}

int LoadTextDictionary(TokenDictionary& dictionary, FileSystem& files, Clock& clock,
                       OutputSink& out) {
  const int64_t start = clock.Milliseconds();
  int64_t size = -1;
  SystemError error;
  const std::unique_ptr<OpenedFile> file = files.OpenForReading(dictionary.path, &size, error);
  if (!file) {
    out.PrintText("\nLoading Dictionary Failed.\n");
    return 0;
  }
  if (size > 0) ExpectLoadedEntries(dictionary, static_cast<size_t>(size) / TypicalLineBytes);
  const auto reader = std::make_unique<LineReader>(*file, size);
  const int read = ReadTextDictionary(dictionary, *reader, out);
  if (reader->Failed()) {
    // What was read is only part of the file: the load fails as a whole, so
    // that nothing saves the part over the file.
    out.Print("\nLoading Dictionary Failed: cannot read \"%s\" (%s)\n", dictionary.path,
              reader->Error().text.c_str());
    ResetDictionary(dictionary);
    return 0;
  }
  if (read == 0) {
    out.PrintText("\nEmpty dictionary loaded\n");
    return 1;
  }
  const int64_t elapsed = clock.Milliseconds() - start;
  out.PrintText("\nDictionary Load Status:\n");
  out.Print("Time Taken: %ld milliseconds\n", static_cast<long>(elapsed));
  out.Print("Dictionary Size: %ld tokens\n\n", static_cast<long>(dictionary.slotsUsed));
  return 1;
}

}  // namespace brenwick
