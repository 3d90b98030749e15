/*
 * Runs one milter connection as a state machine that does no I/O of its own. Receive buffers the
 * agent's bytes, Next takes one packet at a time from them and returns it as an event, Answer
 * queues the reply, and Sent records how much of the output has been written. While a reply is
 * owed, awaited_ holds the event's kind and Next returns nothing, which keeps replies in the order
 * of the commands. A protocol error ends the session for good and leaves its reason in failure_.
 */
#include "filter/protocol/session.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "filter/protocol/codes.h"
#include "filter/protocol/command_decoder.h"
#include "filter/protocol/framing.h"
#include "filter/protocol/limits.h"

namespace brenwick::milter {
namespace {

// Decoded bytes are dropped from the input once all of it is decoded, or
// once they are more than this: a long connection's input does not grow
// without end, and the bytes still unread are moved seldom.
constexpr size_t CompactAbove = 64 * 1024;

// Whether the agent waits for a reply to an event of kind under agreement.
bool RepliedTo(EventKind kind, const Agreement& agreement) {
  // Holds the step bit by which the agent gives up waiting for this kind of event; if that bit was
  // agreed, no reply is owed.
  uint32_t noReply = 0;
  switch (kind) {
    case EventKind::Connect:
      noReply = step::NoReplyConnect;
      break;
    case EventKind::Helo:
      noReply = step::NoReplyHelo;
      break;
    case EventKind::EnvelopeFrom:
      noReply = step::NoReplyEnvelopeFrom;
      break;
    case EventKind::EnvelopeRecipient:
      noReply = step::NoReplyEnvelopeRecipient;
      break;
    case EventKind::Data:
      noReply = step::NoReplyData;
      break;
    case EventKind::UnknownCommand:
      noReply = step::NoReplyUnknownCommand;
      break;
    case EventKind::Header:
      noReply = step::NoReplyHeader;
      break;
    case EventKind::EndOfHeaders:
      noReply = step::NoReplyEndOfHeaders;
      break;
    case EventKind::BodyChunk:
      noReply = step::NoReplyBody;
      break;
    case EventKind::EndOfMessage:
      // No step is consulted here: the end of a message is answered under any agreement.
      return true;
    case EventKind::Negotiation:  // answered by the session itself
    case EventKind::Macros:
    case EventKind::Abort:
    case EventKind::Quit:
    case EventKind::QuitNewConnection:
      return false;
  }
  return !agreement.HasStep(noReply);
}

std::string PacketLengthProblem(uint32_t length) {
  // The length counts the command byte, so even a packet without data has length 1.
  if (length == 0) return "the agent sent a packet of length 0";
  char line[120];
  std::snprintf(line, sizeof line, "the agent sent a packet of %u bytes, above the limit of %zu",
                length, MaxPacketLength);
  return line;
}

}  // namespace

void Session::Fail(std::string why) {
  ended_ = true;
  awaited_.reset();
  failure_ = std::move(why);
}

void Session::Compact() {
  // With 100,000 bytes held, 70,000 of them decoded, the erase moves the other 30,000 to the
  // front; with 10,000 decoded nothing moves yet.
  if (start_ == input_.size()) {
    input_.clear();
    start_ = 0;
  } else if (start_ > CompactAbove) {
    input_.erase(0, start_);
    start_ = 0;
  }
}

void Session::Receive(std::string_view bytes) {
  if (ended_) return;
  Compact();
  // Counts the new bytes before they are stored, so the buffer does not grow past the limit. Bytes
  // that arrive while a reply is owed pile up here too.
  const size_t unread = input_.size() - start_ + bytes.size();
  if (unread > MaxUnreadBytes) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "the agent sent %zu bytes the milter had not read, above the limit of %zu",
                  unread, MaxUnreadBytes);
    Fail(line);
    return;
  }
  input_.append(bytes);
}

