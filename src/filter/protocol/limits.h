// The bounds on what a milter session takes from an agent and gives back.
// A packet beyond one of them ends the session: nothing an agent sends can
// make the session hold more than MaxUnreadBytes of input or decode more
// than these counts.
#pragma once

#include <cstddef>

namespace brenwick::milter {

// The size of a packet's length word, which counts the command byte and data.
inline constexpr size_t PacketLengthSize = 4;
// The longest packet (command byte and data) taken from an agent. Body
// chunks are at most MaxBodyChunk bytes; a header field is one packet, and
// Postfix lets one grow to header_size_limit (100 KiB unless raised).
inline constexpr size_t MaxPacketLength = 1024 * 1024;
// The largest body chunk Postfix and Sendmail send in one packet.
inline constexpr size_t MaxBodyChunk = 65535;

// A header field's name (a line of mail is 998 bytes; Postfix takes lines of
// up to 2048) and its value.
inline constexpr size_t MaxHeaderNameLength = 4096;
inline constexpr size_t MaxHeaderValueLength = 512 * 1024;
// Macros in one packet, and the length of a macro's name and value. Postfix
// sends the five to seven of its milter_*_macros settings at each stage.
inline constexpr size_t MaxMacrosPerPacket = 128;
inline constexpr size_t MaxMacroNameLength = 256;
inline constexpr size_t MaxMacroValueLength = 16 * 1024;
// The address and its ESMTP parameters in an envelope packet.
inline constexpr size_t MaxEnvelopeArguments = 64;

// What a caller may give Receive at once. A caller that gives at most this
// and takes every event it can before it gives more holds at most one
// partial packet and one receipt: MaxUnreadBytes. Only an agent that sends
// on while a reply is owed (or a caller that does not take its events)
// reaches that, and the session ends.
inline constexpr size_t MaxReceiveSize = 1024 * 1024;
inline constexpr size_t MaxUnreadBytes = PacketLengthSize + MaxPacketLength + MaxReceiveSize;

// What a milter's reply may hold: header changes at the end of a message,
// and the text of an SMTP reply (RFC 5321: a reply line of 512 with its CR LF).
inline constexpr size_t MaxHeaderChanges = 256;
inline constexpr size_t MaxSmtpReplyLength = 510;
// A list of macro names the milter asks for at one stage ("{i} {auth_type}").
inline constexpr size_t MaxMacroRequestLength = 1024;

}  // namespace brenwick::milter
