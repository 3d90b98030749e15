/*
 * Turns the data of one agent packet into an Event. DecodeCommand sets the event's kind and hands
 * the data to the decoder for that command's layout. Macro, envelope and one-string packets are
 * cut at their NULs by SplitStrings, reached through SplitPacket, while connect and header packets
 * find their own NULs. The views stored in the event point into data, so data must outlive them.
 * When a decoder returns false, problem says why and the event may be partly filled.
 */
#include "filter/protocol/command_decoder.h"

#include <cstdio>

#include "filter/protocol/codes.h"
#include "filter/protocol/limits.h"

namespace brenwick::milter {
namespace {

std::string Oversized(const char* what, size_t size, size_t limit) {
  char line[160];
  std::snprintf(line, sizeof line, "%s of %zu bytes, above the limit of %zu", what, size, limit);
  return line;
}

// Two ways to fail, kept apart so that SplitPacket can word each one differently.
enum class Split { Whole, Unended, TooMany };

// Cuts data into its NUL-ended strings, at most maxCount of them (no data:
// no strings). Unended: the last byte is not a NUL.
Split SplitStrings(std::string_view data, size_t maxCount, std::vector<std::string_view>& strings) {
  strings.clear();
  // Checked before the loop because the loop relies on it: with a NUL at the end every find
  // succeeds. Without one, npos + 1 would wrap to 0 and remove_prefix would take nothing away.
  if (!data.empty() && data.back() != '\0') return Split::Unended;
  while (!data.empty()) {
    // Tested before the push, so exactly maxCount strings are still Whole and only one more gives
    // TooMany.
    if (strings.size() == maxCount) return Split::TooMany;
    const size_t end = data.find('\0');
    // Two NULs in a row give an empty string: "a", NUL, NUL is cut into "a" and "".
    strings.push_back(data.substr(0, end));
    data.remove_prefix(end + 1);
  }
  return Split::Whole;
}

// SplitStrings for a packet of strings, with problem set when it fails:
// limit names the most it takes ("64 strings").
bool SplitPacket(std::string_view data, size_t maxCount, std::vector<std::string_view>& strings,
                 const char* packet, const std::string& limit, std::string& problem) {
  switch (SplitStrings(data, maxCount, strings)) {
    case Split::Whole:
      return true;
    case Split::Unended:
      problem = std::string(packet) + " packet whose last string has no NUL";
      return false;
    case Split::TooMany:
      problem = std::string(packet) + " packet of more than " + limit;
      return false;
  }
  // None of the three Split values gets here; it gives the function a result on every path.
  return false;
}

// The first byte names the command the macros belong to, the rest alternates names and values:
// "Mi", NUL, "ABC", NUL gives macrosFor 'M' and one macro, i with the value ABC. The command byte
// alone is valid and gives no macros.
bool DecodeMacros(std::string_view data, Event& event, std::string& problem) {
  if (data.empty()) {
    problem = "a macro packet without the command it is for";
    return false;
  }
  event.macrosFor = data[0];
  std::vector<std::string_view> strings;
  // Each macro takes two strings, so 128 macros are 256 strings; the problem text still counts in
  // macros.
  if (!SplitPacket(data.substr(1), 2 * MaxMacrosPerPacket, strings, "a macro",
                   std::to_string(MaxMacrosPerPacket) + " macros", problem)) {
    return false;
  }
  // An odd count has to be refused here, since the loop below reads strings[i + 1] for each name.
  if (strings.size() % 2 != 0) {
    problem = "a macro packet whose last name has no value";
    return false;
  }
  // The loop appends, so macros left from an earlier use of the event must go first.
  event.macros.clear();
  for (size_t i = 0; i < strings.size(); i += 2) {
    if (strings[i].size() > MaxMacroNameLength) {
      problem = Oversized("a macro name", strings[i].size(), MaxMacroNameLength);
      return false;
    }
    if (strings[i + 1].size() > MaxMacroValueLength) {
      problem = Oversized("a macro value", strings[i + 1].size(), MaxMacroValueLength);
      return false;
    }
    event.macros.push_back({strings[i], strings[i + 1]});
  }
  return true;
}

// Layout: host name, NUL, family byte, then for a known family 2 port bytes and the NUL-ended
// address.
bool DecodeConnect(std::string_view data, Event& event, std::string& problem) {
  const size_t hostEnd = data.find('\0');
  // The second test catches a NUL that is the last byte, with no family byte after it.
  if (hostEnd == std::string_view::npos || hostEnd + 1 >= data.size()) {
    problem = "a connect packet without a host name and an address family";
    return false;
  }
  event.host = data.substr(0, hostEnd);
  const char familyByte = data[hostEnd + 1];
  // An unknown family comes alone, without port or address.
  if (familyByte == family::Unknown) {
    event.family = AddressFamily::Unknown;
    return true;
  }
  if (familyByte == family::Unix) {
    event.family = AddressFamily::Unix;
  } else if (familyByte == family::Inet4) {
    event.family = AddressFamily::Inet4;
  } else if (familyByte == family::Inet6) {
    event.family = AddressFamily::Inet6;
  } else {
    problem = "a connect packet of address family " + CommandText(familyByte);
    return false;
  }
  const std::string_view rest = data.substr(hostEnd + 2);
  // The search starts at 2 because port bytes may themselves be 0: port 25 is 0x00 0x19. The first
  // NUL from there must be the last byte, so an address cannot contain one, but it may be empty.
  if (rest.size() < 3 || rest.back() != '\0' || rest.find('\0', 2) != rest.size() - 1) {
    problem = "a connect packet whose port and address are not 2 bytes and a NUL-ended string";
    return false;
  }
  // The casts keep a byte of 0x80 or more from turning negative where char is signed. 0x1f 0x90
  // gives 31 * 256 + 144 = 8080.
  event.port = static_cast<uint16_t>(static_cast<unsigned char>(rest[0]) << 8 |
                                     static_cast<unsigned char>(rest[1]));
  event.address = rest.substr(2, rest.size() - 3);
  return true;
}

// A packet of exactly one NUL-ended string.
bool DecodeOneString(std::string_view data, std::string_view& text, const char* packet,
                     std::string& problem) {
  std::vector<std::string_view> strings;
  if (!SplitPacket(data, 1, strings, packet, "1 string", problem)) return false;
  // Empty data passes SplitPacket with no strings, so it is refused here; a lone NUL is one empty
  // string and is taken.
  if (strings.size() != 1) {
    problem = std::string(packet) + " packet without its string";
    return false;
  }
  text = strings[0];
  return true;
}

// Splits straight into event.arguments, which SplitStrings clears first. The limit counts the
// address together with its parameters.
bool DecodeEnvelope(std::string_view data, Event& event, const char* packet, std::string& problem) {
  if (!SplitPacket(data, MaxEnvelopeArguments, event.arguments, packet,
                   std::to_string(MaxEnvelopeArguments) + " strings", problem)) {
    return false;
  }
  if (event.arguments.empty()) {
    problem = std::string(packet) + " packet without an address";
    return false;
  }
  return true;
}

bool DecodeHeader(std::string_view data, Event& event, std::string& problem) {
  const size_t nameEnd = data.find('\0');
  // The second NUL must exist and be the last byte. If the name's NUL is the last byte, the search
  // returns npos and the packet is refused.
  if (nameEnd == std::string_view::npos || data.back() != '\0' ||
      data.find('\0', nameEnd + 1) != data.size() - 1) {
    problem = "a header packet that is not NAME NUL VALUE NUL";
    return false;
  }
  event.name = data.substr(0, nameEnd);
  // Leaves out the name, its NUL and the final NUL: "Subject", NUL, " hi", NUL is 12 bytes with
  // nameEnd 7, so the value has 12 - 7 - 2 = 3.
  event.value = data.substr(nameEnd + 1, data.size() - nameEnd - 2);
  if (event.name.size() > MaxHeaderNameLength) {
    problem = Oversized("a header name", event.name.size(), MaxHeaderNameLength);
    return false;
  }
  if (event.value.size() > MaxHeaderValueLength) {
    problem = Oversized("a header value", event.value.size(), MaxHeaderValueLength);
    return false;
  }
  return true;
}

}  // namespace

std::string CommandText(char command) {
  // Unsigned, so that a byte such as 0x80 prints as two hex digits and fits the 8-byte buffer.
  const auto byte = static_cast<unsigned char>(command);
  char text[8];
  // A space counts as unprintable here and comes out as 0x20.
  if (byte > 0x20 && byte < 0x7f) {
    std::snprintf(text, sizeof text, "'%c'", command);
  } else {
    std::snprintf(text, sizeof text, "0x%02x", byte);
  }
  return text;
}

bool DecodeCommand(char code, std::string_view data, Event& event, std::string& problem) {
  switch (code) {
    // This and the next four commands carry nothing the event needs, so their data is ignored, not
    // refused.
    case command::Abort:
      event.kind = EventKind::Abort;
      return true;
    case command::Quit:
      event.kind = EventKind::Quit;
      return true;
    case command::QuitNewConnection:
      event.kind = EventKind::QuitNewConnection;
      return true;
    case command::Data:
      event.kind = EventKind::Data;
      return true;
    case command::EndOfHeaders:
      event.kind = EventKind::EndOfHeaders;
      return true;
    case command::BodyChunk:
      event.kind = EventKind::BodyChunk;
      event.bytes = data;
      return true;
    case command::EndOfMessage:
      event.kind = EventKind::EndOfMessage;
      event.bytes = data;
      return true;
    case command::Macros:
      event.kind = EventKind::Macros;
      return DecodeMacros(data, event, problem);
    case command::Connect:
      event.kind = EventKind::Connect;
      return DecodeConnect(data, event, problem);
    case command::Helo:
      event.kind = EventKind::Helo;
      return DecodeOneString(data, event.name, "a HELO", problem);
    case command::UnknownCommand:
      event.kind = EventKind::UnknownCommand;
      return DecodeOneString(data, event.name, "an unknown-command", problem);
    case command::EnvelopeFrom:
      event.kind = EventKind::EnvelopeFrom;
      return DecodeEnvelope(data, event, "a MAIL FROM", problem);
    case command::EnvelopeRecipient:
      event.kind = EventKind::EnvelopeRecipient;
      return DecodeEnvelope(data, event, "an RCPT TO", problem);
    case command::Header:
      event.kind = EventKind::Header;
      return DecodeHeader(data, event, problem);
    default:
      // command::Negotiate lands here as well, which is why the caller must handle it before
      // calling.
      problem = "command " + CommandText(code) + ", which the protocol does not have";
      return false;
  }
}

}  // namespace brenwick::milter
