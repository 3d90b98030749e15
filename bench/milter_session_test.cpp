#include "milter_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "milter_wire.h"
#include "operations/message_score.h"
#include "platform/output_sink.h"
#include "test_support/figure_mask.h"

namespace brenwick {
namespace {

using namespace std::string_literals;
namespace wire = milter_wire;

// Postfix's offer, and the answer brenwick-milter (libmilter) gives it,
// read off the running milter: version 6; add and change headers, and the
// macro list; no connect, HELO, RCPT, unknown or DATA steps; the leading
// space kept; no replies to headers, their end and body; "{i}" at the end
// of message.
constexpr uint32_t PostfixActions = 0x1ff, PostfixSteps = 0x1fffff;
const std::string PostfixAnswer = "O\0\0\0\x06\0\0\x01\x11\0\x1c\x03\x8b\0\0\0\x05{i}\0"s;

// Gives every message the same score and keeps the bytes it was given.
class FixedScorer final : public MessageScorer {
 public:
  explicit FixedScorer(double percentage) {
    score_.combined = true;
    score_.percentage = percentage;
    score_.percentageText = ResultFigure(percentage);
  }
  std::optional<MessageScore> Score(const MessageBytes& message, std::string&) override {
    scored.emplace_back(message.View());
    return score_;
  }
  double Threshold() const override { return 90; }

  std::vector<std::string> scored;

