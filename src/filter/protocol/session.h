// One milter connection's protocol as a value: the bytes the agent sent go
// in (Receive), the events come out one at a time (Next), the caller's
// replies go in (Answer) and the bytes to send come out (Output, Sent). No
// I/O, clock or thread inside; the event loop around it moves the bytes,
// keeps the timers and closes the socket once the session has ended.
//
// The session answers the negotiation itself, by the policy it was made
// with, and keeps what was agreed: an event of a step the agent was told
// to send without waiting for a reply awaits none, and no reply is sent
// for it. Every other event but macros, abort and the quits awaits one
// reply, and no further packet is decoded until it is given, as the agent
// sends nothing more until it has it.
//
// Invariants: input_[start_, end) holds what was received and not yet
// decoded, never more than MaxUnreadBytes; awaited_ is set exactly while a
// reply is owed; once ended_, nothing more is decoded or encoded (what
// Output holds may still be sent).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "filter/protocol/event.h"
#include "filter/protocol/negotiation.h"
#include "filter/protocol/reply.h"

namespace brenwick::milter {

class Session {
 public:
  explicit Session(NegotiationPolicy policy) : policy_(std::move(policy)) {}

  // Takes bytes the agent sent, split anyhow: the events are the same for
  // every split. Give at most MaxReceiveSize at once and take the events
  // before giving more: more than MaxUnreadBytes unread ends the session.
  void Receive(std::string_view bytes);

  // The next event, once its whole packet has arrived, when no reply is
  // owed and the session has not ended; none otherwise. Ends the session
  // on a packet beyond a limit of limits.h (as soon as its length has
  // arrived) or not laid out as its command's, on a command before the
  // negotiation or a second negotiation (but one that comes straight after
  // a quit for a new connection, which replaces the agreement), and on a
  // negotiation refused:
  // Failure() then says why. A quit is the last event. The event's views
  // are valid until the next Receive or Next.
  std::optional<Event> Next();

  // Whether the last event awaits its reply.
  bool AwaitsReply() const { return awaited_.has_value(); }

  // Encodes reply to the event that awaits one. Returns false, sending
  // nothing and leaving the reply owed, when the reply does not fit the
  // event or the agreement (problem says why; see CheckReply) or when no
  // reply is owed; except that a plain continue where none is owed is
  // taken and sends nothing, so that a caller may answer every event.
  bool Answer(const Reply& reply, std::string& problem);

  // The bytes to send, oldest first. Sent(count) drops the first count of
  // them once they are written.
  std::string_view Output() const { return std::string_view(output_).substr(sent_); }
  void Sent(size_t count);

  // Whether no event will come any more: the agent quit, or the session failed.
  bool Ended() const { return ended_; }
  // Why the session failed, one line for a log; empty unless it did.
  const std::string& Failure() const { return failure_; }
  // What the negotiation agreed, once it has.
  const std::optional<Agreement>& Agreed() const { return agreement_; }

 private:
  std::optional<Event> Negotiation(std::string_view data);
  void Fail(std::string why);
  // Drops the decoded bytes from input_ (moving what is left).
  void Compact();

  NegotiationPolicy policy_;
  std::optional<Agreement> agreement_;
  // The last event was a quit for a new connection: a negotiation may follow.
  bool reopened_ = false;
  std::string input_;
  size_t start_ = 0;
  std::optional<EventKind> awaited_;
  std::string output_;
  size_t sent_ = 0;
  bool ended_ = false;
  std::string failure_;
};

}  // namespace brenwick::milter
