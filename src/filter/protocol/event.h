// What a milter session saw the agent send: one event a packet. Its views
// point into the session's input and are valid until the session's next
// Receive or Next.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "filter/protocol/negotiation.h"

namespace brenwick::milter {

enum class EventKind : uint8_t {
  Negotiation,
  Macros,
  Connect,
  Helo,
  EnvelopeFrom,
  EnvelopeRecipient,
  Data,
  Header,
  EndOfHeaders,
  BodyChunk,
  EndOfMessage,
  Abort,
  Quit,
  QuitNewConnection,
  UnknownCommand,
};

// The event's name, for log lines and tests ("end of message").
const char* EventName(EventKind kind);

enum class AddressFamily : uint8_t { Unknown, Unix, Inet4, Inet6 };

struct Macro {
  std::string_view name;
  std::string_view value;
};

// One event. Only the fields of its kind are set.
struct Event {
  EventKind kind = EventKind::Abort;
  // Whether the session waits for the caller's Answer before the next event.
  bool awaitsReply = false;

  // Negotiation: the offer, and the agreement the session has answered with.
  Offer offer;
  Agreement agreement;

  // Macros: the command byte of the command they come before, and the
  // name-value pairs in the order sent (names as sent: "i" or "{i}").
  char macrosFor = 0;
  std::vector<Macro> macros;

  // Connect: the client's host name, its address family, port and address
  // (none for an unknown family; the socket's path for a Unix one).
  std::string_view host;
  AddressFamily family = AddressFamily::Unknown;
  uint16_t port = 0;
  std::string_view address;

  // Helo: the name given. Header: the field's name. UnknownCommand: the line.
  std::string_view name;
  // Header: the value, as the agent sends it (with its leading space only
  // when step::HeaderLeadingSpace was agreed).
  std::string_view value;
  // EnvelopeFrom, EnvelopeRecipient: the address, then its ESMTP parameters.
  std::vector<std::string_view> arguments;
  // BodyChunk: the chunk. EndOfMessage: the body's last bytes the agent put
  // into the end-of-message packet, mostly none.
  std::string_view bytes;
};

}  // namespace brenwick::milter
