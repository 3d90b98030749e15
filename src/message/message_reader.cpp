#include "message/message_reader.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "message/base64.h"
#include "message/html_tag_stripper.h"
#include "message/message_text.h"
#include "message/quoted_printable.h"
#include "platform/file_system.h"
#include "text/text_helpers.h"

namespace brenwick {
namespace {

// One read holds at most LineSize - 1 characters; decoding never lengthens it.
constexpr size_t LineSize = 2048;
// A delimiter ("--" and the boundary; the close delimiter adds "--") and a
// media type hold at most 255 characters.
constexpr size_t DelimiterSize = 256;
constexpr size_t MediaTypeSize = 256;
// The top-level boundary is read into a delimiter-sized buffer.
constexpr size_t BoundarySize = DelimiterSize;
// The nested boundary is taken from between double quotes into this buffer.
constexpr int32_t QuotedBoundarySize = 2047;

constexpr char SubjectHeader[] = "Subject: ";
constexpr char MultipartHeader[] = "Content-Type: multipart";
constexpr char ContentTypeHeader[] = "Content-Type: ";
constexpr char EncodingHeader[] = "Content-Transfer-Encoding: ";
constexpr char BoundaryParameter[] = "boundary=";
constexpr char DelimiterDashes[] = "--";

template <size_t N>
constexpr size_t LengthOf(const char (&)[N]) {
  return N - 1;
}

template <size_t N>
bool StartsWith(const char* line, const char (&prefix)[N]) {
  return StartsWithNoCase(line, prefix, N - 1);
}

inline bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

enum class TransferEncoding { None, QuotedPrintable, Base64 };

// The encoding a "Content-Transfer-Encoding: " line names.
TransferEncoding EncodingOf(const char* line) {
  if (FindNoCase(line, "quoted-printable", -1, -1) != nullptr) {
    return TransferEncoding::QuotedPrintable;
  }
  if (FindNoCase(line, "base64", -1, -1) != nullptr) return TransferEncoding::Base64;
  return TransferEncoding::None;
}

// A multipart delimiter: the open form ("--" and the boundary); the close form
// is the open form followed by "--". Empty until set, when every line begins
// with it.
struct Delimiter {
  char text[DelimiterSize] = {};
  size_t length = 0;

  // Sets "--" followed by boundary; false, leaving the delimiter as it was,
  // when the close form would not fit in DelimiterSize - 1 characters.
  bool Set(const char* boundary) {
    const size_t boundaryLength = std::strlen(boundary);
    if (boundaryLength + 2 * LengthOf(DelimiterDashes) > DelimiterSize - 1) return false;
    std::memcpy(text, DelimiterDashes, LengthOf(DelimiterDashes));
    std::memcpy(text + LengthOf(DelimiterDashes), boundary, boundaryLength + 1);
    length = boundaryLength + LengthOf(DelimiterDashes);
    return true;
  }
  bool Opens(const char* line) const { return StartsWithNoCase(line, text, length); }
  bool Closes(const char* line) const {
    return Opens(line) && StartsWith(line + length, DelimiterDashes);
  }
};

// The state of reading one message, shared by every multipart level.
class MessageLines {
 public:
  MessageLines(LineReader& reader, ParsedMessage& message, bool stripHtml)
      : reader_(reader), message_(message), stripHtml_(stripHtml) {}

  // Reads the next line into line. False at the end of the file, and also
  // once the text is full: nothing after that point could change the text, so
  // the rest of the file is left unread.
  bool Next() {
    if (MessageTextFull(message_)) {
      stopped_ = true;
      return false;
    }
    return reader_.ReadLine(line, LineSize) != 0;
  }
  bool AtEnd() const { return stopped_ || reader_.AtEnd(); }

  // The current line decoded by encoding: the line itself, or the decoder's
  // output (a line that is not valid base64 decodes to nothing).
  const char* Decoded(TransferEncoding encoding) {
    switch (encoding) {
      case TransferEncoding::QuotedPrintable:
        DecodeQuotedPrintable(line, decoded_, LineSize);
        return decoded_;
      case TransferEncoding::Base64:
        DecodeBase64(line, decoded_, LineSize);
        return decoded_;
      case TransferEncoding::None:
        break;
    }
    return line;
  }

  ParsedMessage& Message() { return message_; }
  bool StripHtml() const { return stripHtml_; }

  char line[LineSize];
  // Scratch for one part header; only the current level uses them at a time.
  char mediaType[MediaTypeSize];
  char quotedBoundary[QuotedBoundarySize];

