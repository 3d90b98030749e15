#include "message/full/full_reading.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "message/base64.h"
#include "message/encoded_words.h"
#include "message/full/header_tokens.h"
#include "message/full/html_text.h"
#include "message/full/words.h"
#include "message/message_reader.h"
#include "platform/charset.h"
#include "text/line_reader.h"
#include "text/text_helpers.h"

namespace brenwick {
namespace {

// One read of the line reader; a longer line arrives in pieces, which the
// bytes join again.
constexpr size_t ReadSize = 65536;
// A base64 line is decoded on its own; longer ones are not base64 as mail
// writes it (76 characters a line).
constexpr size_t Base64LineSize = 2048;

constexpr std::string_view ContentTypeField = "Content-Type";
constexpr std::string_view DispositionField = "Content-Disposition";
constexpr std::string_view EncodingField = "Content-Transfer-Encoding";

// Quoted-printable of a whole body: "=XX" is the byte, "=" at a line's end
// joins the line to the next (a word broken there is whole again), any
// other "=" stays. The text between the "=" goes across whole.
void AppendQuotedPrintable(std::string_view body, std::string& out) {
  size_t at = 0;
  while (at < body.size()) {
    const size_t equals = body.find('=', at);
    if (equals == std::string_view::npos) {
      out.append(body.substr(at));
      return;
    }
    out.append(body.substr(at, equals - at));
    at = equals + 1;
    size_t next = at;
    while (next < body.size() && (body[next] == ' ' || body[next] == '\t' || body[next] == '\r')) {
      ++next;
    }
    if (next < body.size() && body[next] == '\n') {
      at = next + 1;
      continue;
    }
    if (at + 1 < body.size() && HexDigitValue(body[at]) >= 0 && HexDigitValue(body[at + 1]) >= 0) {
      out += static_cast<char>(HexDigitValue(body[at]) * 16 + HexDigitValue(body[at + 1]));
      at += 2;
      continue;
    }
    out += '=';
  }
}

// Base64 of a whole body, a line at a time: lines that are not valid base64
// add nothing, as in the specified reading.
void AppendBase64(std::string_view body, std::string& out) {
  char line[Base64LineSize];
  char decoded[Base64LineSize];
  size_t at = 0;
  while (at < body.size()) {
    const size_t end = std::min(body.find('\n', at), body.size());
    const size_t length = end - at;
    if (length < Base64LineSize) {
      std::memcpy(line, body.data() + at, length);
      line[length] = '\0';
      const int32_t bytes = DecodeBase64(line, decoded, static_cast<int32_t>(Base64LineSize));
      if (bytes > 0) out.append(decoded, static_cast<size_t>(bytes));
    }
    at = end + 1;
  }
}

// Speed device 33 (bench/SPEED_DEVICES.md): without it -c, -v in mode 3 1.10-1.17x (two cores).
// The working buffers of a thread's readings, kept from message to message:
// the message's bytes, the text being cut, and room for decoded values.
struct ReadingBuffers {
  // Room for `room` bytes of a message. Never filled in advance: only the
  // pages a message's bytes reach are touched.
  std::unique_ptr<char[]> bytes;
  size_t room = 0;
  std::string text;
  std::string scratch;
};

ReadingBuffers& ThreadBuffers() {
  thread_local ReadingBuffers buffers;
  return buffers;
}

class Walker {
 public:
  Walker(bool stripHtml, ReadingBuffers& buffers, TokenCounts& tokens)
      : stripHtml_(stripHtml), buffers_(buffers), tokens_(tokens) {}

  // Reads one entity's text; `message`: its header is a message's (the top
  // level, or an attached message), whose fields give tokens.
  void Entity(std::string_view text, int level, bool message) {
    MimeEntity entity;
    ParseEntity(text, entity);
    if (message) {
      AddHeaderTokens(entity, tokens_, buffers_.scratch);
    } else {
      for (const std::string_view name : {ContentTypeField, DispositionField}) {
        AddWords(DecodeHeaderText(FieldValue(entity, name)), {}, tokens_);
      }
    }
    const std::string_view contentType = FieldValue(entity, ContentTypeField);
    const std::string_view media = MediaType(contentType);
    if (StartsNoCase(media, "multipart/")) {
      if (level >= MaxMultipartLevels) return;
      for (const std::string_view part :
           SplitParts(entity.body, ParameterValue(contentType, "boundary"))) {
        Entity(part, level + 1, false);
      }
      return;
    }
    if (EqualsNoCase(media, "message/rfc822")) {
      if (level < MaxMultipartLevels) Entity(entity.body, level + 1, true);
      return;
    }
    if (!media.empty() && !StartsNoCase(media, "text/")) return;
    TextPart(entity, contentType, StartsNoCase(media, "text/html"));
  }

 private:
  void TextPart(const MimeEntity& entity, std::string_view contentType, bool html) {
    const std::string_view encoding = FieldValue(entity, EncodingField);
    std::string& decoded = buffers_.scratch;
    decoded.clear();
    if (ContainsNoCase(encoding, "base64")) {
      AppendBase64(entity.body, decoded);
    } else if (ContainsNoCase(encoding, "quoted-printable")) {
      AppendQuotedPrintable(entity.body, decoded);
    } else {
      decoded.assign(entity.body);
    }
    std::string& text = buffers_.text;
    text.clear();
    if (!AppendAsUtf8(ParameterValue(contentType, "charset"), decoded, text)) text.assign(decoded);
    if (html && stripHtml_) {
      // The decoded bytes are done with: their room takes the text.
      decoded.clear();
      AppendHtmlText(text, decoded);
      AddWords(decoded, {}, tokens_);
    } else {
      AddWords(text, {}, tokens_);
    }
  }

  const bool stripHtml_;
  ReadingBuffers& buffers_;
  TokenCounts& tokens_;
};

}  // namespace

void ReadTextInFull(std::string_view message, bool stripHtml, FullReading& work) {
  work.tokens.Clear();
  ReadingBuffers& buffers = ThreadBuffers();
  Walker(stripHtml, buffers, work.tokens).Entity(message.substr(0, FullReadingByteLimit), 1, true);
  // A large message's texts are not kept for the next one: the thread would
  // hold them for the rest of the run.
  for (std::string* buffer : {&buffers.text, &buffers.scratch}) {
    if (buffer->capacity() > FullReadingKeptBytes) *buffer = std::string();
  }
}

void ReadInFull(LineReader& reader, bool stripHtml, FullReading& work) {
  ReadingBuffers& buffers = ThreadBuffers();
  size_t held = 0;
  while (held < FullReadingByteLimit) {
    // Read in place: the room grows by what a read may store.
    if (buffers.room < held + ReadSize) {
      const size_t room = std::max(held + ReadSize, 2 * buffers.room);
      std::unique_ptr<char[]> grown = std::make_unique_for_overwrite<char[]>(room);
      if (held > 0) std::memcpy(grown.get(), buffers.bytes.get(), held);
      buffers.bytes = std::move(grown);
      buffers.room = room;
    }
    const size_t read = reader.ReadLine(buffers.bytes.get() + held, ReadSize);
    if (read == 0) break;
    held += read;
  }
  ReadTextInFull(std::string_view(buffers.bytes.get(), held), stripHtml, work);
  // Nor are its bytes, for the same reason.
  if (buffers.room > FullReadingKeptBytes) {
    buffers.bytes.reset();
    buffers.room = 0;
  }
}

}  // namespace brenwick
