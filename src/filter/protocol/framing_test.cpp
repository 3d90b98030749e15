/*
 * Checks the framing functions against each other and against bytes written out by hand, including
 * the edges of the length limit and input that stops early.
 */
#include "filter/protocol/framing.h"

#include <gtest/gtest.h>

#include <string>

#include "filter/protocol/limits.h"

namespace brenwick::milter {
namespace {

using namespace std::string_literals;

TEST(MilterFramingTest, WordsAreBigEndianBothWays) {
  for (const uint32_t value : {0u, 1u, 0xffu, 0x100u, 0x1fffffu, 0x80000000u, 0xffffffffu}) {
    std::string bytes;
    AppendUint32(bytes, value);
    ASSERT_EQ(bytes.size(), 4u) << value;
    EXPECT_EQ(ReadUint32(bytes), value) << value;
  }
  std::string bytes;
  AppendUint32(bytes, 0x01020304);
  // The round trip above would also pass if both functions used another byte order; fixed bytes
  // pin the order itself.
  EXPECT_EQ(bytes, "\x01\x02\x03\x04"s);
}

TEST(MilterFramingTest, FramesAtTheLimitAndBreaksAboveItAsSoonAsTheLengthIsKnown) {
  const std::string atLimit = [] {
    std::string out;
    // The command byte counts towards the length, so one data byte less than the maximum lands
    // exactly on the limit.
    AppendPacket(out, 'B', std::string(MaxPacketLength - 1, 'x'));
    return out;
  }();
  struct Case {
    const char* what;
    std::string bytes;
    Framing framing;
    size_t used;
  };
  // The bytes 00 10 00 01 are 1048577, one above MaxPacketLength.
  const Case cases[] = {
      {"a packet of the longest length", atLimit, Framing::Whole, 4 + MaxPacketLength},
      {"the same but its last byte", atLimit.substr(0, atLimit.size() - 1), Framing::Partial,
       4 + MaxPacketLength},
      {"one byte longer, only its length arrived", "\0\x10\0\x01"s, Framing::Broken, 4},
      {"the longest length a word holds", "\xff\xff\xff\xff"s, Framing::Broken, 4},
      {"a length of 0", "\0\0\0\0"s, Framing::Broken, 4},
      {"three bytes of a length", "\0\0\0"s, Framing::Partial, 4},
      {"an empty packet's length and command", "\0\0\0\x01N"s, Framing::Whole, 5},
  };
  for (const Case& c : cases) {
    PacketView packet;
    size_t used = 0;
    EXPECT_EQ(FramePacket(c.bytes, MaxPacketLength, packet, used), c.framing) << c.what;
    EXPECT_EQ(used, c.used) << c.what;
    // The packet is only set for Whole, so the other cases have nothing more to compare.
    if (c.framing != Framing::Whole) continue;
    // 5 is the 4 length bytes and the command byte.
    EXPECT_EQ(packet.data.size(), c.used - 5) << c.what;
    EXPECT_EQ(packet.data.data(), c.bytes.data() + 5) << c.what;  // in place
  }
}

TEST(MilterFramingTest, AppendsTextWithItsNulAndPacketsWithTheirLength) {
  std::string out;
  AppendText(out, "Subject");
  AppendText(out, "");
  EXPECT_EQ(out, "Subject\0\0"s);
  std::string packet;
  AppendPacket(packet, 'L', out);
  // 0x0a is 10: the command, the 7 letters of Subject and two NULs.
  EXPECT_EQ(packet, "\0\0\0\x0aLSubject\0\0"s);
}

}  // namespace
}  // namespace brenwick::milter