std::optional<Event> Session::Negotiation(std::string_view data) {
  // An agent may negotiate again for the SMTP connection it passes on this
  // one after a quit for a new connection; otherwise only once.
  if (agreement_ && !reopened_) {
    Fail("the agent sent a second negotiation");
    return std::nullopt;
  }
  // Uses up the permission, so a further negotiation needs another quit for a new connection
  // first.
  reopened_ = false;
  const std::optional<Offer> offer = DecodeOffer(data);
  if (!offer) {
    Fail("the agent sent a negotiation packet of " + std::to_string(data.size()) +
         " bytes of data; it has 12");
    return std::nullopt;
  }
  std::string refusal;
  std::optional<Agreement> agreement = Negotiate(*offer, policy_, refusal);
  if (!agreement) {
    Fail(std::move(refusal));
    return std::nullopt;
  }
  AppendNegotiationAnswer(output_, *agreement);
  // The local agreement is moved from here, so the event below copies from agreement_ instead.
  agreement_ = std::move(agreement);
  Event event;
  event.kind = EventKind::Negotiation;
  event.offer = *offer;
  event.agreement = *agreement_;
  return event;
}

std::optional<Event> Session::Next() {
  if (ended_ || awaited_) return std::nullopt;
  // Has to come before the view is taken: erasing from input_ later would invalidate the packet
  // data that is decoded below.
  Compact();
  const std::string_view unread = std::string_view(input_).substr(start_);
  PacketView packet;
  size_t used = 0;
  switch (FramePacket(unread, MaxPacketLength, packet, used)) {
    case Framing::Partial:
      return std::nullopt;
    case Framing::Broken:
      Fail(PacketLengthProblem(ReadUint32(unread)));
      return std::nullopt;
    case Framing::Whole:
      break;
  }
  start_ += used;
  // Handled ahead of the agreement check, since this is the command that brings the agreement
  // about.
  if (packet.command == command::Negotiate) return Negotiation(packet.data);
  if (!agreement_) {
    Fail("the agent sent command " + CommandText(packet.command) + " before negotiating");
    return std::nullopt;
  }
  Event event;
  std::string problem;
  if (!DecodeCommand(packet.command, packet.data, event, problem)) {
    Fail("the agent sent " + problem);
    return std::nullopt;
  }
  // Any other command clears the flag, so a renewed negotiation has to follow the quit directly.
  reopened_ = event.kind == EventKind::QuitNewConnection;
  event.awaitsReply = RepliedTo(event.kind, *agreement_);
  if (event.awaitsReply) awaited_ = event.kind;
  // Ends the session without setting failure_, which sets an orderly quit apart from an error; the
  // event is still returned.
  if (event.kind == EventKind::Quit) ended_ = true;
  return event;
}

bool Session::Answer(const Reply& reply, std::string& problem) {
  if (ended_) {
    problem = "the session has ended";
    return false;
  }
  if (!awaited_) {
    // Lets a caller answer continue without first asking whether a reply is owed. Nothing is
    // queued, as the agent would take an extra packet for the answer to a later command.
    const bool plainContinue =
        reply.kind == ReplyKind::Continue && reply.smtpReply.empty() && reply.headerChanges.empty();
    if (plainContinue) return true;
    problem = "no reply is owed: the agent asked none for its last command";
    return false;
  }
  // A refused reply leaves awaited_ set and the output unchanged, so the caller can answer the
  // same event again.
  if (!CheckReply(reply, *awaited_, *agreement_, problem)) return false;
  AppendReply(output_, reply);
  awaited_.reset();
  return true;
}

void Session::Sent(size_t count) {
  // The count is capped at what is queued. With 21 bytes queued, Sent(8) moves sent_ to 8 and
  // keeps the buffer; a further Sent(13) reaches the end and empties it.
  sent_ += std::min(count, output_.size() - sent_);
  if (sent_ == output_.size()) {
    output_.clear();
    sent_ = 0;
  }
}

}  // namespace brenwick::milter
