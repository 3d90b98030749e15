// The milter's reply to one event, checked against what the negotiation
// agreed and encoded as the agent reads it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "filter/protocol/event.h"
#include "filter/protocol/negotiation.h"

namespace brenwick::milter {

enum class ReplyKind : uint8_t {
  Continue,
  // The message (or, before MAIL FROM, the connection) passes without more
  // filtering.
  Accept,
  Reject,
  Tempfail,
  // The message is accepted and dropped.
  Discard,
  // No more body: answers a body chunk, when step::Skip was agreed.
  Skip,
};

enum class HeaderChangeKind : uint8_t { Add, Change, Delete };

// One change to the message's header fields, at its end.
struct HeaderChange {
  HeaderChangeKind kind = HeaderChangeKind::Add;
  // Change, Delete: which field of the name, counted from 1 among the
  // fields of that name the agent holds.
  uint32_t index = 0;
  std::string name;
  // Add, Change: the value as the agent is to write it after the colon; a
  // line break in it is CR LF or LF followed by a space or tab (a fold). An
  // empty value of a Change deletes the field, as Delete does.
  std::string value;
};

struct Reply {
  Reply() = default;
  // A reply of kind, with its SMTP reply and header changes when given.
  Reply(ReplyKind replyKind, std::string reply = {}, std::vector<HeaderChange> changes = {})
      : kind(replyKind), smtpReply(std::move(reply)), headerChanges(std::move(changes)) {}

  ReplyKind kind = ReplyKind::Continue;
  // Reject, Tempfail: the SMTP reply the agent is to give, one line that
  // starts with a code of the reply's class ("550 5.7.1 Spam"); empty: the
  // agent's own.
  std::string smtpReply;
  // Only at the end of a message, applied in order before the final reply.
  std::vector<HeaderChange> headerChanges;
};

// Whether reply may answer an event of kind under agreement; problem says
// why not: a skip or header changes where they cannot go or were not
// agreed, a malformed SMTP reply, name or value, or a limit of limits.h.
bool CheckReply(const Reply& reply, EventKind kind, const Agreement& agreement,
                std::string& problem);

// Appends answer's packets: its header changes in order, then the final
// reply. answer has passed CheckReply.
void AppendReply(std::string& out, const Reply& answer);

}  // namespace brenwick::milter
