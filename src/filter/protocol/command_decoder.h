// Decodes the data of one packet from the agent into an event, checking it
// against the protocol's layout and our limits. No state: what the
// negotiation agreed is the session's business.
#pragma once

#include <string>
#include <string_view>

#include "filter/protocol/event.h"

namespace brenwick::milter {

// Fills event from a packet of command byte code (any but
// command::Negotiate) and data; event's views point into data. Returns
// false, with problem set to what the agent sent ("a header packet that is
// not NAME NUL VALUE NUL"), for a command the protocol does not have, a
// packet not laid out as its command's, or one beyond a limit of limits.h.
// event.awaitsReply is left to the caller.
bool DecodeCommand(char code, std::string_view data, Event& event, std::string& problem);

// A command byte for a log line: 'M', or 0x05 when not printable.
std::string CommandText(char command);

}  // namespace brenwick::milter
