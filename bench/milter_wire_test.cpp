/*
 * Checks the encoders, the packet reader and the decoders against each other and against bytes
 * written out by hand. Expected packets are std::string literals with the s suffix, because the
 * NULs inside them would end a plain C string. Table cases carry a name or print their input on
 * failure, since one test body runs many of them. Everything happens in memory, so the tests need
 * no milter and no connection.
 */
#include "milter_wire.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace milter_wire {
namespace {

using namespace std::string_literals;

// Serves the encoders that take nothing but out, which lets the table below call them inline.
std::string Encoded(void (*append)(std::string&)) {
  std::string out;
  append(out);
  return out;
}

TEST(MilterWireTest, EncodesEachPacketAsAgentsDo) {
  struct Case {
    const char* what;
    std::string got;
    std::string want;
  };
  std::string negotiation, connect, helo, mail, rcpt, macro, header;
  AppendOptionNegotiation(negotiation, 6, 0x1ff, 0x1fffff);
  // The length 0x1a is 26: the command, 12 bytes of host with its NUL, the family byte, 2 of port
  // and 10 of address with its NUL. The two port bytes differ, so a swapped order would fail.
  AppendConnect(connect, "client.test", "192.0.2.1", 0x1234);
  AppendHelo(helo, "client.test");
  AppendMail(mail, "<a@b.test>");
  AppendRecipient(rcpt, "<c@d.test>");
  AppendMacro(macro, 'E', "i", "4AB");
  AppendHeader(header, "Subject", " hi");
  // Some literals are split because an escape takes in the digits after it: \x1a followed directly
  // by C would be read as one hex number, and \0 followed by 4 as one octal number.
  const Case cases[] = {
      {"negotiation", negotiation, "\0\0\0\x0dO\0\0\0\x06\0\0\x01\xff\0\x1f\xff\xff"s},
      {"connect", connect,
       "\0\0\0\x1a"
       "Cclient.test\0"
       "4\x12\x34"
       "192.0.2.1\0"s},
      {"helo", helo, "\0\0\0\x0dHclient.test\0"s},
      {"mail", mail, "\0\0\0\x0cM<a@b.test>\0"s},
      {"recipient", rcpt, "\0\0\0\x0cR<c@d.test>\0"s},
      {"macro", macro,
       "\0\0\0\x08"
       "DEi\0"
       "4AB\0"s},
      {"header", header, "\0\0\0\x0dLSubject\0 hi\0"s},
      {"end of headers", Encoded(AppendEndOfHeaders), "\0\0\0\x01N"s},
      {"end of message", Encoded(AppendEndOfMessage),
       "\0\0\0\x01"
       "E"s},
      {"quit", Encoded(AppendQuit), "\0\0\0\x01Q"s},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(MilterWireTest, CutsTheBodyIntoChunksOfAtMost65535Bytes) {
  // The sizes sit on both sides of the chunk limit, where a loop that is off by one would lose a
  // byte or add an empty packet.
  for (const size_t size : {size_t{0}, size_t{1}, MaxBodyChunk - 1, MaxBodyChunk, MaxBodyChunk + 1,
                            3 * MaxBodyChunk + 7}) {
    std::string body(size, 'x');
    // Cycling letters make a lost or repeated stretch show in the content, not just in the length.
    for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + i % 26);
    std::string out;
    AppendBody(out, body);
    PacketReader reader;
    reader.Feed(out);
    std::string joined;
    size_t packets = 0;
    while (auto packet = reader.Next()) {
      EXPECT_EQ(packet->command, 'B') << size;
      EXPECT_LE(packet->data.size(), MaxBodyChunk) << size;
      EXPECT_FALSE(packet->data.empty()) << size;
      joined += packet->data;
      ++packets;
    }
    EXPECT_EQ(joined, body) << size;
    // Division rounded up: an empty body gives 0 packets, MaxBodyChunk gives 1, one byte more
    // gives 2, and 3 * MaxBodyChunk + 7 gives 4.
    EXPECT_EQ(packets, (size + MaxBodyChunk - 1) / MaxBodyChunk) << size;
    EXPECT_FALSE(reader.Broken()) << size;
  }
}

TEST(MilterWireTest, ReadsPacketsFedOneByteAtATime) {
  std::string stream;
  AppendPacket(stream, 'h', "X-Brenwick-Score\0 1.000000\0"s);
  AppendPacket(stream, 'c', {});
  AppendPacket(stream, 'y', "550 5.7.1 no\0"s);
  std::vector<Packet> packets;
  PacketReader reader;
  for (const char byte : stream) {
    // Next must hold back until a packet's last byte is in. Each finished packet leaves the buffer
    // fully consumed, so the following Feed also goes through the branch that clears it.
    reader.Feed(std::string_view(&byte, 1));
    while (auto packet = reader.Next()) packets.push_back(*packet);
  }
  ASSERT_EQ(packets.size(), 3u);
  EXPECT_EQ(packets[0].command, 'h');
  EXPECT_EQ(packets[0].data, "X-Brenwick-Score\0 1.000000\0"s);
  EXPECT_EQ(packets[1].command, 'c');
  EXPECT_EQ(packets[1].data, "");
  EXPECT_EQ(packets[2].data, "550 5.7.1 no\0"s);
  EXPECT_FALSE(reader.Next());
}

TEST(MilterWireTest, ALengthOfZeroOrBeyondTheLimitBreaksTheStream) {
  // Against a limit of 256 the lengths are 0, 0x7fffffff and 0x101, which is 257, the first value
  // too large.
  for (const std::string& stream : {"\0\0\0\0c"s,
                                    "\x7f\xff\xff\xff"
                                    "c"s,
                                    "\0\0\x01\x01h"s}) {
    PacketReader reader(256);
    reader.Feed(stream);
    // Feed only stores bytes. The length is judged in Next, so this call has to come before Broken
    // is checked.
    EXPECT_FALSE(reader.Next());
    EXPECT_TRUE(reader.Broken()) << testing::PrintToString(stream);
  }
  PacketReader reader(256);
  reader.Feed("\0\0\x01\0"s);  // 256: at the limit, incomplete
  EXPECT_FALSE(reader.Next());
  EXPECT_FALSE(reader.Broken());
}

TEST(MilterWireTest, DecodesNegotiationAndHeaderActions) {
  std::string data;
  AppendOptionNegotiation(data, 6, 0x11, 0x1800c3);
  // Skips the 4 length bytes and the command byte, leaving the 12 bytes of data the decoder
  // expects.
  const auto negotiated = DecodeOptionNegotiation(std::string_view(data).substr(5));
  ASSERT_TRUE(negotiated);
  EXPECT_EQ(negotiated->version, 6u);
  EXPECT_EQ(negotiated->actions, 0x11u);
  EXPECT_EQ(negotiated->steps, 0x1800c3u);
  // A milter that asks for macros sends more after the three words.
  EXPECT_TRUE(DecodeOptionNegotiation(data.substr(5) + "\0\0\0\x04{i}\0"s));
  // Eleven bytes leave the third word one byte short.
  EXPECT_FALSE(DecodeOptionNegotiation(std::string_view(data).substr(5, 11)));

  const auto added = DecodeHeaderAction('h', "X-Spam-Flag\0 YES\0"s);
  ASSERT_TRUE(added);
  EXPECT_EQ(added->name, "X-Spam-Flag");
  EXPECT_EQ(added->value, " YES");
  const auto changed = DecodeHeaderAction('m', "\0\0\0\x02X-Spam-Flag\0\0"s);
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->index, 2u);
  EXPECT_EQ(changed->value, "");
  // In turn: no value, no NUL at all, bytes after the second NUL, and no data.
  for (const std::string& bad : {"X\0"s, "X"s, "X\0v\0extra"s, ""s}) {
    EXPECT_FALSE(DecodeHeaderAction('h', bad)) << testing::PrintToString(bad);
  }
  // Three bytes can't hold the index.
  EXPECT_FALSE(DecodeHeaderAction('m', "\0\0\0"s));
  // The field itself is well formed here; it is the command that is no header action.
  EXPECT_FALSE(DecodeHeaderAction('c', "X\0v\0"s));
}

TEST(MilterWireTest, FramesAPacketInPlaceOrSaysHowManyBytesItNeeds) {
  struct Case {
    std::string bytes;
    Framing framing;
    // For a whole packet, the bytes it takes up; for a partial one, the total it needs. A length
    // of 5 gives 4 + 5 = 9 however much of the rest has arrived, and with the length itself
    // incomplete the answer is 4.
    size_t used;
    char command;
    std::string data;
  };
  const Case cases[] = {
      {""s, Framing::Partial, 4, 0, ""},
      {"\0\0\0"s, Framing::Partial, 4, 0, ""},
      {"\0\0\0\x05L"s, Framing::Partial, 9, 0, ""},
      {"\0\0\0\x05LSub"s, Framing::Partial, 9, 0, ""},
      {"\0\0\0\x01N"s, Framing::Whole, 5, 'N', ""},
      {"\0\0\0\x03Lab\0\0\0\x01N"s, Framing::Whole, 7, 'L', "ab"},
      {"\0\0\x01\0"s, Framing::Partial, 260, 0, ""},  // at the limit
      {"\0\0\x01\x01"s, Framing::Broken, 4, 0, ""},
      {"\0\0\0\0N"s, Framing::Broken, 4, 0, ""},
  };
  for (const Case& c : cases) {
    PacketView packet;
    size_t used = 0;
    const std::string what = testing::PrintToString(c.bytes);
    EXPECT_EQ(FramePacket(c.bytes, 256, packet, used), c.framing) << what;
    // For a broken packet only the framing result is checked, so used and data in those rows are
    // not compared.
    if (c.framing == Framing::Broken) continue;
    EXPECT_EQ(used, c.used) << what;
    if (c.framing != Framing::Whole) continue;
    EXPECT_EQ(packet.command, c.command) << what;
    EXPECT_EQ(packet.data, c.data) << what;
    // A view into the bytes, not a copy.
    EXPECT_EQ(packet.data.data(), c.bytes.data() + 5) << what;
  }
}

TEST(MilterWireTest, EncodesTheMiltersAnswersAsTheAgentDecodesThem) {
  std::string out;
  // Stage and list follow the three words: 12 + 4 + 4 bytes of data, against 12 in the next reply,
  // whose list is empty.
  AppendNegotiationReply(out, {6, 0x111, 0x1c038b}, 5, "{i}");
  AppendNegotiationReply(out, {2, 0x11, 0}, 5, "");
  AppendAddHeader(out, "X-Brenwick-Score", " 1.000000");
  // Four different bytes in the index make a wrong byte order visible.
  AppendChangeHeader(out, 0x01020304, "X-Spam-Flag", "");
  PacketReader reader;
  // All four packets arrive in one Feed, so each Next has to start where the one before ended.
  reader.Feed(out);
  auto packet = reader.Next();
  ASSERT_TRUE(packet);
  // As libmilter answers Postfix's offer for brenwick-milter.
  EXPECT_EQ(packet->data, "\0\0\0\x06\0\0\x01\x11\0\x1c\x03\x8b\0\0\0\x05{i}\0"s);
  packet = reader.Next();
  ASSERT_TRUE(packet);
  EXPECT_EQ(packet->data, "\0\0\0\x02\0\0\0\x11\0\0\0\0"s);
  packet = reader.Next();
  ASSERT_TRUE(packet);
  const auto added = DecodeHeaderAction(packet->command, packet->data);
  ASSERT_TRUE(added);
  EXPECT_EQ(packet->command, 'h');
  EXPECT_EQ(added->name, "X-Brenwick-Score");
  EXPECT_EQ(added->value, " 1.000000");
  packet = reader.Next();
  ASSERT_TRUE(packet);
  EXPECT_EQ(packet->data, "\x01\x02\x03\x04X-Spam-Flag\0\0"s);
  EXPECT_EQ(packet->command, 'm');
}

TEST(MilterWireTest, DecodesHeadersAndFindsMacrosAsAgentsSendThem) {
  struct HeaderCase {
    std::string data;
    bool ok;
    std::string name, value;
  };
  // An empty name or value is accepted, and a folded value keeps its line break and tab.
  const HeaderCase headers[] = {
      {"Subject\0 hi\0"s, true, "Subject", " hi"},
      {"Subject\0\0"s, true, "Subject", ""},
      {"Folded\0 a\n\tb\0"s, true, "Folded", " a\n\tb"},
      {"\0v\0"s, true, "", "v"},
      {"Subject\0 hi"s, false, "", ""},
      {"Subject"s, false, "", ""},
      {"Subject\0 hi\0more"s, false, "", ""},
      {""s, false, "", ""},
  };
  for (const HeaderCase& c : headers) {
    const auto field = DecodeHeader(c.data);
    const std::string what = testing::PrintToString(c.data);
    ASSERT_EQ(field.has_value(), c.ok) << what;
    if (!field) continue;
    EXPECT_EQ(field->name, c.name) << what;
    EXPECT_EQ(field->value, c.value) << what;
  }

  struct MacroCase {
    std::string data;
    const char* name;
    // nullopt means not found, which differs from a macro that was sent with an empty value.
    std::optional<std::string> value;
  };
  // In the third row the step byte is dropped, the pair j, x is skipped and "{i}" matches. The
  // fifth holds near misses only: "{ii}" is 4 long where 3 is needed, and "i}" and "{i" are 2.
  const MacroCase macros[] = {
      {"Ei\0Q1\0"s, "i", "Q1"},
      {"E{i}\0Q1\0"s, "i", "Q1"},
      {"Ej\0x\0{i}\0Q2\0"s, "i", "Q2"},
      {"E{i}\0\0"s, "i", ""},
      {"E{ii}\0x\0i}\0y\0{i\0z\0"s, "i", std::nullopt},
      {"Ej\0x\0{i}\0Q2"s, "i", std::nullopt},  // cut short
      {"E{i}"s, "i", std::nullopt},
      {"E"s, "i", std::nullopt},
      {""s, "i", std::nullopt},
  };
  for (const MacroCase& c : macros) {
    const auto value = FindMacro(c.data, c.name);
    const std::string what = testing::PrintToString(c.data);
    ASSERT_EQ(value.has_value(), c.value.has_value()) << what;
    if (value) {
      EXPECT_EQ(*value, *c.value) << what;
    }
  }
}

TEST(MilterWireTest, FinalRepliesAreTheOnesThatEndAStep) {
  for (int c = 0; c < 256; ++c) {
    // The replies are spelled out as characters, not through the SMFIR names, so the switch is
    // checked against the bytes on the wire. There are eight, one for each case in IsFinalReply.
    const bool final =
        std::string_view("cartdyf4").find(static_cast<char>(c)) != std::string_view::npos;
    EXPECT_EQ(IsFinalReply(static_cast<char>(c)), final && c != 0) << c;
  }
}

}  // namespace
}  // namespace milter_wire