 private:
  LineReader& reader_;
  ParsedMessage& message_;
  const bool stripHtml_;
  bool stopped_ = false;
  char decoded_[LineSize];
};

// Media type of a "Content-Type: " line: the rest of the line up to its first
// semicolon or line end, cut to MediaTypeSize - 1 characters.
void CopyMediaType(const char* line, char* out) {
  const char* value = line + LengthOf(ContentTypeHeader);
  size_t length = 0;
  while (length < MediaTypeSize - 1 && value[length] != '\0' && value[length] != ';' &&
         !IsLineEnd(value[length])) {
    out[length] = value[length];
    ++length;
  }
  out[length] = '\0';
}

// Reads one multipart level whose parts open with `open`, from the current
// line on, appending the text of its text parts. `level` counts from 1.
void ReadMultipart(MessageLines& lines, const Delimiter& open, int level) {
  HtmlTagStripper stripper;
  char* const line = lines.line;

  // Preamble: up to the first delimiter.
  while (lines.Next()) {
    if (open.Opens(line)) break;
  }

  while (!lines.AtEnd()) {
    lines.mediaType[0] = '\0';
    // The nested delimiter is empty until a boundary line sets it; one that
    // would not fit leaves the part unreadable.
    Delimiter nested;
    bool nestedFits = true;
    TransferEncoding encoding = TransferEncoding::None;

    while (lines.Next()) {
      if (IsLineEnd(line[0])) break;
      if (StartsWith(line, ContentTypeHeader)) CopyMediaType(line, lines.mediaType);
      if (StartsWith(line, EncodingHeader)) encoding = EncodingOf(line);
      if (FindNoCase(line, BoundaryParameter, -1, -1) != nullptr) {
        // The boundary between the first two double quotes, or after a lone
        // one; none gives an empty boundary.
        lines.quotedBoundary[0] = '\0';
        GetField(line, "\"", 2, lines.quotedBoundary, QuotedBoundarySize);
        nestedFits = nested.Set(lines.quotedBoundary);
      }
    }

    const bool alternative = EqualsNoCase(lines.mediaType, "multipart/alternative");
    if (alternative && nestedFits && level < MaxMultipartLevels) {
      ReadMultipart(lines, nested, level + 1);
      // The lines after the nested level are read as the next part's header.
      continue;
    }

    const bool html = FindNoCase(lines.mediaType, "html", -1, -1) != nullptr;
    const bool text =
        EqualsNoCase(lines.mediaType, "text/plain") || EqualsNoCase(lines.mediaType, "text/html");
    // A text part's body is appended; any other part is passed over.
    while (lines.Next()) {
      if (open.Closes(line)) return;
      if (open.Opens(line)) break;
      if (!text) continue;
      const char* decoded = lines.Decoded(encoding);
      if (html && lines.StripHtml()) {
        stripper.StripLine(decoded, lines.Message());
      } else {
        AppendMessageText(lines.Message(), decoded);
      }
    }
  }
}

}  // namespace

void ReadMessageLines(LineReader& reader, ParsedMessage& message, bool stripHtml) {
  message.messageText[0] = '\0';
  message.textLength = 0;
  MessageLines lines(reader, message, stripHtml);
  char* const line = lines.line;

  bool multipart = false;
  char boundary[BoundarySize] = {};
  TransferEncoding encoding = TransferEncoding::None;
  // The header ends at a blank line, at the end of the file, or with a last
  // line that has no line end (which is not processed).
  while (reader.ReadLine(line, LineSize) != 0 && !IsLineEnd(line[0]) && !reader.AtEnd()) {
    if (StartsWith(line, SubjectHeader)) {
      const char* subject = line + LengthOf(SubjectHeader);
      const size_t length = std::strlen(subject);
      std::memcpy(message.messageText, subject, length + 1);
      message.textLength = static_cast<int32_t>(length);
    }
    if (StartsWith(line, MultipartHeader)) multipart = true;
    if (StartsWith(line, EncodingHeader)) encoding = EncodingOf(line);
    if (multipart) {
      GetHeaderParameter(line, BoundaryParameter, boundary, static_cast<int32_t>(BoundarySize));
    }
  }

  // A message without a usable boundary is read as a single part; so is one
  // whose boundary is too long for its delimiters.
  Delimiter open;
  if (multipart && boundary[0] != '\0' && open.Set(boundary)) {
    ReadMultipart(lines, open, 1);
    return;
  }
  while (lines.Next()) AppendMessageText(message, lines.Decoded(encoding));
}

void ReadMessageLinesAs(MessageReading reading, LineReader& reader, ParsedMessage& message,
                        bool stripHtml) {
  message.readInFull = reading == MessageReading::Full;
  if (message.readInFull) {
    message.messageText[0] = '\0';
    message.textLength = 0;
    ReadInFull(reader, stripHtml, message.full);
  } else {
    ReadMessageLines(reader, message, stripHtml);
  }
}

int ReadMessageAs(MessageReading reading, ParsedMessage& message, bool stripHtml, FileSystem& files,
                  SystemError* failure) {
  message.messageText[0] = '\0';
  message.textLength = 0;
  message.readInFull = false;
  message.full.tokens.Clear();
  int64_t size = -1;
  SystemError error;
  const std::unique_ptr<OpenedFile> file = files.OpenForReading(message.path, &size, error);
  if (!file) {
    if (failure != nullptr) *failure = error;
    return 0;
  }
  bool failed;
  {
    LineReader reader(*file, size);
    ReadMessageLinesAs(reading, reader, message, stripHtml);
    failed = reader.Failed();
    if (failed && failure != nullptr) *failure = reader.Error();
  }
  if (failed) {
    // A message read in part is not the message: it counts as unreadable.
    message.messageText[0] = '\0';
    message.textLength = 0;
    message.full.tokens.Clear();
    return 0;
  }
  return 1;
}

int ReadMessage(ParsedMessage& message, bool stripHtml, FileSystem& files, SystemError* failure) {
  return ReadMessageAs(MessageReading::Specified, message, stripHtml, files, failure);
}

}  // namespace brenwick
