#include "message/full/full_reading.h"

#include <algorithm>
#include <cstring>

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
// other "=" stays.
void AppendQuotedPrintable(std::string_view body, std::string& out) {
  for (size_t at = 0; at < body.size(); ++at) {
    const char c = body[at];
    if (c != '=') {
      out += c;
      continue;
    }
    size_t next = at + 1;
    while (next < body.size() && (body[next] == ' ' || body[next] == '\t' || body[next] == '\r')) {
      ++next;
    }
    if (next < body.size() && body[next] == '\n') {
      at = next;
      continue;
    }
    if (at + 2 < body.size() && HexDigitValue(body[at + 1]) >= 0 &&
        HexDigitValue(body[at + 2]) >= 0) {
      out += static_cast<char>(HexDigitValue(body[at + 1]) * 16 + HexDigitValue(body[at + 2]));
      at += 2;
      continue;
    }
    out += c;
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

class Walker {
 public:
  Walker(bool stripHtml, FullReading& work) : stripHtml_(stripHtml), work_(work) {}

  // Reads one entity's text; `message`: its header is a message's (the top
  // level, or an attached message), whose fields give tokens.
  void Entity(std::string_view text, int level, bool message) {
    MimeEntity entity;
    ParseEntity(text, entity);
    if (message) {
      AddHeaderTokens(entity, work_.tokens, work_.scratch);
    } else {
      for (const std::string_view name : {ContentTypeField, DispositionField}) {
        AddWords(DecodeHeaderText(FieldValue(entity, name)), {}, work_.tokens);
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
    std::string& decoded = work_.scratch;
    decoded.clear();
    if (ContainsNoCase(encoding, "base64")) {
      AppendBase64(entity.body, decoded);
    } else if (ContainsNoCase(encoding, "quoted-printable")) {
      AppendQuotedPrintable(entity.body, decoded);
    } else {
      decoded.assign(entity.body);
    }
    std::string& text = work_.text;
    text.clear();
    if (!AppendAsUtf8(ParameterValue(contentType, "charset"), decoded, text)) text.assign(decoded);
    if (html && stripHtml_) {
      // The decoded bytes are done with: their room takes the text.
      decoded.clear();
      AppendHtmlText(text, decoded);
      AddWords(decoded, {}, work_.tokens);
    } else {
      AddWords(text, {}, work_.tokens);
    }
  }

  const bool stripHtml_;
  FullReading& work_;
};

}  // namespace

void ReadTextInFull(std::string_view message, bool stripHtml, FullReading& work) {
  work.tokens.Clear();
  Walker(stripHtml, work).Entity(message.substr(0, FullReadingByteLimit), 1, true);
}

void ReadInFull(LineReader& reader, bool stripHtml, FullReading& work) {
  std::string& bytes = work.bytes;
  size_t& held = work.bytesHeld;
  held = 0;
  while (held < FullReadingByteLimit) {
    // Read in place: the room grows by what a read may store.
    if (bytes.size() < held + ReadSize) bytes.resize(std::max(held + ReadSize, 2 * bytes.size()));
    const size_t read = reader.ReadLine(bytes.data() + held, ReadSize);
    if (read == 0) break;
    held += read;
  }
  ReadTextInFull(std::string_view(bytes).substr(0, held), stripHtml, work);
  // A large message's buffers are not kept for the next one: a thread's
  // record would hold them for the rest of the run.
  for (std::string* buffer : {&work.bytes, &work.text, &work.scratch}) {
    if (buffer->capacity() > FullReadingKeptBytes) *buffer = std::string();
  }
  if (work.bytes.empty()) held = 0;
}

}  // namespace brenwick
