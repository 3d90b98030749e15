/*
 * Runs a Session from the agent's side: packets built by P go in, and the events, replies, sent
 * bytes and failure text that come out are compared with fixed expectations. Where a whole
 * conversation matters, Served or Drive returns it as a Transcript; where a single call matters, a
 * test holds the Session itself and calls Receive, Next, Answer and Sent. Such a test first takes
 * the negotiation event with Next, since the offer leads every stream that is to be served. The
 * agreed words 0x111 and 0x1c038b follow from FilterPolicy and AgentOffer together, so a change to
 * either alters the expected lines of several tests.
 */
#include "filter/protocol/session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter/protocol/codes.h"
#include "filter/protocol/filter_policy_test_support.h"
#include "filter/protocol/framing.h"
#include "filter/protocol/limits.h"
#include "filter/protocol/transcript.h"

namespace brenwick::milter {
namespace {

using namespace std::string_literals;

// The length in front is 4 bytes, highest first, and counts the command byte, so P('N', "") is the
// 5 bytes 00 00 00 01 'N'. data holds NULs, so a literal with one inside needs the s suffix;
// without it the conversion to std::string stops at the first NUL. A NUL before a digit is written
// \000, as in "Mi\0004B7C2", because an octal escape takes up to three digits and \04 would be a
// single byte.
std::string P(char command, const std::string& data) {
  std::string out;
  AppendPacket(out, command, data);
  return out;
}

// Postfix 3.7's offer (and Sendmail 8.17's): version 6, every action, every step.
const std::string AgentOffer = "\0\0\0\x0dO\0\0\0\x06\0\0\x01\xff\0\x1f\xff\xff"s;

// A milter that sees every step and answers every one.
NegotiationPolicy EveryStepPolicy() {
  // wantedSteps stays at its default, and against AgentOffer the agreement comes out as actions
  // 0x1 and steps 0x0. With no step bit agreed, each event that can await a reply does.
  NegotiationPolicy policy;
  policy.neededActions = action::AddHeaders;
  return policy;
}

// An empty Reply is the plain continue. Drive calls an answerer only for events that await a
// reply, so this is never asked about macros, an abort or a quit.
Reply ContinueAll(const Event&) { return {}; }

// Marks a message at its end as brenwick-milter does: the sender's verdict
// field deleted, ours added, accepted.
Reply MarkAsSpam(const Event& event) {
  // Header changes go out with the answer to the end of message, so earlier events get a plain
  // continue.
  if (event.kind != EventKind::EndOfMessage) return {};
  // The changes are sent in this order, ahead of the accept. The delete travels as a change of
  // header 1 to an empty value, which the transcript shows as "change header 1 X-Spam-Flag=". The
  // added values carry their own leading space, matching the headers that arrive with theirs under
  // this agreement.
  return {ReplyKind::Accept,
          {},
          {{HeaderChangeKind::Delete, 1, "X-Spam-Flag", ""},
           {HeaderChangeKind::Add, 0, "X-Brenwick-Score", " 99.000000"},
           {HeaderChangeKind::Add, 0, "X-Spam-Flag", " YES"}}};
}

// Gives the stream in one Receive, so it suits only streams within MaxReceiveSize; longer ones go
// through Cut and Drive.
Transcript Served(const NegotiationPolicy& policy, const std::string& stream,
                  const Answerer& answer = ContinueAll) {
  return Drive(policy, {stream}, answer);
}

// One message as Postfix sends it to brenwick-milter's answer: no connect,
// HELO, RCPT or DATA; macros before MAIL FROM, the end of headers and the
// end of message; the headers with their leading space, a folded one with
// a bare LF. Then a message broken off by RSET, and the end.
const std::string PostfixStream =
    AgentOffer + P('D', "Mi\0004B7C2\0{mail_addr}\0a@b.test\0"s) +
    P('M', "<a@b.test>\0SIZE=310\0"s) +
    P('L',
      "Received\0 from client.test (client.test [192.0.2.1])\n\tby mx.test (Postfix) with ESMTP "
      "id 4B7C2\0"s) +
    P('L', "Subject\0 hello\0"s) + P('L', "X-Spam-Flag\0 YES\0"s) + P('D', "Ni\0004B7C2\0"s) +
    P('N', "") + P('B', "Hello,\r\n\r\nthe body.\r\n") + P('D', "E{i}\0004B7C2\0"s) + P('E', "") +
    P('M', "<x@y.test>\0"s) + P('A', "") + P('Q', "");

// Checks the conversation both as text and as bytes, since the text alone would not show a wrong
// length or a missing NUL. In the expected bytes the first length, 0x15, is 21: the command, three
// 4-byte words, a 4-byte 5 and "{i}" with its NUL, that is 1 + 12 + 4 + 4.
TEST(MilterProtocolSessionTest, ServesPostfixAsLibmilterServesBrenwickMilter) {
  const Transcript transcript = Served(FilterPolicy(), PostfixStream, MarkAsSpam);
  // A line with > is an event and one with < a packet the session sent; a closing ? marks an event
  // that awaits a reply. Headers, the end of headers and the body chunk have none here, because
  // the agreed steps include their no-reply bits. The space after "Received=" belongs to the
  // value.
  const std::vector<std::string> lines = {
      "> negotiation: offer 6 0x1ff 0x1fffff, agreed 6 0x111 0x1c038b",
      "< negotiate 6 0x111 0x1c038b, macros at 5 {i}",
      "> macros: for 'M' i=4B7C2 {mail_addr}=a@b.test",
      "> MAIL FROM: <a@b.test> SIZE=310 ?",
      "< continue",
      "> header: Received= from client.test (client.test [192.0.2.1])\n\tby mx.test (Postfix) "
      "with ESMTP id 4B7C2",
      "> header: Subject= hello",
      "> header: X-Spam-Flag= YES",
      "> macros: for 'N' i=4B7C2",
      "> end of headers",
      "> body chunk: Hello,\r\n\r\nthe body.\r\n",
      "> macros: for 'E' {i}=4B7C2",
      "> end of message ?",
      "< change header 1 X-Spam-Flag=",
      "< add header X-Brenwick-Score= 99.000000",
      "< add header X-Spam-Flag= YES",
      "< accept",
      "> MAIL FROM: <x@y.test> ?",
      "< continue",
      "> abort",
      "> quit",
  };
  EXPECT_EQ(transcript.lines, lines);
  // Set by the quit at the end of the stream; the empty failure tells this from a session that
  // broke off.
  EXPECT_TRUE(transcript.ended);
  EXPECT_EQ(transcript.failure, "");
  // The bytes, as libmilter sends them to Postfix for the same answers.
  EXPECT_EQ(transcript.sent,
            "\0\0\0\x15O\0\0\0\x06\0\0\x01\x11\0\x1c\x03\x8b\0\0\0\x05{i}\0"
            "\0\0\0\x01"
            "c"
            "\0\0\0\x12m\0\0\0\x01X-Spam-Flag\0\0"
            "\0\0\0\x1dhX-Brenwick-Score\0 99.000000\0"
            "\0\0\0\x12hX-Spam-Flag\0 YES\0"
            "\0\0\0\x01"
            "a"
            "\0\0\0\x01"
            "c"s);
}

// Sendmail, to a milter that skips nothing and answers everything: macros
// before each command, an IPv6 client, an unknown SMTP command, a refused
// recipient, DATA, a header without its leading space; then the next SMTP
// connection on the same milter connection, from standard input (an
// unknown address family).
const std::string SendmailStream =
    AgentOffer + P('D', "Cj\0mx.example.test\0_\0client.test [2001:db8::1]\0"s) +
    P('C',
      "client.test\0"
      "6\x12\x34"
      "2001:db8::1\0"s) +
    P('D', "H{tls_version}\0TLSv1.3\0"s) + P('H', "client.test\0"s) + P('U', "HELP me\0"s) +
    P('D', "M{mail_mailer}\0esmtp\0{mail_addr}\0a@b.test\0"s) +
    P('M', "<a@b.test>\0BODY=8BITMIME\0"s) + P('R', "<nobody@d.test>\0"s) +
    P('R', "<c@d.test>\0"s) + P('D', "Ti\0u7QFxQ01\0"s) + P('T', "") + P('L', "Subject\0hello\0"s) +
    P('N', "") + P('B', "Hello,\r\n") + P('E', "") + P('K', "") + P('C', "localhost\0U"s) +
    P('Q', "");

Reply SendmailAnswers(const Event& event) {
  // arguments[0] is the address; ESMTP parameters, when there are any, follow it as further
  // strings.
  if (event.kind == EventKind::EnvelopeRecipient && event.arguments[0] == "<nobody@d.test>") {
    return {ReplyKind::Reject, "550 5.1.1 <nobody@d.test>... User unknown"};
  }
  if (event.kind == EventKind::EndOfMessage) {
    // No leading space in this value: under steps 0x0 the header values arrive without one too, as
    // "Subject=hello" shows.
    return {ReplyKind::Accept, {}, {{HeaderChangeKind::Add, 0, "X-Spam-Status", "No"}}};
  }
  return {};
}

// With no step bit agreed, the unknown command, DATA, each header and the body chunk all wait for
// an answer. The port bytes 0x12 0x34 are read highest first, giving 4660. After the quit for a
// new connection the next connect comes without a negotiation, and the earlier agreement still
// governs it.
TEST(MilterProtocolSessionTest, AnswersEveryStepOfSendmailsThatWasNotMadeNoReply) {
  const Transcript transcript = Served(EveryStepPolicy(), SendmailStream, SendmailAnswers);
  const std::vector<std::string> lines = {
      "> negotiation: offer 6 0x1ff 0x1fffff, agreed 6 0x1 0x0",
      "< negotiate 6 0x1 0x0",
      "> macros: for 'C' j=mx.example.test _=client.test [2001:db8::1]",
      "> connect: client.test inet6 2001:db8::1 port 4660 ?",
      "< continue",
      "> macros: for 'H' {tls_version}=TLSv1.3",
      "> HELO: client.test ?",
      "< continue",
      "> unknown SMTP command: HELP me ?",
      "< continue",
      "> macros: for 'M' {mail_mailer}=esmtp {mail_addr}=a@b.test",
      "> MAIL FROM: <a@b.test> BODY=8BITMIME ?",
      "< continue",
      "> RCPT TO: <nobody@d.test> ?",
      "< reply 550 5.1.1 <nobody@d.test>... User unknown",
      "> RCPT TO: <c@d.test> ?",
      "< continue",
      "> macros: for 'T' i=u7QFxQ01",
      "> DATA ?",
      "< continue",
      "> header: Subject=hello ?",
      "< continue",
      "> end of headers ?",
      "< continue",
      "> body chunk: Hello,\r\n ?",
      "< continue",
      "> end of message ?",
      "< add header X-Spam-Status=No",
      "< accept",
      "> quit for a new connection",
      "> connect: localhost unknown ?",
      "< continue",
      "> quit",
  };
  EXPECT_EQ(transcript.lines, lines);
  EXPECT_EQ(transcript.failure, "");
}

// An end of message may carry the last piece of the body, and its bytes must reach the caller with
// that event, not as a separate body chunk. The second one, sent straight after the first, carries
// a full MaxBodyChunk; the session takes it, as it does not check the order of the SMTP steps.
TEST(MilterProtocolSessionTest, KeepsTheBodyBytesAnEndOfMessageCarries) {
  const std::string stream = AgentOffer + P('M', "<a@b.test>\0"s) + P('L', "Subject\0 hi\0"s) +
                             P('N', "") + P('B', "first\r\n") + P('E', "last\r\n") +
                             P('E', std::string(MaxBodyChunk, 'e'));
  const Transcript transcript = Served(FilterPolicy(), stream);
  const std::vector<std::string> lines = {
      "> negotiation: offer 6 0x1ff 0x1fffff, agreed 6 0x111 0x1c038b",
      "< negotiate 6 0x111 0x1c038b, macros at 5 {i}",
      "> MAIL FROM: <a@b.test> ?",
      "< continue",
      "> header: Subject= hi",
      "> end of headers",
      "> body chunk: first\r\n",
      "> end of message: last\r\n ?",
      "< continue",
      "> end of message: " + std::string(MaxBodyChunk, 'e') + " ?",
      "< continue",
  };
  EXPECT_EQ(transcript.lines, lines);
  // The stream has no quit, so the session is still open when the bytes run out.
  EXPECT_FALSE(transcript.ended);
}

// Cuts stream at the given places.
std::vector<std::string_view> Cut(const std::string& stream, std::vector<size_t> at) {
  // The pieces are views into stream, which must outlive them; a temporary string would leave them
  // dangling.
  std::vector<std::string_view> pieces;
  size_t from = 0;
  // The end of the stream becomes the last cut, so the tail after the final place is kept. at is a
  // copy, and the caller's vector does not change.
  at.push_back(stream.size());
  for (const size_t to : at) {
    // The places must ascend, or to - from would wrap. Cutting 20 bytes at {7} gives bytes 0 to 6
    // and 7 to 19; a cut at 0 or at the end gives an empty piece as well.
    pieces.push_back(std::string_view(stream).substr(from, to - from));
    from = to;
  }
  return pieces;
}

// The run with the whole stream in one piece is the reference, and each other split must give an
// equal transcript: the same lines, bytes and failure.
TEST(MilterProtocolSessionTest, GivesTheSameEventsAndBytesForEverySplitOfTheStream) {
  struct Case {
    const char* what;
    NegotiationPolicy policy;
    std::string stream;
    Answerer answer;
  };
  // The second header lacks its closing NUL, so the session fails there. The failure, too, must
  // come at the same point however the bytes are split, and the end of headers after it must never
  // show up.
  const std::string broken = AgentOffer + P('M', "<a@b.test>\0"s) + P('L', "Subject\0 hi\0"s) +
                             P('L', "Subject\0no end"s) + P('N', "");
  const Case cases[] = {
      {"Postfix", FilterPolicy(), PostfixStream, MarkAsSpam},
      {"Sendmail", EveryStepPolicy(), SendmailStream, SendmailAnswers},
      {"a malformed header midway", FilterPolicy(), broken, MarkAsSpam},
  };
  for (const Case& c : cases) {
    const Transcript whole = Served(c.policy, c.stream, c.answer);
    // Keeps the comparisons below from passing on two nearly empty transcripts. The broken stream
    // gives the fewest lines, 5: two for the negotiation, two for MAIL FROM and one for the good
    // header.
    ASSERT_GT(whole.lines.size(), 4u) << c.what;
    std::vector<size_t> everyByte;
    // Starts at 1, as a cut at 0 would only add an empty piece; each piece is then one byte, so
    // even the 4-byte length arrives in parts.
    for (size_t i = 1; i < c.stream.size(); ++i) everyByte.push_back(i);
    EXPECT_EQ(Drive(c.policy, Cut(c.stream, everyByte), c.answer), whole) << c.what;
    std::vector<size_t> sevens;
    for (size_t i = 7; i < c.stream.size(); i += 7) sevens.push_back(i);
    EXPECT_EQ(Drive(c.policy, Cut(c.stream, sevens), c.answer), whole) << c.what;
    // Both ends are included, so an empty Receive before or after the stream is covered as well.
    for (size_t at = 0; at <= c.stream.size(); ++at) {
      EXPECT_EQ(Drive(c.policy, Cut(c.stream, {at}), c.answer), whole)
          << c.what << " cut at " << at;
    }
  }
}

// Each step is tried under two opposite agreements: one where only its own no-reply bit is wanted,
// and one where every step bit but that one is. A bit tied to the wrong event fails one of the
// two.
TEST(MilterProtocolSessionTest, AStepMadeNoReplyGetsNoneAndOthersGetTheirReply) {
  struct Case {
    const char* what;
    std::string packet;
    uint32_t noReply;
  };
  const Case cases[] = {
      {"connect", P('C', "h\0U"s), step::NoReplyConnect},
      {"HELO", P('H', "h\0"s), step::NoReplyHelo},
      {"MAIL FROM", P('M', "<a@b>\0"s), step::NoReplyEnvelopeFrom},
      {"RCPT TO", P('R', "<c@d>\0"s), step::NoReplyEnvelopeRecipient},
      {"DATA", P('T', ""), step::NoReplyData},
      {"unknown command", P('U', "X\0"s), step::NoReplyUnknownCommand},
      {"header", P('L', "A\0b\0"s), step::NoReplyHeader},
      {"end of headers", P('N', ""), step::NoReplyEndOfHeaders},
      {"body chunk", P('B', "x"), step::NoReplyBody},
  };
  for (const Case& c : cases) {
    NegotiationPolicy noReply;
    noReply.wantedSteps = c.noReply;
    NegotiationPolicy allButThis;
    allButThis.wantedSteps = step::All & ~c.noReply;
    // The packet is there twice so that the second shows whether decoding goes on or waits after
    // the first.
    const std::string stream = AgentOffer + c.packet + c.packet;
    // The two events come at once, neither answered.
    Session session(noReply);
    session.Receive(stream);
    ASSERT_TRUE(session.Next()) << c.what;
    // Drops the answer to the negotiation, so that Output below shows only what the tested events
    // cause.
    session.Sent(session.Output().size());
    for (int i = 0; i < 2; ++i) {
      const std::optional<Event> event = session.Next();
      ASSERT_TRUE(event) << c.what;
      EXPECT_FALSE(event->awaitsReply) << c.what;
    }
    EXPECT_FALSE(session.AwaitsReply()) << c.what;
    std::string problem;
    EXPECT_TRUE(session.Answer({}, problem)) << c.what;  // a plain continue is taken
    // Only a plain continue is forgiven where no reply is owed; a reject would have no event to
    // apply to, so it is refused and nothing is queued.
    EXPECT_FALSE(session.Answer({ReplyKind::Reject}, problem)) << c.what;
    EXPECT_EQ(problem, "no reply is owed: the agent asked none for its last command");
    EXPECT_EQ(session.Output(), "") << c.what;
    // Without the bit, the first waits for its reply before the second is decoded.
    Session answering(allButThis);
    answering.Receive(stream);
    ASSERT_TRUE(answering.Next()) << c.what;
    answering.Sent(answering.Output().size());
    const std::optional<Event> first = answering.Next();
    ASSERT_TRUE(first) << c.what;
    EXPECT_TRUE(first->awaitsReply) << c.what;
    // The second packet has already been received whole; only the owed reply holds it back.
    EXPECT_FALSE(answering.Next()) << c.what;
    // A tempfail, not a continue, so that the byte checked next can only come from this answer.
    EXPECT_TRUE(answering.Answer({ReplyKind::Tempfail}, problem)) << c.what << ": " << problem;
    EXPECT_EQ(answering.Output(), "\0\0\0\x01t"s) << c.what;
    EXPECT_TRUE(answering.Next()) << c.what;
    EXPECT_TRUE(answering.AwaitsReply()) << c.what;
  }
  // The end of message is answered whatever was agreed.
  NegotiationPolicy everything;
  // Even with every step bit wanted, the end of message still gets its continue as the last line.
  everything.wantedSteps = step::All;
  EXPECT_EQ(Served(everything, AgentOffer + P('E', "")).lines.back(), "< continue");
}

// A caller may try again after a refusal: the event stays open until a fitting reply is given, and
// the refused one leaves no bytes behind.
TEST(MilterProtocolSessionTest, ARefusedReplyLeavesTheReplyOwedAndSendsNothing) {
  Session session(FilterPolicy());
  session.Receive(AgentOffer + P('E', ""));
  ASSERT_TRUE(session.Next());
  session.Sent(session.Output().size());
  ASSERT_TRUE(session.Next());
  std::string problem;
  // Skip speaks only about body chunks, so it does not fit the end of message.
  EXPECT_FALSE(session.Answer({ReplyKind::Skip}, problem));
  EXPECT_EQ(problem, "a skip in answer to the end of message; it answers body chunks");
  EXPECT_TRUE(session.AwaitsReply());
  EXPECT_EQ(session.Output(), "");
  EXPECT_TRUE(session.Answer({ReplyKind::Discard}, problem)) << problem;
  EXPECT_FALSE(session.AwaitsReply());
  // Sent drops what was written, a part at a time.
  EXPECT_EQ(session.Output(),
            "\0\0\0\x01"
            "d"s);
  // The packet is 5 bytes, so dropping 3 leaves the last length byte and the command, as after a
  // short write.
  session.Sent(3);
  EXPECT_EQ(session.Output(),
            "\x01"
            "d"s);
  // Only 2 bytes are left; a count above that empties the output and goes no further.
  session.Sent(99);
  EXPECT_EQ(session.Output(), "");
}

// A malformed packet must yield no event at all, not even a partial one, and the failure text is
// compared word for word.
TEST(MilterProtocolSessionTest, AMalformedPacketEndsTheSessionSayingWhy) {
  struct Case {
    std::string bytes;  // after the negotiation, unless it begins with one
    const char* failure;
  };
  const char* const badHeader = "the agent sent a header packet that is not NAME NUL VALUE NUL";
  const char* const badPort =
      "the agent sent a connect packet whose port and address are not 2 bytes and a NUL-ended "
      "string";
  // Some literals are split because a hex escape takes every hex digit after it: "\x34addr" would
  // run on into "add", so "addr" starts a literal of its own. The packet of length 0 is written by
  // hand, since P counts the command and cannot give a length below 1.
  const Case cases[] = {
      {P('L', "Subject\0no end"s), badHeader},
      {P('L', "Subject"), badHeader},
      {P('L', "Subject\0 hi\0more\0"s), badHeader},
      {P('L', ""), badHeader},
      {P('C',
         "host\0X\x12\x34"
         "addr\0"s),
       "the agent sent a connect packet of address family 'X'"},
      {P('C', "host\0"s),
       "the agent sent a connect packet without a host name and an address family"},
      {P('C', "host"), "the agent sent a connect packet without a host name and an address family"},
      {P('C',
         "host\0"
         "4\x12"s),
       badPort},
      {P('C',
         "host\0"
         "4\x12\x34"
         "192.0.2.1"s),
       badPort},
      {P('C',
         "host\0"
         "4\x12\x34"
         "192.0\0.2.1\0"s),
       badPort},
      {P('M', ""), "the agent sent a MAIL FROM packet without an address"},
      {P('M', "<a@b>"), "the agent sent a MAIL FROM packet whose last string has no NUL"},
      {P('R', "<a@b>\0SIZE=1"s), "the agent sent an RCPT TO packet whose last string has no NUL"},
      {P('H', "a\0b\0"s), "the agent sent a HELO packet of more than 1 string"},
      {P('H', ""), "the agent sent a HELO packet without its string"},
      {P('U', ""), "the agent sent an unknown-command packet without its string"},
      {P('D', ""), "the agent sent a macro packet without the command it is for"},
      {P('D', "Mi\0"s), "the agent sent a macro packet whose last name has no value"},
      {P('D', "Mi\0v"s), "the agent sent a macro packet whose last string has no NUL"},
      {P('Z', ""), "the agent sent command 'Z', which the protocol does not have"},
      {P('\x01', "x"), "the agent sent command 0x01, which the protocol does not have"},
      {AgentOffer, "the agent sent a second negotiation"},
      {"\0\0\0\0"s, "the agent sent a packet of length 0"},
  };
  for (const Case& c : cases) {
    // The quit behind the bad packet would appear as a third line if the session read on. It would
    // also set ended, so the failure text and the line count are what prove the stop.
    const Transcript transcript = Served(FilterPolicy(), AgentOffer + c.bytes + P('Q', ""));
    EXPECT_TRUE(transcript.ended) << c.failure;
    EXPECT_EQ(transcript.failure, c.failure);
    EXPECT_EQ(transcript.lines.size(), 2u) << c.failure;  // the negotiation only
  }
  // These packets come first, ahead of any agreement. The short negotiation holds 4 + 4 + 3 = 11
  // bytes of data, one less than its three words need.
  const Case beforeNegotiation[] = {
      {P('M', "<a@b>\0"s), "the agent sent command 'M' before negotiating"},
      {P('O', "\0\0\0\x06\0\0\x01\xff\0\x1f\xff"s),
       "the agent sent a negotiation packet of 11 bytes of data; it has 12"},
  };
  for (const Case& c : beforeNegotiation) {
    // The valid offer behind the bad packet must stay unanswered; a session that carried on would
    // send a negotiation reply.
    const Transcript transcript = Served(FilterPolicy(), c.bytes + AgentOffer);
    EXPECT_EQ(transcript.failure, c.failure);
    EXPECT_TRUE(transcript.lines.empty()) << c.failure;
    EXPECT_EQ(transcript.sent, "") << c.failure;
  }
}

// Each limit is tried from both sides, at the limit and one beyond it, so that an off-by-one in
// either direction shows.
TEST(MilterProtocolSessionTest, APacketBeyondALimitEndsTheSessionAndOneAtTheLimitIsTaken) {
  // macros(2) gives the data "Mm0 NUL v NUL m1 NUL v NUL": the command the macros are for, then
  // name and value pairs.
  const auto macros = [](size_t count) {
    std::string data = "M";
    for (size_t i = 0; i < count; ++i) data += "m" + std::to_string(i) + '\0' + "v" + '\0';
    return P('D', data);
  };
  // arguments(2) gives "A0 NUL A1 NUL". The first string stands for the address, so it counts
  // towards MaxEnvelopeArguments.
  const auto arguments = [](size_t count) {
    std::string data;
    for (size_t i = 0; i < count; ++i) data += "A" + std::to_string(i) + '\0';
    return P('M', data);
  };
  // Even one byte over its own limit, the name or value leaves the packet well below
  // MaxPacketLength, so it is the header limit that trips.
  const auto header = [](size_t nameLength, size_t valueLength) {
    return P('L', std::string(nameLength, 'n') + '\0' + std::string(valueLength, 'v') + '\0');
  };
  const auto macro = [](size_t nameLength, size_t valueLength) {
    return P('D', "E" + std::string(nameLength, 'n') + '\0' + std::string(valueLength, 'v') + '\0');
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* failure;  // empty: taken
  };
  // The longest packet has MaxPacketLength - 1 bytes of data, as the length counts the command
  // too. The bytes 00 10 00 01 are 1048577, one above the limit, and must end the session with no
  // more of the packet sent. With 0xffffffff, adding the 4 length bytes in 32 bits would wrap to
  // 3, so the length has to be checked before such a sum.
  const Case cases[] = {
      {"the longest packet", P('B', std::string(MaxPacketLength - 1, 'b')), ""},
      {"a packet one longer, only its length sent", "\0\x10\0\x01"s,
       "the agent sent a packet of 1048577 bytes, above the limit of 1048576"},
      {"the longest length", "\xff\xff\xff\xff"s,
       "the agent sent a packet of 4294967295 bytes, above the limit of 1048576"},
      {"the longest header name", header(MaxHeaderNameLength, 1), ""},
      {"a header name too long", header(MaxHeaderNameLength + 1, 1),
       "the agent sent a header name of 4097 bytes, above the limit of 4096"},
      {"the longest header value", header(1, MaxHeaderValueLength), ""},
      {"a header value too long", header(1, MaxHeaderValueLength + 1),
       "the agent sent a header value of 524289 bytes, above the limit of 524288"},
      {"the most macros", macros(MaxMacrosPerPacket), ""},
      {"a macro too many", macros(MaxMacrosPerPacket + 1),
       "the agent sent a macro packet of more than 128 macros"},
      {"the longest macro name and value", macro(MaxMacroNameLength, MaxMacroValueLength), ""},
      {"a macro name too long", macro(MaxMacroNameLength + 1, 1),
       "the agent sent a macro name of 257 bytes, above the limit of 256"},
      {"a macro value too long", macro(1, MaxMacroValueLength + 1),
       "the agent sent a macro value of 16385 bytes, above the limit of 16384"},
      {"the most envelope arguments", arguments(MaxEnvelopeArguments), ""},
      {"an argument too many", arguments(MaxEnvelopeArguments + 1),
       "the agent sent a MAIL FROM packet of more than 64 strings"},
  };
  for (const Case& c : cases) {
    // Given in pieces of the largest size a caller may give.
    std::vector<size_t> at;
    const std::string stream = AgentOffer + c.bytes;
    for (size_t i = MaxReceiveSize; i < stream.size(); i += MaxReceiveSize) at.push_back(i);
    const Transcript transcript = Drive(FilterPolicy(), Cut(stream, at), ContinueAll);
    EXPECT_EQ(transcript.failure, c.failure) << c.what;
    // An empty failure marks a case that must be taken; the session then stays open, as these
    // streams have no quit.
    const bool taken = *c.failure == '\0';
    EXPECT_EQ(transcript.ended, !taken) << c.what;
    // The negotiation's two lines, then the event when it is taken.
    EXPECT_EQ(transcript.lines.size() > 2, taken) << c.what;
  }
}

// The limit is on bytes waiting to be decoded, not on the total received: the same body ends one
// session and passes through the other.
TEST(MilterProtocolSessionTest, BoundsWhatArrivesUnreadButNotWhatIsReadAsItComes) {
  std::string body;
  while (body.size() < 2 * MaxUnreadBytes) body += P('B', std::string(MaxBodyChunk, 'b'));
  // An agent that sends on while a reply to its MAIL FROM is owed.
  Session flooded(FilterPolicy());
  // Both packets are decoded by the two calls of Next below, so what is counted later is body
  // bytes alone. MAIL FROM is deliberately left unanswered.
  flooded.Receive(AgentOffer + P('M', "<a@b>\0"s));
  ASSERT_TRUE(flooded.Next());
  ASSERT_TRUE(flooded.Next());
  for (size_t at = 0; at < body.size() && !flooded.Ended(); at += MaxReceiveSize) {
    flooded.Receive(std::string_view(body).substr(at, MaxReceiveSize));
  }
  // The count includes the piece that crossed the limit: 3145728 is 3 x 1048576, while 2 x 1048576
  // = 2097152 still fits below 2097156.
  EXPECT_EQ(flooded.Failure(),
            "the agent sent 3145728 bytes the milter had not read, above the limit of 2097156");
  // The same body without the reply owed, taken as it comes: no end.
  Session reading(FilterPolicy());
  reading.Receive(AgentOffer);
  ASSERT_TRUE(reading.Next());
  size_t chunks = 0;
  // Body chunks await no reply under this policy, so the inner loop empties each piece down to at
  // most one incomplete packet before the next arrives.
  for (size_t at = 0; at < body.size(); at += MaxReceiveSize) {
    reading.Receive(std::string_view(body).substr(at, MaxReceiveSize));
    while (reading.Next()) ++chunks;
  }
  EXPECT_EQ(reading.Failure(), "");
  // Each packet takes 4 length bytes, the command and MaxBodyChunk bytes, so the count shows that
  // no chunk was lost or doubled where a piece ended inside a packet.
  EXPECT_EQ(chunks, body.size() / (4 + MaxBodyChunk + 1));
}

TEST(MilterProtocolSessionTest, ARefusedNegotiationSendsNothingAndSaysWhy) {
  // Skip is 0x400, which an offer of steps 0x7f does not contain, so this need cannot be met.
  NegotiationPolicy needsSkip = EveryStepPolicy();
  needsSkip.neededSteps = step::Skip;
  struct Case {
    std::string offer;
    NegotiationPolicy policy;
    const char* failure;
  };
  // The last offer's actions, 0x1ef, are 0x1ff without 0x10, one of the two bits in the needed
  // 0x11. A single missing needed bit is enough to refuse.
  const Case cases[] = {
      {P('O', "\0\0\0\x01\0\0\x01\xff\0\x1f\xff\xff"s), FilterPolicy(),
       "the agent offers protocol version 1; the milter takes 2 or later"},
      {P('O', "\0\0\0\x02\0\0\0\x3f\0\0\0\x7f"s), needsSkip,
       "the agent does not offer the protocol steps the milter needs (needs 0x400, offers 0x7f)"},
      {P('O', "\0\0\0\x06\0\0\x01\xef\0\x1f\xff\xff"s), FilterPolicy(),
       "the agent does not offer the actions the milter needs (needs 0x11, offers 0x1ef)"},
  };
  for (const Case& c : cases) {
    // The MAIL FROM behind the offer would give a line if the session went on. A refused offer
    // gives no negotiation event either, so the transcript stays empty.
    const Transcript transcript = Served(c.policy, c.offer + P('M', "<a@b>\0"s));
    EXPECT_EQ(transcript.failure, c.failure);
    EXPECT_TRUE(transcript.ended) << c.failure;
    EXPECT_TRUE(transcript.lines.empty()) << c.failure;
    EXPECT_EQ(transcript.sent, "") << c.failure;
  }
}

TEST(MilterProtocolSessionTest, ANewConnectionOnTheSameOneMayNegotiateAgain) {
  // The second offer comes straight after the quit for a new connection and replaces the
  // agreement. The third follows a header, so that permission is gone and it ends the session.
  const std::string again = AgentOffer + P('K', "") + P('O', "\0\0\0\x02\0\0\0\x3f\0\0\0\x7f"s) +
                            P('L', "A\0b\0"s) + P('O', "\0\0\0\x02\0\0\0\x3f\0\0\0\x7f"s);
  const Transcript transcript = Served(FilterPolicy(), again);
  // Both agreements come from one policy, held against different offers: 0x111 loses 0x100, which
  // 0x3f lacks, and the steps 0x1c038b & 0x7f leave 0xb. The later answer also names no macros.
  const std::vector<std::string> lines = {
      "> negotiation: offer 6 0x1ff 0x1fffff, agreed 6 0x111 0x1c038b",
      "< negotiate 6 0x111 0x1c038b, macros at 5 {i}",
      "> quit for a new connection",
      "> negotiation: offer 2 0x3f 0x7f, agreed 2 0x11 0xb",
      "< negotiate 2 0x11 0xb",
      // Version 2 has no steps without replies.
      "> header: A=b ?",
      "< continue",
  };
  EXPECT_EQ(transcript.lines, lines);
  EXPECT_EQ(transcript.failure, "the agent sent a second negotiation");
}

TEST(MilterProtocolSessionTest, NothingIsReadAfterTheQuit) {
  const Transcript quit = Served(FilterPolicy(), PostfixStream, MarkAsSpam);
  // The extra bytes arrive in the same Receive as the quit. Read as a length, "garb" would be far
  // above the packet limit, so a session that read on would show a failure as well as an extra
  // event.
  EXPECT_EQ(Served(FilterPolicy(), PostfixStream + P('M', "<a@b>\0"s) + "garbage", MarkAsSpam),
            quit);
  Session session(FilterPolicy());
  session.Receive(AgentOffer + P('Q', ""));
  ASSERT_TRUE(session.Next());
  ASSERT_TRUE(session.Next());
  EXPECT_TRUE(session.Ended());
  std::string problem;
  // Once ended, even the plain continue is refused, though a live session takes it when no reply
  // is owed.
  EXPECT_FALSE(session.Answer({}, problem));
  EXPECT_EQ(problem, "the session has ended");
}

}  // namespace
}  // namespace brenwick::milter
