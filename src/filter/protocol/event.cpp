/*
 * Gives each event kind a fixed text for log lines and tests. The strings are literals, so callers
 * may keep the pointer and never free it.
 */
#include "filter/protocol/event.h"

namespace brenwick::milter {

const char* EventName(EventKind kind) {
  // No default case, so a compiler that warns about unhandled enum values can point at a kind
  // added without a name.
  switch (kind) {
    case EventKind::Negotiation:
      return "negotiation";
    case EventKind::Macros:
      return "macros";
    case EventKind::Connect:
      return "connect";
    case EventKind::Helo:
      return "HELO";
    case EventKind::EnvelopeFrom:
      return "MAIL FROM";
    case EventKind::EnvelopeRecipient:
      return "RCPT TO";
    case EventKind::Data:
      return "DATA";
    case EventKind::Header:
      return "header";
    case EventKind::EndOfHeaders:
      return "end of headers";
    case EventKind::BodyChunk:
      return "body chunk";
    case EventKind::EndOfMessage:
      return "end of message";
    case EventKind::Abort:
      return "abort";
    case EventKind::Quit:
      return "quit";
    case EventKind::QuitNewConnection:
      return "quit for a new connection";
    case EventKind::UnknownCommand:
      return "unknown SMTP command";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

}  // namespace brenwick::milter
