// The milter protocol's framing, the same both ways: every packet is a
// 4-byte big-endian length (of the command byte and the data), the command
// byte, then the data. Agents and milters alike are built on these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brenwick::milter {

// Appends value as 4 bytes, most significant first.
void AppendUint32(std::string& out, uint32_t value);
// The 4 bytes at the start of bytes, most significant first; bytes holds at
// least 4.
uint32_t ReadUint32(std::string_view bytes);
// Appends text and its terminating NUL.
void AppendText(std::string& out, std::string_view text);

// Appends one packet: length, command, data.
void AppendPacket(std::string& out, char command, std::string_view data);

// One packet framed in place: data points into the bytes it was cut from.
struct PacketView {
  char command = 0;
  std::string_view data;
};

enum class Framing { Whole, Partial, Broken };

// Frames the packet at the start of bytes. Whole: packet is set and used is
// its size on the wire (4 + length). Partial: more bytes are needed (at
// least used of them in all, once the length is known; else 4). Broken: a
// length of 0 or above maxLength, after which nothing can be framed; known
// as soon as the 4 length bytes are.
Framing FramePacket(std::string_view bytes, size_t maxLength, PacketView& packet, size_t& used);

}  // namespace brenwick::milter
