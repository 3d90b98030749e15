/*
 * Builds and takes apart milter packets in memory, for both ends of a connection. The encoders
 * collect a packet's data in a local string and hand it to AppendPacket, which adds it to the end
 * of out, so successive calls form one stream. Going the other way, PacketReader collects received
 * bytes through Feed, and Next gives out packets whose data the decoders then split up. Malformed
 * data makes a decoder return nullopt. The views from DecodeHeader and FindMacro last only as long
 * as the bytes they were given.
 */
#include "milter_wire.h"

#include <libmilter/mfdef.h>

#include <utility>

namespace milter_wire {
namespace {

using brenwick::milter::AppendText;
using brenwick::milter::AppendUint32;
using brenwick::milter::ReadUint32;

// AppendText ends the text with a NUL, which the packet length counts: "client.test" is 11 bytes,
// and with the NUL and the command byte the length is 13.
void AppendTextPacket(std::string& out, char command, std::string_view text) {
  std::string data;
  AppendText(data, text);
  AppendPacket(out, command, data);
}

// prefix, then NAME NUL VALUE NUL: macros, headers and header actions.
void AppendFieldPacket(std::string& out, char command, std::string prefix, std::string_view name,
                       std::string_view value) {
  // prefix is taken by value and serves as the data buffer, so whatever the caller put there goes
  // ahead of the name.
  AppendText(prefix, name);
  AppendText(prefix, value);
  AppendPacket(out, command, prefix);
}

std::string NegotiationData(uint32_t version, uint32_t actions, uint32_t steps) {
  std::string data;
  AppendUint32(data, version);
  AppendUint32(data, actions);
  AppendUint32(data, steps);
  return data;
}

}  // namespace

void AppendOptionNegotiation(std::string& out, uint32_t version, uint32_t actions, uint32_t steps) {
  AppendPacket(out, SMFIC_OPTNEG, NegotiationData(version, actions, steps));
}

void AppendConnect(std::string& out, std::string_view host, std::string_view address,
                   uint16_t port) {
  std::string data;
  AppendText(data, host);
  data.push_back(SMFIA_INET);
  // The port goes high byte first whatever the machine's own order: 0x1234 becomes 0x12, 0x34.
  data.push_back(static_cast<char>(port >> 8));
  data.push_back(static_cast<char>(port & 0xff));
  AppendText(data, address);
  AppendPacket(out, SMFIC_CONNECT, data);
}

void AppendHelo(std::string& out, std::string_view name) {
  AppendTextPacket(out, SMFIC_HELO, name);
}

void AppendMail(std::string& out, std::string_view sender) {
  AppendTextPacket(out, SMFIC_MAIL, sender);
}

void AppendRecipient(std::string& out, std::string_view recipient) {
  AppendTextPacket(out, SMFIC_RCPT, recipient);
}

void AppendMacro(std::string& out, char step, std::string_view name, std::string_view value) {
  AppendFieldPacket(out, SMFIC_MACRO, std::string(1, step), name, value);
}

void AppendHeader(std::string& out, std::string_view name, std::string_view value) {
  AppendFieldPacket(out, SMFIC_HEADER, {}, name, value);
}

void AppendEndOfHeaders(std::string& out) { AppendPacket(out, SMFIC_EOH, {}); }

void AppendBody(std::string& out, std::string_view body) {
  // substr stops at the end of the body, so the last chunk needs no special case: MaxBodyChunk + 1
  // bytes give one full packet and one of a single byte.
  for (size_t at = 0; at < body.size(); at += MaxBodyChunk) {
    AppendPacket(out, SMFIC_BODY, body.substr(at, MaxBodyChunk));
  }
}

void AppendEndOfMessage(std::string& out) { AppendPacket(out, SMFIC_BODYEOB, {}); }

void AppendQuit(std::string& out) { AppendPacket(out, SMFIC_QUIT, {}); }

void PacketReader::Feed(std::string_view bytes) {
  // When every byte has been consumed, the buffer starts afresh without moving anything.
  if (start_ > 0 && start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  }
  buffer_.append(bytes);
}

std::optional<Packet> PacketReader::Next() {
  // A broken stream stays broken: with the length unusable, the start of the next packet can't be
  // found, and further Feed calls don't change that.
  if (broken_) return std::nullopt;
  PacketView view;
  size_t used = 0;
  const Framing framing =
      FramePacket(std::string_view(buffer_).substr(start_), maxLength_, view, used);
  if (framing == Framing::Broken) broken_ = true;
  if (framing != Framing::Whole) return std::nullopt;
  // The data is copied because view points into buffer_, which the erase below or a later Feed
  // changes.
  Packet packet{view.command, std::string(view.data)};
  // Only a whole packet moves start_, so a partial one stays in the buffer until Feed completes
  // it.
  start_ += used;
  // Keep the buffer from growing without end over a long connection.
  if (start_ > 64 * 1024) {
    // erase shifts the unread bytes to the front. Waiting for more than 65,536 consumed bytes
    // avoids doing that for each small packet.
    buffer_.erase(0, start_);
    start_ = 0;
  }
  return packet;
}

std::optional<Negotiated> DecodeOptionNegotiation(std::string_view data) {
  // Three words, then perhaps the macro lists the milter asks for.
  if (data.size() < 12) return std::nullopt;
  return Negotiated{ReadUint32(data), ReadUint32(data.substr(4)), ReadUint32(data.substr(8))};
}

std::optional<HeaderView> DecodeHeader(std::string_view data) {
  const size_t nameEnd = data.find('\0');
  if (nameEnd == std::string_view::npos) return std::nullopt;
  const size_t valueEnd = data.find('\0', nameEnd + 1);
  // The second NUL must be the last byte. In "Subject NUL space hi NUL" the NULs are at 7 and 11
  // of 12 bytes, so the value has 11 - 7 - 1 = 3 bytes. An empty name or value passes.
  if (valueEnd == std::string_view::npos || valueEnd + 1 != data.size()) return std::nullopt;
  return HeaderView{data.substr(0, nameEnd), data.substr(nameEnd + 1, valueEnd - nameEnd - 1)};
}

std::optional<HeaderAction> DecodeHeaderAction(char command, std::string_view data) {
  HeaderAction action;
  if (command == SMFIR_CHGHEADER || command == SMFIR_INSHEADER) {
    // Change and insert carry a 4-byte index ahead of the field. It must come off first, or
    // DecodeHeader would take its zero bytes for the end of the name.
    if (data.size() < 4) return std::nullopt;
    action.index = ReadUint32(data);
    data.remove_prefix(4);
  } else if (command != SMFIR_ADDHEADER) {
    return std::nullopt;
  }
  const std::optional<HeaderView> field = DecodeHeader(data);
  if (!field) return std::nullopt;
  action.name = field->name;
  action.value = field->value;
  return action;
}

void AppendNegotiationReply(std::string& out, const Negotiated& granted, uint32_t macroStage,
                            std::string_view macros) {
  std::string data = NegotiationData(granted.version, granted.actions, granted.steps);
  // Without macros the stage is left out too, and the data is just the three words, 12 bytes.
  if (!macros.empty()) {
    AppendUint32(data, macroStage);
    AppendText(data, macros);
  }
  AppendPacket(out, SMFIC_OPTNEG, data);
}

void AppendAddHeader(std::string& out, std::string_view name, std::string_view value) {
  AppendFieldPacket(out, SMFIR_ADDHEADER, {}, name, value);
}

void AppendChangeHeader(std::string& out, uint32_t index, std::string_view name,
                        std::string_view value) {
  std::string prefix;
  AppendUint32(prefix, index);
  AppendFieldPacket(out, SMFIR_CHGHEADER, std::move(prefix), name, value);
}

std::optional<std::string_view> FindMacro(std::string_view data, std::string_view name) {
  if (data.empty()) return std::nullopt;
  data.remove_prefix(1);  // the step's command byte
  while (!data.empty()) {
    const size_t nameEnd = data.find('\0');
    if (nameEnd == std::string_view::npos) return std::nullopt;
    const size_t valueEnd = data.find('\0', nameEnd + 1);
    if (valueEnd == std::string_view::npos) return std::nullopt;
    const std::string_view found = data.substr(0, nameEnd);
    // The size test comes first: it ensures at least two characters, so front and back have
    // something to read. For "i", "{i}" passes with 3 = 1 + 2, while "{ii}" has 4.
    const bool braced = found.size() == name.size() + 2 && found.front() == '{' &&
                        found.back() == '}' && found.substr(1, name.size()) == name;
    // The first match wins, and a pair cut short further on is then not noticed.
    if (found == name || braced) return data.substr(nameEnd + 1, valueEnd - nameEnd - 1);
    data.remove_prefix(valueEnd + 1);
  }
  return std::nullopt;
}

bool IsFinalReply(char command) {
  switch (command) {
    case SMFIR_CONTINUE:
    case SMFIR_ACCEPT:
    case SMFIR_REJECT:
    case SMFIR_TEMPFAIL:
    case SMFIR_DISCARD:
    case SMFIR_REPLYCODE:
    case SMFIR_CONN_FAIL:
    case SMFIR_SHUTDOWN:
      return true;
    default:
      return false;
  }
}

}  // namespace milter_wire
