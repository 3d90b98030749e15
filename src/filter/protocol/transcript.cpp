/*
 * Plays the agent against a Session and writes the conversation down as text that tests can
 * compare. Drive feeds the pieces in, describes each event, asks the answerer for replies, and
 * splits the session's output back into packets to describe them too, keeping the raw bytes beside
 * the lines. Event text is built while the event is current, because its views point into the
 * session and end with the next Receive or Next.
 */
#include "filter/protocol/transcript.h"

#include <cstdio>

#include "filter/protocol/codes.h"
#include "filter/protocol/command_decoder.h"
#include "filter/protocol/framing.h"
#include "filter/protocol/session.h"

namespace brenwick::milter {
namespace {

std::string Words(uint32_t version, uint32_t actions, uint32_t steps) {
  // The longest text is 10 digits and twice " 0x" with 8 hex digits, 32 characters and the NUL, so
  // 64 bytes always hold it.
  char text[64];
  std::snprintf(text, sizeof text, "%u 0x%x 0x%x", version, actions, steps);
  return text;
}

std::string Joined(const std::vector<std::string_view>& strings) {
  std::string text;
  for (const std::string_view s : strings) text.append(text.empty() ? "" : " ").append(s);
  return text;
}

const char* FamilyName(AddressFamily family) {
  // There is no default case, so a compiler can warn when a family is added; the "?" below serves
  // a value outside the enumeration.
  switch (family) {
    case AddressFamily::Unknown:
      return "unknown";
    case AddressFamily::Unix:
      return "unix";
    case AddressFamily::Inet4:
      return "inet4";
    case AddressFamily::Inet6:
      return "inet6";
  }
  return "?";
}

std::string Details(const Event& event) {
  switch (event.kind) {
    case EventKind::Negotiation:
      return "offer " + Words(event.offer.version, event.offer.actions, event.offer.steps) +
             ", agreed " +
             Words(event.agreement.version, event.agreement.actions, event.agreement.steps);
    case EventKind::Macros: {
      std::string text = "for " + CommandText(event.macrosFor);
      for (const Macro& macro : event.macros) {
        text.append(" ").append(macro.name).append("=").append(macro.value);
      }
      return text;
    }
    case EventKind::Connect: {
      std::string text = std::string(event.host) + " " + FamilyName(event.family);
      // An unknown family is shown without address and port, as in "localhost unknown".
      if (event.family != AddressFamily::Unknown) {
        text += " " + std::string(event.address) + " port " + std::to_string(event.port);
      }
      return text;
    }
    case EventKind::Helo:
    case EventKind::UnknownCommand:
      return std::string(event.name);
    case EventKind::EnvelopeFrom:
    case EventKind::EnvelopeRecipient:
      return Joined(event.arguments);
    case EventKind::Header:
      return std::string(event.name) + "=" + std::string(event.value);
    case EventKind::BodyChunk:
    case EventKind::EndOfMessage:
      return std::string(event.bytes);
    case EventKind::Data:
    case EventKind::EndOfHeaders:
    case EventKind::Abort:
    case EventKind::Quit:
    case EventKind::QuitNewConnection:
      return {};
  }
  return {};
}

// The field of a header action: NAME NUL VALUE NUL, after index when indexed.
std::string HeaderAction(const char* what, std::string_view data, bool indexed) {
  std::string text = what;
  if (indexed) {
    // The index takes 4 bytes, which must be there before ReadUint32 reads them.
    if (data.size() < 4) return text + " (cut short)";
    text += " " + std::to_string(ReadUint32(data));
    data.remove_prefix(4);
  }
  const size_t nameEnd = data.find('\0');
  // The search comes first: a NUL found means data is not empty, which back() requires.
  if (nameEnd == std::string_view::npos || data.back() != '\0') return text + " (malformed)";
  // The 2 takes off the NUL after the name and the closing one: for "A NUL b NUL" the size is 4
  // and nameEnd 1, so the value is 1 byte from position 2.
  return text + " " + std::string(data.substr(0, nameEnd)) + "=" +
         std::string(data.substr(nameEnd + 1, data.size() - nameEnd - 2));
}

std::string NegotiationAnswer(std::string_view data) {
  if (data.size() < 12) return "negotiate (cut short)";
  std::string text = "negotiate " + Words(ReadUint32(data), ReadUint32(data.substr(4)),
                                          ReadUint32(data.substr(8)));
  data.remove_prefix(12);
  // After the three words come entries of a 4-byte number and a NUL-ended list, hence at least 5
  // bytes each. The search starts at 4 because the number itself contains zero bytes. For 00 00 00
  // 05 "{i}" NUL, end is 7, the list is 3 bytes and 8 are removed.
  while (data.size() >= 5) {
    const size_t end = data.find('\0', 4);
    text += ", macros at " + std::to_string(ReadUint32(data)) + " " +
            std::string(data.substr(4, end == std::string_view::npos ? end : end - 4));
    data.remove_prefix(end == std::string_view::npos ? data.size() : end + 1);
  }
  return text;
}

}  // namespace

std::string DescribeEvent(const Event& event) {
  std::string text = EventName(event.kind);
  const std::string details = Details(event);
  // Events without details, such as abort, or with empty ones, get no colon.
  if (!details.empty()) text += ": " + details;
  if (event.awaitsReply) text += " ?";
  return text;
}

std::string DescribeMilterPacket(char command, std::string_view data) {
  switch (command) {
    case reply::Negotiate:
      return NegotiationAnswer(data);
    case reply::Continue:
      return "continue";
    case reply::Accept:
      return "accept";
    case reply::Reject:
      return "reject";
    case reply::Tempfail:
      return "tempfail";
    case reply::Discard:
      return "discard";
    case reply::Skip:
      return "skip";
    case reply::ReplyCode:
      // The text ends before its NUL; if there is none, find gives npos and the whole data is
      // shown.
      return "reply " + std::string(data.substr(0, data.find('\0')));
    case reply::AddHeader:
      return HeaderAction("add header", data, false);
    case reply::ChangeHeader:
      return HeaderAction("change header", data, true);
    default:
      return "packet " + CommandText(command) + " of " + std::to_string(data.size()) + " bytes";
  }
}

Transcript Drive(const NegotiationPolicy& policy, const std::vector<std::string_view>& pieces,
                 const Answerer& answer) {
  Transcript transcript;
  Session session(policy);
  // Works on a copy of the view and drops the bytes from the session only at the end, as Sent
  // changes what Output returns. No length limit is passed to FramePacket, so packets of any size
  // are split.
  const auto takeOutput = [&] {
    std::string_view output = session.Output();
    transcript.sent.append(output);
    PacketView packet;
    size_t used = 0;
    while (FramePacket(output, std::string_view::npos, packet, used) == Framing::Whole) {
      transcript.lines.push_back("< " + DescribeMilterPacket(packet.command, packet.data));
      output.remove_prefix(used);
    }
    if (!output.empty()) transcript.lines.push_back("< (a partial packet)");
    session.Sent(session.Output().size());
  };
  for (const std::string_view piece : pieces) {
    session.Receive(piece);
    while (const std::optional<Event> event = session.Next()) {
      transcript.lines.push_back("> " + DescribeEvent(*event));
      // The session answers a negotiation by itself inside Next, so its reply is taken here,
      // directly below the event's line.
      takeOutput();
      if (!event->awaitsReply) continue;
      std::string problem;
      // A refused reply is noted with "!" and replaced by a plain continue. Were the reply left
      // owed, Next would give nothing more and the rest of the stream would go unread.
      if (!session.Answer(answer(*event), problem)) {
        transcript.lines.push_back("! " + problem);
        session.Answer(Reply{}, problem);
      }
      takeOutput();
    }
    takeOutput();  // a failure's last answers, if any
  }
  transcript.ended = session.Ended();
  transcript.failure = session.Failure();
  return transcript;
}

}  // namespace brenwick::milter
