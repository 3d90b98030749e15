/*
 * Checks which replies are accepted and the exact bytes they become. The first test passes each
 * reply through CheckReply and AppendReply, as a session does; the second lists replies that the
 * event, the agreement or a limit rules out; the third concentrates on header names and values.
 * Refusals are compared by their full text, so rewording a message in the checker means changing
 * it here.
 */
#include "filter/protocol/reply.h"

#include <gtest/gtest.h>

#include <string>

#include "filter/protocol/codes.h"
#include "filter/protocol/limits.h"

namespace brenwick::milter {
namespace {

using namespace std::string_literals;

// With steps left at 0, a skip is not agreed; tests that need it pass step::All.
Agreement Agreed(uint32_t actions, uint32_t steps = 0) { return {6, actions, steps, {}}; }

// Index 0 is fine for an addition, which does not use it, though a change or deletion with 0 is
// refused.
HeaderChange Add(std::string name, std::string value) {
  return {HeaderChangeKind::Add, 0, std::move(name), std::move(value)};
}

// The length word counts the command byte and the NULs. "550 5.7.1 Spam (score 99)" is 25
// characters, so with its NUL and the command byte the length is 27, or 0x1b. The deletion of
// X-Spam-Flag is 1 + 4 + 12 + 1 = 18, or 0x12: its value "ignored" is replaced by an empty text,
// of which just the NUL remains.
TEST(MilterReplyTest, EncodesEachReplyAsTheAgentReadsIt) {
  struct Case {
    const char* what;
    Reply reply;
    EventKind kind;
    std::string bytes;
  };
  // Some literals are split after \x01 because a hex escape takes in every hex digit that follows:
  // "\x01c" would be one character, not a 1 and a 'c'. Letters such as r, s and t need no split.
  const Case cases[] = {
      {"continue",
       {},
       EventKind::Header,
       "\0\0\0\x01"
       "c"s},
      {"accept",
       {ReplyKind::Accept},
       EventKind::Connect,
       "\0\0\0\x01"
       "a"s},
      {"reject", {ReplyKind::Reject}, EventKind::EnvelopeRecipient, "\0\0\0\x01r"s},
      {"tempfail", {ReplyKind::Tempfail}, EventKind::EnvelopeFrom, "\0\0\0\x01t"s},
      {"discard",
       {ReplyKind::Discard},
       EventKind::EndOfMessage,
       "\0\0\0\x01"
       "d"s},
      {"skip", {ReplyKind::Skip}, EventKind::BodyChunk, "\0\0\0\x01s"s},
      {"a reject with its SMTP reply",
       {ReplyKind::Reject, "550 5.7.1 Spam (score 99)"},
       EventKind::EndOfMessage,
       "\0\0\0\x1by550 5.7.1 Spam (score 99)\0"s},
      {"a tempfail with a bare code",
       {ReplyKind::Tempfail, "451"},
       EventKind::Data,
       "\0\0\0\x05y451\0"s},
      {"header changes, in order, then the final reply",
       {ReplyKind::Accept,
        {},
        {{HeaderChangeKind::Delete, 2, "X-Spam-Flag", "ignored"},
         {HeaderChangeKind::Change, 1, "X-Spam-Flag", " NO"},
         Add("X-Brenwick-Score", " 1.000000"),
         Add("X-Folded", " a\r\n\tb\n c")}},
       EventKind::EndOfMessage,
       "\0\0\0\x12m\0\0\0\x02X-Spam-Flag\0\0"
       "\0\0\0\x15m\0\0\0\x01X-Spam-Flag\0 NO\0"
       "\0\0\0\x1chX-Brenwick-Score\0 1.000000\0"
       "\0\0\0\x14hX-Folded\0 a\r\n\tb\n c\0"
       "\0\0\0\x01"
       "a"s},
  };
  // Everything is agreed, so a failure in this test comes from the reply or its encoding and not
  // from a missing permission.
  const Agreement agreement = Agreed(action::All, step::All);
  for (const Case& c : cases) {
    std::string problem;
    // Passing this check is the precondition of AppendReply, so a case that fails it stops the
    // test before encoding.
    ASSERT_TRUE(CheckReply(c.reply, c.kind, agreement, problem)) << c.what << ": " << problem;
    std::string out;
    AppendReply(out, c.reply);
    EXPECT_EQ(out, c.bytes) << c.what;
  }
}

// The over-long reply is "550 " plus MaxSmtpReplyLength - 3 characters, which is one more than the
// limit. The two cases with a single agreed action show that permission to change fields does not
// cover adding them, nor the other way round. The last case holds 257 valid changes, so the count
// alone refuses it.
TEST(MilterReplyTest, RefusesWhatTheEventOrTheAgreementDoesNotAllow) {
  struct Case {
    Reply reply;
    EventKind kind;
    Agreement agreement;
    const char* problem;
  };
  const Agreement all = Agreed(action::All, step::All);
  const Case cases[] = {
      {{ReplyKind::Skip},
       EventKind::Header,
       all,
       "a skip in answer to the header; it answers body chunks"},
      {{ReplyKind::Skip},
       EventKind::BodyChunk,
       Agreed(action::All, step::All & ~step::Skip),
       "a skip, which the agent did not agree to"},
      {{ReplyKind::Accept, "250 ok"},
       EventKind::EndOfMessage,
       all,
       "an SMTP reply with neither a reject nor a tempfail"},
      {{ReplyKind::Reject, "451 4.3.0 later"},
       EventKind::EndOfMessage,
       all,
       "an SMTP reply that is not one line of a 5xx code and text"},
      {{ReplyKind::Tempfail, "550 no"},
       EventKind::EndOfMessage,
       all,
       "an SMTP reply that is not one line of a 4xx code and text"},
      {{ReplyKind::Reject, "55 no"},
       EventKind::Connect,
       all,
       "an SMTP reply that is not one line of a 5xx code and text"},
      {{ReplyKind::Reject, "5500 no"},
       EventKind::Connect,
       all,
       "an SMTP reply that is not one line of a 5xx code and text"},
      {{ReplyKind::Reject, "550 two\r\n550 lines"},
       EventKind::Connect,
       all,
       "an SMTP reply that is not one line of a 5xx code and text"},
      {{ReplyKind::Reject, "550 a\0b"s},
       EventKind::Connect,
       all,
       "an SMTP reply that is not one line of a 5xx code and text"},
      {{ReplyKind::Reject, "550 " + std::string(MaxSmtpReplyLength - 3, 'x')},
       EventKind::Connect,
       all,
       "an SMTP reply that is not one line of a 5xx code and text"},
      {{ReplyKind::Accept, {}, {Add("X-A", "b")}},
       EventKind::EndOfHeaders,
       all,
       "header changes in answer to the end of headers; they answer the end of message"},
      {{ReplyKind::Accept, {}, {Add("X-A", "b")}},
       EventKind::EndOfMessage,
       Agreed(action::ChangeHeaders),
       "a header addition, which the agent did not agree to"},
      {{ReplyKind::Accept, {}, {{HeaderChangeKind::Delete, 1, "X-A", ""}}},
       EventKind::EndOfMessage,
       Agreed(action::AddHeaders),
       "a header change, which the agent did not agree to"},
      {{ReplyKind::Accept, {}, {{HeaderChangeKind::Change, 0, "X-A", "b"}}},
       EventKind::EndOfMessage,
       all,
       "a header change of field 0; fields count from 1"},
      {{ReplyKind::Accept, {}, std::vector<HeaderChange>(MaxHeaderChanges + 1, Add("X-A", "b"))},
       EventKind::EndOfMessage,
       all,
       "more than 256 header changes"},
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_FALSE(CheckReply(c.reply, c.kind, c.agreement, problem)) << c.problem;
    EXPECT_EQ(problem, c.problem);
  }
}

// Names and values are tried at and just past their limits: a name of MaxHeaderNameLength is taken
// and one character more is refused. The values with "X-Spam-Flag: NO" after a bare LF, a bare CR
// or a CR LF would each show up as a separate field if the break were let through; the same breaks
// followed by a space or tab are folds and pass.
TEST(MilterReplyTest, AHeaderChangeCannotBeginAFieldOfItsOwn) {
  const Agreement all = Agreed(action::All);
  const char* const badName =
      "a header change whose name is empty, too long or not printable ASCII without ':'";
  const char* const badValue =
      "a header change whose value holds a NUL or a line break that is not a fold, or is too long";
  struct Case {
    std::string name, value;
    const char* problem;  // nullptr: taken
  };
  const Case cases[] = {
      {"X-Spam-Flag", " YES", nullptr},
      {"X-Spam-Flag", "", nullptr},
      {"X-Folded", " a\n\tb\r\n c", nullptr},
      {std::string(MaxHeaderNameLength, 'X'), "v", nullptr},
      {"", "v", badName},
      {"X-Spam-Flag:", " YES", badName},
      {"X Spam", "v", badName},
      {"X-\x7f", "v", badName},
      {"X-\xe9t\xe9", "v", badName},
      {std::string(MaxHeaderNameLength + 1, 'X'), "v", badName},
      {"X-A", " a\nX-Spam-Flag: NO", badValue},
      {"X-A", " a\rX-Spam-Flag: NO", badValue},
      {"X-A", " a\r\nX-Spam-Flag: NO", badValue},
      {"X-A", " a\n", badValue},
      {"X-A", " a\r", badValue},
      {"X-A", " a\0b"s, badValue},
      {"X-A", std::string(MaxHeaderValueLength + 1, 'v'), badValue},
  };
  for (const Case& c : cases) {
    // Both kinds send the value, so both must apply the same rules. Index 1 suits the two: a
    // change needs a nonzero one and an addition ignores it.
    for (const HeaderChangeKind kind : {HeaderChangeKind::Add, HeaderChangeKind::Change}) {
      const Reply reply{ReplyKind::Accept, {}, {{kind, 1, c.name, c.value}}};
      std::string problem;
      const bool taken = CheckReply(reply, EventKind::EndOfMessage, all, problem);
      // Escapes control characters and NULs, which would otherwise garble or cut the failure
      // message.
      const std::string what = testing::PrintToString(c.name + "=" + c.value);
      EXPECT_EQ(taken, c.problem == nullptr) << what;
      // An accepted reply leaves problem unset, so there is text to compare only after a refusal.
      if (c.problem != nullptr) {
        EXPECT_EQ(problem, c.problem) << what;
      }
    }
  }
  // A deletion's value is not sent, so it is not looked at.
  const Reply deletion{ReplyKind::Accept, {}, {{HeaderChangeKind::Delete, 1, "X-A", "\n"}}};
  std::string problem;
  EXPECT_TRUE(CheckReply(deletion, EventKind::EndOfMessage, all, problem)) << problem;
}

}  // namespace
}  // namespace brenwick::milter
