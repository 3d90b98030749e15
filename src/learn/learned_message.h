// What learning keeps of one message: the identity that makes the copies of
// one message one message, and the tokens a training walk adds for it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "message/message_reading.h"

namespace brenwick {

struct FilterSettings;

// SHA-256 of the text the specified reading keeps of a message (its subject,
// then the body text, as brenwick -s reads them). The fields that differ
// between the copies that several recipients receive (Received, the
// verdict's fields, the envelope) are not in that text, and the line reader
// makes CR LF and LF one, so every copy of a message has one identity.
using MessageIdentity = std::array<uint8_t, 32>;

// The identity's first 8 bytes in lower-case hex (16 characters): how the
// learner names a message on its lines.
std::string IdentityText(const MessageIdentity& identity);

// A token and how many times it occurs in the message, as training counts
// it into its class.
struct LearnedToken {
  std::string text;
  int32_t occurrences = 0;
};

struct LearnedMessage {
  MessageIdentity identity{};
  // The reading the tokens come from: the run's (see RunReading).
  MessageReading reading = MessageReading::Specified;
  // In the order training adds them; each text once.
  std::vector<LearnedToken> tokens;
};

// Reads a whole message (its raw bytes, as a file or IMAP gives them) as a
// training walk reads a message that is not the first of the walk: under
// the settings' reading and HTML setting, every word a token of its own (no
// joined first pair).
LearnedMessage LearnMessage(std::string_view bytes, const FilterSettings& settings);

// The tokens as a journal keeps them, and back: a format byte, the number of
// tokens, then each token's length (1 to 255 bytes), its bytes and its
// occurrences (above 0), the numbers 32-bit little-endian. A token the form
// cannot hold (empty, longer than 255 bytes, no occurrence) is left out;
// LearnMessage makes none. A blob that does not decode (damaged, cut short,
// or with bytes after its last token) gives false and leaves tokens empty.
std::string EncodeLearnedTokens(const std::vector<LearnedToken>& tokens);
bool DecodeLearnedTokens(std::string_view blob, std::vector<LearnedToken>& tokens);

}  // namespace brenwick
