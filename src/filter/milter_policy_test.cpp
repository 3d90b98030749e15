/*
 * Checks the end-of-message decisions as plain values, with no mail agent or libmilter running.
 * Noted stands in for the arrival of the sender's headers, ScoreOf supplies a score from its
 * percentage text, and Describe flattens an edit to one line so that whole lists compare at once.
 * The threshold is 90 throughout, so each table varies only the percentage, the reject limit and
 * the sender's fields.
 */
#include "filter/milter_policy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "filter/score_test_support.h"
#include "operations/message_score.h"

namespace brenwick {
namespace {

// Notes the names in the order given, as the headers of one message would arrive. Names that are
// not ours may be among them and must leave the counts alone.
SenderVerdictFields Noted(const std::vector<const char*>& names) {
  SenderVerdictFields fields;
  for (const char* name : names) fields.Note(name);
  return fields;
}

// An edit as one line, for comparing whole lists: "-Name*k" (k fields
// deleted) or "+Name:value".
std::string Describe(const HeaderEdit& edit) {
  if (edit.deleteCount != 0) return "-" + edit.name + "*" + std::to_string(edit.deleteCount);
  return "+" + edit.name + ":" + edit.value;
}

// In the last row three spellings of X-Spam-Flag add up to a single edit, "-X-Spam-Flag*3", while
// X-Spam-Flagged counts for nothing, since a name has to match whole. The expected lists also fix
// the order: deletions come before additions, so that the fields we add are not among those
// deleted.
TEST(VerdictHeaderEdits, DeleteTheSendersFieldsLastFirstThenAddOurs) {
  const struct {
    const char* what;
    std::vector<const char*> senderHeaders;
    const char* percentage;
    bool leadingSpaceKept;
    std::vector<std::string> edits;
  } cases[] = {
      {"no sender fields, ham",
       {"Subject", "From"},
       "10.000000",
       false,
       {"+X-Brenwick-Score:10.000000", "+X-Spam-Status:No, score=10.000000 required=90"}},
      {"the value's space kept",
       {},
       "95.000000",
       true,
       {"+X-Brenwick-Score: 95.000000", "+X-Spam-Status: Yes, score=95.000000 required=90",
        "+X-Spam-Flag: YES"}},
      {"the names' order, not the headers', and any case",
       {"x-spam-flag", "X-Brenwick-Score", "X-SPAM-FLAG", "X-Spam-Flagged", "x-spam-status",
        "X-Spam-Flag"},
       "0.000000",
       false,
       {"-X-Brenwick-Score*1", "-X-Spam-Status*1", "-X-Spam-Flag*3", "+X-Brenwick-Score:0.000000",
        "+X-Spam-Status:No, score=0.000000 required=90"}},
  };
  for (const auto& c : cases) {
    const std::vector<HeaderEdit> edits =
        VerdictHeaderEdits(Noted(c.senderHeaders), ScoreOf(c.percentage), 90, c.leadingSpaceKept);
    std::vector<std::string> described;
    for (const HeaderEdit& edit : edits) {
      described.push_back(Describe(edit));
      // Describe leaves out a deletion's value, so it is checked here.
      if (edit.deleteCount != 0) {
        EXPECT_EQ(edit.value, "") << c.what;
      }
    }
    EXPECT_EQ(described, c.edits) << c.what;
  }
}

TEST(SenderVerdictFields, ClearForgetsTheMessageBefore) {
  SenderVerdictFields fields = Noted({"X-Spam-Flag", "X-Spam-Flag", "X-Brenwick-Score"});
  // Indexes follow VerdictHeaderNames: 0 is X-Brenwick-Score and 2 is X-Spam-Flag. Reordering that
  // array means changing these two lines.
  EXPECT_EQ(fields.Count(0), 1u);
  EXPECT_EQ(fields.Count(2), 2u);
  fields.Clear();
  for (size_t i = 0; i < VerdictHeaderNames.size(); ++i) EXPECT_EQ(fields.Count(i), 0u) << i;
}

// The rows sit on either side of each limit: 89.999999 is ham under a threshold of 90, and 98.9 is
// spam but not rejected at 99, which 99 itself is. Without a limit even 99.999992 is only tagged.
// A score that is not a number is ham and accepted, even with a reject limit of 0.
TEST(AnswerScoredMessage, RejectsFromRejectAtElseAcceptsTagged) {
  const struct {
    const char* percentage;
    std::optional<double> rejectAt;
    Verdict verdict;
    MessageAnswer answer;
    const char* rejectionText;
  } cases[] = {
      {"89.999999", std::nullopt, Verdict::Ham, MessageAnswer::Accept, ""},
      {"99.999992", std::nullopt, Verdict::Spam, MessageAnswer::Accept, ""},
      {"98.900000", 99.0, Verdict::Spam, MessageAnswer::Accept, ""},
      {"99.000000", 99.0, Verdict::Rejected, MessageAnswer::Reject,
       "Message rejected as spam (score 99.000000)"},
      // Below the threshold yet at --reject-at: rejected all the same.
      {"50.000000", 40.0, Verdict::Rejected, MessageAnswer::Reject,
       "Message rejected as spam (score 50.000000)"},
      {"nan", 0.0, Verdict::Ham, MessageAnswer::Accept, ""},
  };
  // One forged field gives every accepted row a deletion as well as the additions, so a lost
  // sender count would show in the edits.
  const SenderVerdictFields sender = Noted({"X-Spam-Flag"});
  for (const auto& c : cases) {
    const ScoredAnswer answer = AnswerScoredMessage(ScoreOf(c.percentage), 90, c.rejectAt, sender,
                                                    /*leadingSpaceKept=*/false);
    EXPECT_EQ(answer.verdict, c.verdict) << c.percentage;
    EXPECT_EQ(answer.answer, c.answer) << c.percentage;
    EXPECT_EQ(answer.rejectionText, c.rejectionText) << c.percentage;
    // A rejected message is edited not at all; an accepted one as VerdictHeaderEdits says.
    const std::vector<HeaderEdit> expected =
        c.answer == MessageAnswer::Reject
            ? std::vector<HeaderEdit>{}
            : VerdictHeaderEdits(sender, ScoreOf(c.percentage), 90, false);
    // Must stop the test on a mismatch, because the loop below indexes both lists by the expected
    // size.
    ASSERT_EQ(answer.edits.size(), expected.size()) << c.percentage;
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(Describe(answer.edits[i]), Describe(expected[i])) << c.percentage;
    }
  }
}

// The second row has an empty reason: the line keeps its fixed words and the space after the
// colon.
TEST(DeferUnheldMessage, DefersAndSaysWhy) {
  const struct {
    const char* queueId;
    const char* reason;
    const char* line;
  } cases[] = {
      {"4XyZ12", "no room for its temporary file (No space left on device)",
       "4XyZ12: the message is deferred: no room for its temporary file (No space left on "
       "device)"},
      {"NOQUEUE", "", "NOQUEUE: the message is deferred: "},
  };
  for (const auto& c : cases) {
    const Deferral deferral = DeferUnheldMessage(c.queueId, c.reason);
    EXPECT_EQ(deferral.answer, MessageAnswer::Defer) << c.queueId;
    EXPECT_EQ(deferral.logLine, c.line) << c.queueId;
  }
}

}  // namespace
}  // namespace brenwick
