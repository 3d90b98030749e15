/*
 * Turns a message's header fields into tokens, in the order they stand. AddHeaderTokens first asks
 * IsLeftOutField, then sends a Message-ID's domain straight to the counts, and cuts any other
 * field's name and decoded value into words, with PrefixOf choosing the value's tag. Field order
 * matters, since only the first Received line is dropped.
 */
#include "message/full/header_tokens.h"

#include "message/encoded_words.h"
#include "message/full/token_counts.h"
#include "message/full/words.h"

namespace brenwick {
namespace {

constexpr std::string_view LeftOutFields[] = {
    "Delivered-To", "Return-Path", "X-Original-To",  "Status", "X-Status",
    "X-Keywords",   "X-UID",       "Content-Length", "Lines",  "X-Brenwick-Score",
};
constexpr std::string_view LeftOutPrefixes[] = {"X-Spam", "X-Virus"};
constexpr std::string_view ReceivedField = "Received";
constexpr std::string_view MessageIdField = "Message-ID";
constexpr std::string_view MessageIdPrefix = "mid:";
// The recipients' fields and the prefix their words take.
struct TaggedField {
  std::string_view name;
  std::string_view prefix;
};
constexpr TaggedField RecipientFields[] = {{"To", "To:"}, {"Cc", "Cc:"}};

// The prefix of the field's words: a recipients' field's, or none.
std::string_view PrefixOf(std::string_view name) {
  for (const TaggedField& field : RecipientFields) {
    if (EqualsNoCase(name, field.name)) return field.prefix;
  }
  return {};
}

// The domain of a Message-ID value: after its last "@", up to ">" or white space.
std::string_view MessageIdDomain(std::string_view value) {
  const size_t at = value.rfind('@');
  if (at == std::string_view::npos) return {};
  size_t end = at + 1;
  while (end < value.size() && value[end] != '>' && !IsWordSeparator(value[end])) ++end;
  return value.substr(at + 1, end - at - 1);
}

}  // namespace

bool IsLeftOutField(std::string_view name, bool topmostReceived) {
  // The name is not looked at here, so the caller must set the flag for a Received field only.
  if (topmostReceived) return true;
  for (const std::string_view field : LeftOutFields) {
    if (EqualsNoCase(name, field)) return true;
  }
  for (const std::string_view prefix : LeftOutPrefixes) {
    if (StartsNoCase(name, prefix)) return true;
  }
  return false;
}

void AddHeaderTokens(const MimeEntity& message, TokenCounts& tokens, std::string& scratch) {
  bool receivedSeen = false;
  for (const MimeField& field : message.fields) {
    const bool received = EqualsNoCase(field.name, ReceivedField);
    // Must be worked out before receivedSeen is updated; the other way round no line would count
    // as topmost.
    const bool topmost = received && !receivedSeen;
    receivedSeen = receivedSeen || received;
    if (IsLeftOutField(field.name, topmost)) continue;
    if (EqualsNoCase(field.name, MessageIdField)) {
      const std::string_view domain = MessageIdDomain(field.value);
      if (!domain.empty()) tokens.Add(MessageIdPrefix, domain);
      continue;
    }
    // The name's words are never tagged, even for To and Cc.
    AddWords(field.name, {}, tokens);
    scratch = DecodeHeaderText(field.value);
    AddWords(scratch, PrefixOf(field.name), tokens);
  }
}

}  // namespace brenwick
