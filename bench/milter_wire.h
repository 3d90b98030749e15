// The milter protocol's framing, as a transfer agent speaks it: every packet
// is a 4-byte big-endian length (the command byte and its data), the command
// byte, then the data. Encoders for what an agent sends, a reader that cuts
// what a milter answers into packets, and decoders for the answers the load
// generator looks at; for the milter's side (bench's event-loop prototype),
// decoders for what an agent sends and encoders for the answers. No sockets
// here: the caller moves the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "filter/protocol/codes.h"
#include "filter/protocol/framing.h"
#include "filter/protocol/limits.h"

namespace milter_wire {

// The largest body chunk a milter takes in one packet.
inline constexpr size_t MaxBodyChunk = brenwick::milter::MaxBodyChunk;
// The protocol version a current agent offers.
inline constexpr uint32_t ProtocolVersion = brenwick::milter::ProtocolVersion;

struct Packet {
  char command = 0;
  std::string data;
};

// The framing is the filter's own (filter/protocol/framing.h): appends one
// packet (length, command, data), frames one in place.
using brenwick::milter::AppendPacket;
using brenwick::milter::FramePacket;
using brenwick::milter::Framing;
using brenwick::milter::PacketView;

// Agent to milter. Each appends its packet(s) to out.
void AppendOptionNegotiation(std::string& out, uint32_t version, uint32_t actions, uint32_t steps);
// A connection from host at an IPv4 address and port.
void AppendConnect(std::string& out, std::string_view host, std::string_view address,
                   uint16_t port);
void AppendHelo(std::string& out, std::string_view name);
void AppendMail(std::string& out, std::string_view sender);
void AppendRecipient(std::string& out, std::string_view recipient);
// One macro for the step command (e.g. 'E' for end of message).
void AppendMacro(std::string& out, char step, std::string_view name, std::string_view value);
// value as it stands after the colon.
void AppendHeader(std::string& out, std::string_view name, std::string_view value);
void AppendEndOfHeaders(std::string& out);
// The body in packets of at most MaxBodyChunk bytes; none for an empty body.
void AppendBody(std::string& out, std::string_view body);
void AppendEndOfMessage(std::string& out);
void AppendQuit(std::string& out);

// Cuts a byte stream into packets. A length of 0 or above maxLength marks
// the stream broken: nothing after it can be framed.
class PacketReader {
 public:
  explicit PacketReader(size_t maxLength = 16 * 1024 * 1024) : maxLength_(maxLength) {}
  void Feed(std::string_view bytes);
  // The next whole packet, if one has arrived.
  std::optional<Packet> Next();
  bool Broken() const { return broken_; }

 private:
  size_t maxLength_;
  std::string buffer_;
  size_t start_ = 0;
  bool broken_ = false;
};

// The milter's answer to option negotiation: what it takes of the offer.
struct Negotiated {
  uint32_t version = 0;
  uint32_t actions = 0;
  uint32_t steps = 0;
};
std::optional<Negotiated> DecodeOptionNegotiation(std::string_view data);

// A header action: add ('h'; index 0), change ('m') or insert ('i').
struct HeaderAction {
  uint32_t index = 0;
  std::string name;
  std::string value;
};
std::optional<HeaderAction> DecodeHeaderAction(char command, std::string_view data);

// Milter to agent.
// The answer to option negotiation; macros, when not empty, is the list of
// macro names (e.g. "{i}") asked for at the step numbered macroStage
// (libmilter's SMFIM_*), which the actions must then include SMFIF_SETSYMLIST for.
void AppendNegotiationReply(std::string& out, const Negotiated& granted, uint32_t macroStage,
                            std::string_view macros);
// Header actions, value as the agent is to write it after the colon.
void AppendAddHeader(std::string& out, std::string_view name, std::string_view value);
// Field index (from 1) of name changed to value; an empty value deletes it.
void AppendChangeHeader(std::string& out, uint32_t index, std::string_view name,
                        std::string_view value);

// Agent to milter, decoded. Views point into data.
struct HeaderView {
  std::string_view name;
  std::string_view value;
};
// A header packet's data: NAME NUL VALUE NUL, nothing after.
std::optional<HeaderView> DecodeHeader(std::string_view data);
// The value of macro name in a macro packet's data (the step's command
// byte, then NAME NUL VALUE NUL pairs). name is matched as sent and in
// braces ("i" finds "i" and "{i}"). None when absent or the data is cut short.
std::optional<std::string_view> FindMacro(std::string_view data, std::string_view name);

// Whether a reply ends a step: continue, accept, reject, tempfail, discard,
// a reply code, a connection failure or a shutdown (not an action or progress).
bool IsFinalReply(char command);

}  // namespace milter_wire