 private:
  MessageScore score_;
};

// Cuts the agent's stream into packets and serves them one by one; the
// answers, one text a packet: the command, then for a header action its
// index (change only), name and value ("m 2 X-Spam-Flag=", "h
// X-Brenwick-Score= 99.000000"), for negotiation its raw packet.
struct Driven {
  bool open = true;
  std::vector<std::string> answers;
};

Driven Drive(MilterSession& session, const std::string& stream) {
  Driven driven;
  wire::PacketReader in;
  in.Feed(stream);
  std::string out;
  while (auto packet = in.Next()) {
    driven.open = session.Serve(packet->command, packet->data, out);
    if (!driven.open) break;
  }
  EXPECT_FALSE(in.Broken());
  wire::PacketReader answers;
  answers.Feed(out);
  while (auto packet = answers.Next()) {
    std::string text(1, packet->command);
    if (packet->command == 'O') {
      text += packet->data;
    } else if (const auto action = wire::DecodeHeaderAction(packet->command, packet->data)) {
      if (packet->command == 'm') text += " " + std::to_string(action->index);
      text += " " + action->name + "=" + action->value;
    }
    driven.answers.push_back(text);
  }
  return driven;
}

// The log with the milliseconds masked: a preempted test may take one.
std::string Masked(const std::string& log) {
  return testing_support::MaskFigures(log, "time=", "ms");
}

std::string Negotiation(uint32_t actions = PostfixActions, uint32_t steps = PostfixSteps,
                        uint32_t version = 6) {
  std::string out;
  wire::AppendOptionNegotiation(out, version, actions, steps);
  return out;
}

TEST(MilterSessionTest, NegotiatesAsBrenwickMilterDoes) {
  struct Case {
    const char* what;
    std::string offer;
    bool open;
    std::string answer;  // the negotiation packet, command first; empty: none
  };
  const Case cases[] = {
      {"Postfix's offer", Negotiation(), true, PostfixAnswer},
      {"no macro lists offered", Negotiation(0x11), true, "O\0\0\0\x06\0\0\0\x11\0\x1c\x03\x8b"s},
      {"nothing to skip offered", Negotiation(0x11, 0), true, "O\0\0\0\x06\0\0\0\x11\0\0\0\0"s},
      {"an older agent's version is kept", Negotiation(0x11, 0, 2), true,
       "O\0\0\0\x02\0\0\0\x11\0\0\0\0"s},
      {"a newer agent is answered with 6", Negotiation(0x11, 0, 7), true,
       "O\0\0\0\x06\0\0\0\x11\0\0\0\0"s},
      {"no header changes offered", Negotiation(0x1ef), false, ""},
      {"no header additions offered", Negotiation(0x1fe), false, ""},
      {"version 1", Negotiation(0x1ff, 0x1fffff, 1), false, ""},
      {"eleven bytes of offer", "\0\0\0\x0cO\0\0\0\x06\0\0\x01\xff\0\x1f\xff"s, false, ""},
  };
  for (const Case& c : cases) {
    FixedScorer scorer(0);
    NullSink log;
    MilterSession session(scorer, log);
    const Driven driven = Drive(session, c.offer);
    EXPECT_EQ(driven.open, c.open) << c.what;
    const std::vector<std::string> want =
        c.answer.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.answer};
    EXPECT_EQ(driven.answers, want) << c.what;
  }
}

// One message as Postfix sends it after its offer: the leading space kept,
// no replies to headers, their end and body.
std::string PostfixMessage(const std::vector<std::pair<std::string, std::string>>& headers,
                           const std::string& body, const std::string& queueId = "Q1") {
  std::string out;
  wire::AppendMail(out, "<a@b.test>");
  for (const auto& [name, value] : headers) wire::AppendHeader(out, name, value);
  wire::AppendEndOfHeaders(out);
  wire::AppendBody(out, body);
  wire::AppendMacro(out, 'E', "{i}", queueId);
  wire::AppendEndOfMessage(out);
  return out;
}

TEST(MilterSessionTest, ScoresTheMessageFileAndDeletesTheSendersVerdictFieldsLastFirst) {
  FixedScorer scorer(99);
  StringSink log;
  MilterSession session(scorer, log);
  const std::string body(3 * wire::MaxBodyChunk + 5, 'b');
  const Driven driven =
      Drive(session, Negotiation() + PostfixMessage({{"Subject", " hi"},
                                                     {"x-spam-flag", " YES"},
                                                     {"X-Brenwick-Score", " 0.000000"},
                                                     {"X-Spam-Flag", " YES"},
                                                     {"X-Spam-Flagged", " no"},
                                                     {"Folded", " a\n\tb"}},
                                                    body));
  EXPECT_TRUE(driven.open);
  const std::vector<std::string> want = {
      PostfixAnswer,
      "c",  // MAIL FROM
      "m 1 X-Brenwick-Score=",
      "m 2 X-Spam-Flag=",
      "m 1 X-Spam-Flag=",
      "h X-Brenwick-Score= 99.000000",
      "h X-Spam-Status= Yes, score=99.000000 required=90",
      "h X-Spam-Flag= YES",
      "a",
  };
  EXPECT_EQ(driven.answers, want);
  ASSERT_EQ(scorer.scored.size(), 1u);
  EXPECT_EQ(scorer.scored[0],
            "Subject: hi\r\nx-spam-flag: YES\r\nX-Brenwick-Score: 0.000000\r\nX-Spam-Flag: "
            "YES\r\nX-Spam-Flagged: no\r\nFolded: a\r\n\tb\r\n\r\n" +
                body);
  EXPECT_EQ(Masked(log.Text()), "Q1: score=99.000000 verdict=spam time=Nms\n");
}

TEST(MilterSessionTest, WithoutTheLeadingSpaceOrNoReplyFlagsAnswersEachHeaderAndChunk) {
  FixedScorer scorer(12.5);
  NullSink log;
  MilterSession session(scorer, log);
  std::string stream = Negotiation(0x11, 0);
  wire::AppendMail(stream, "<a@b.test>");
  wire::AppendHeader(stream, "Subject", "hi");
  wire::AppendHeader(stream, "To", "c@d.test");
  wire::AppendEndOfHeaders(stream);
  wire::AppendBody(stream, "one\r\n");
  wire::AppendBody(stream, "two\r\n");
  // The end of message may carry the last chunk.
  wire::AppendPacket(stream, 'E', "three\r\n");
  const Driven driven = Drive(session, stream);
  const std::vector<std::string> want = {"O\0\0\0\x06\0\0\0\x11\0\0\0\0"s,
                                         "c",
                                         "c",
                                         "c",
                                         "c",
                                         "c",
                                         "c",
                                         "h X-Brenwick-Score=12.500000",
                                         "h X-Spam-Status=No, score=12.500000 required=90",
                                         "a"};
  EXPECT_EQ(driven.answers, want);
  ASSERT_EQ(scorer.scored.size(), 1u);
  EXPECT_EQ(scorer.scored[0], "Subject: hi\r\nTo: c@d.test\r\n\r\none\r\ntwo\r\nthree\r\n");
}

TEST(MilterSessionTest, EachMessageStartsAfreshAfterAnEndAnAbortOrANewConnection) {
  FixedScorer scorer(50);
  StringSink log;
  MilterSession session(scorer, log);
  std::string stream = Negotiation();
  // Aborted in its body: neither its bytes nor its verdict field stay.
  wire::AppendMail(stream, "<a@b.test>");
  wire::AppendHeader(stream, "X-Spam-Flag", " YES");
  wire::AppendEndOfHeaders(stream);
  wire::AppendBody(stream, "lost\r\n");
  wire::AppendPacket(stream, 'A', {});
  stream += PostfixMessage({{"Subject", " one"}, {"X-Spam-Flag", " YES"}}, "1\r\n");
  // Broken off by the agent's next SMTP connection.
  wire::AppendMail(stream, "<a@b.test>");
  wire::AppendHeader(stream, "X-Spam-Flag", " YES");
  wire::AppendPacket(stream, 'K', {});
  // No queue id this time: the log says NOQUEUE.
  std::string last;
  wire::AppendMail(last, "<a@b.test>");
  wire::AppendHeader(last, "Subject", " two");
  wire::AppendEndOfMessage(last);  // no end of headers sent
  const Driven driven = Drive(session, stream + last);
  EXPECT_TRUE(driven.open);
  const std::vector<std::string> want = {
      PostfixAnswer,
      "c",  // aborted message
      "c",  // the first whole message
      "m 1 X-Spam-Flag=",
      "h X-Brenwick-Score= 50.000000",
      "h X-Spam-Status= No, score=50.000000 required=90",
      "a",
      "c",  // broken off
      "c",  // the last message
      "h X-Brenwick-Score= 50.000000",
      "h X-Spam-Status= No, score=50.000000 required=90",
      "a",
  };
  EXPECT_EQ(driven.answers, want);
  const std::vector<std::string> scored = {"Subject: one\r\nX-Spam-Flag: YES\r\n\r\n1\r\n",
                                           "Subject: two\r\n\r\n"};
  EXPECT_EQ(scorer.scored, scored);
  EXPECT_EQ(Masked(log.Text()),
            "NOQUEUE: message aborted after 26 bytes; not scored\n"
            "Q1: score=50.000000 verdict=ham time=Nms\n"
            "NOQUEUE: score=50.000000 verdict=ham time=Nms\n");
}

TEST(MilterSessionTest, ClosesOnQuitAndOnWhatItCannotServe) {
  struct Case {
    const char* what;
    std::string stream;
  };
  std::string quit = Negotiation(), beforeNegotiation, unknown = Negotiation(),
              badHeader = Negotiation();
  wire::AppendQuit(quit);
  wire::AppendMail(beforeNegotiation, "<a@b.test>");
  wire::AppendPacket(unknown, 'Z', {});
  wire::AppendPacket(badHeader, 'L', "Subject\0no end"s);
  const Case cases[] = {{"quit", quit},
                        {"MAIL FROM before negotiation", beforeNegotiation},
                        {"an unknown command", unknown},
                        {"a header without its NULs", badHeader}};
  for (const Case& c : cases) {
    FixedScorer scorer(0);
    NullSink log;
    MilterSession session(scorer, log);
    EXPECT_FALSE(Drive(session, c.stream).open) << c.what;
    EXPECT_TRUE(scorer.scored.empty()) << c.what;
  }
}

}  // namespace
}  // namespace brenwick
