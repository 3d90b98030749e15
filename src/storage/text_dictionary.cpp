#include "storage/text_dictionary.h"

#include <cstring>
#include <memory>

#include "dictionary/token_dictionary.h"
#include "message/line_reader.h"
#include "platform/buffered_file_writer.h"
#include "platform/clock.h"
#include "platform/file_replacement.h"
#include "platform/file_system.h"
#include "platform/output_sink.h"
#include "storage/count_text.h"
#include "text/text_helpers.h"

namespace brenwick {
namespace {

constexpr char Separator[] = "\t";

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

// Drops a final LF and a CR before it.
void StripLineEnd(char* line) {
  size_t length = std::strlen(line);
  if (length == 0 || line[length - 1] != '\n') return;
  line[--length] = '\0';
  if (length > 0 && line[length - 1] == '\r') line[length - 1] = '\0';
}

// Field `field` of line as a count. The count text buffer keeps its previous
// content when the field is missing, as GetField leaves it.
int32_t CountField(const char* line, int32_t field, char (&countText)[CountTextSize]) {
  GetField(line, Separator, field, countText, static_cast<int32_t>(sizeof countText));
  return CountFromText(countText);
}

}  // namespace

int WriteTextDictionary(const TokenDictionary& dictionary, OpenedFile& file) {
  auto writer = std::make_unique<BufferedFileWriter>(file);
  AppendLine(*writer, "Token", 5, dictionary.spamMessages, dictionary.hamMessages);
  for (int32_t slot = 0; slot < dictionary.slotsUsed; ++slot) {
    const TokenEntry& entry = dictionary.entries[static_cast<size_t>(slot)];
    if (entry.inUse != 1 || entry.text == nullptr) continue;
    AppendLine(*writer, entry.text, std::strlen(entry.text), entry.spamCount, entry.hamCount);
  }
  return writer->Flush() ? 1 : 0;
}

int ReadTextDictionary(TokenDictionary& dictionary, LineReader& reader, OutputSink& out) {
  char line[LineBufferSize];
  char token[TokenBufferSize];
  // Starts empty, so a header without TAB reads as counts of 0.
  char countText[CountTextSize] = "";

  if (reader.ReadLine(line, sizeof line) == 0) {
    dictionary.spamMessages = 0;
    dictionary.hamMessages = 0;
    return 0;
  }
  // The header's first field is not checked: any first line is the header.
  StripLineEnd(line);
  dictionary.spamMessages = CountField(line, 2, countText);
  dictionary.hamMessages = CountField(line, 3, countText);

  while (reader.ReadLine(line, sizeof line) != 0) {
    StripLineEnd(line);
    // A line without TAB holds no counts: it is not an entry.
    if (std::strchr(line, '\t') == nullptr) continue;
    // A token that does not fit leaves the buffer empty, and the line is skipped.
    GetField(line, Separator, 1, token, static_cast<int32_t>(sizeof token));
    if (token[0] == '\0') continue;
    const int32_t spamCount = CountField(line, 2, countText);
    const int32_t hamCount = CountField(line, 3, countText);
    AddLoadedEntry(dictionary, token, static_cast<int32_t>(std::strlen(token)), hamCount, spamCount,
                   out);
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
