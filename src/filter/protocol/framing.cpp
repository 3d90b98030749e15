/*
 * Writes and reads length-prefixed packets. AppendPacket puts the length word before command and
 * data; FramePacket reads it back and cuts the packet in place, copying nothing.
 */
#include "filter/protocol/framing.h"

#include "filter/protocol/limits.h"

namespace brenwick::milter {

void AppendUint32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

uint32_t ReadUint32(std::string_view bytes) {
  uint32_t value = 0;
  // The cast stops bytes of 0x80 and above from sign-extending into the higher bits.
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return value;
}

void AppendText(std::string& out, std::string_view text) {
  out.append(text);
  out.push_back('\0');
}

void AppendPacket(std::string& out, char command, std::string_view data) {
  AppendUint32(out, static_cast<uint32_t>(data.size() + 1));
  out.push_back(command);
  out.append(data);
}

Framing FramePacket(std::string_view bytes, size_t maxLength, PacketView& packet, size_t& used) {
  used = PacketLengthSize;
  if (bytes.size() < PacketLengthSize) return Framing::Partial;
  const uint32_t length = ReadUint32(bytes);
  // Tested before waiting for more bytes, so an oversized length is never buffered for.
  if (length == 0 || length > maxLength) return Framing::Broken;
  used = PacketLengthSize + size_t{length};
  if (bytes.size() < used) return Framing::Partial;
  packet.command = bytes[PacketLengthSize];
  // The length counts the command byte, hence one less for data.
  packet.data = bytes.substr(PacketLengthSize + 1, length - 1);
  return Framing::Whole;
}

}  // namespace brenwick::milter
