#include "milter_wire.h"

#include <libmilter/mfdef.h>

namespace milter_wire {
namespace {

void AppendUint32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

uint32_t ReadUint32(std::string_view data) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(data[i]);
  return value;
}

// Text with its terminating NUL.
void AppendText(std::string& out, std::string_view text) {
  out.append(text);
  out.push_back('\0');
}

void AppendTextPacket(std::string& out, char command, std::string_view text) {
  std::string data;
  AppendText(data, text);
  AppendPacket(out, command, data);
}

}  // namespace

void AppendPacket(std::string& out, char command, std::string_view data) {
  AppendUint32(out, static_cast<uint32_t>(data.size() + 1));
  out.push_back(command);
  out.append(data);
}

void AppendOptionNegotiation(std::string& out, uint32_t version, uint32_t actions, uint32_t steps) {
  std::string data;
  AppendUint32(data, version);
  AppendUint32(data, actions);
  AppendUint32(data, steps);
  AppendPacket(out, SMFIC_OPTNEG, data);
}

void AppendConnect(std::string& out, std::string_view host, std::string_view address,
                   uint16_t port) {
  std::string data;
  AppendText(data, host);
  data.push_back(SMFIA_INET);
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
  std::string data(1, step);
  AppendText(data, name);
  AppendText(data, value);
  AppendPacket(out, SMFIC_MACRO, data);
}

void AppendHeader(std::string& out, std::string_view name, std::string_view value) {
  std::string data;
  AppendText(data, name);
  AppendText(data, value);
  AppendPacket(out, SMFIC_HEADER, data);
}

void AppendEndOfHeaders(std::string& out) { AppendPacket(out, SMFIC_EOH, {}); }

void AppendBody(std::string& out, std::string_view body) {
  for (size_t at = 0; at < body.size(); at += MaxBodyChunk) {
    AppendPacket(out, SMFIC_BODY, body.substr(at, MaxBodyChunk));
  }
}

void AppendEndOfMessage(std::string& out) { AppendPacket(out, SMFIC_BODYEOB, {}); }

void AppendQuit(std::string& out) { AppendPacket(out, SMFIC_QUIT, {}); }

void PacketReader::Feed(std::string_view bytes) {
  if (start_ > 0 && start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  }
  buffer_.append(bytes);
}

std::optional<Packet> PacketReader::Next() {
  if (broken_ || buffer_.size() - start_ < 4) return std::nullopt;
  const uint32_t length = ReadUint32(std::string_view(buffer_).substr(start_));
  if (length == 0 || length > maxLength_) {
    broken_ = true;
    return std::nullopt;
  }
  if (buffer_.size() - start_ - 4 < length) return std::nullopt;
  Packet packet;
  packet.command = buffer_[start_ + 4];
  packet.data = buffer_.substr(start_ + 5, length - 1);
  start_ += 4 + length;
  // Keep the buffer from growing without end over a long connection.
  if (start_ > 64 * 1024) {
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

std::optional<HeaderAction> DecodeHeaderAction(char command, std::string_view data) {
  HeaderAction action;
  if (command == SMFIR_CHGHEADER || command == SMFIR_INSHEADER) {
    if (data.size() < 4) return std::nullopt;
    action.index = ReadUint32(data);
    data.remove_prefix(4);
  } else if (command != SMFIR_ADDHEADER) {
    return std::nullopt;
  }
  // NAME NUL VALUE NUL, nothing after.
  const size_t nameEnd = data.find('\0');
  if (nameEnd == std::string_view::npos) return std::nullopt;
  const size_t valueEnd = data.find('\0', nameEnd + 1);
  if (valueEnd == std::string_view::npos || valueEnd + 1 != data.size()) return std::nullopt;
  action.name = data.substr(0, nameEnd);
  action.value = data.substr(nameEnd + 1, valueEnd - nameEnd - 1);
  return action;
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
