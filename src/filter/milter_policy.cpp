/*
 * Decides what is done with a message at its end. While headers arrive, SenderVerdictFields counts
 * those bearing our names; at the end AnswerScoredMessage turns the score into a verdict and,
 * unless that is a rejection, uses the counts to build the header edits. A message that could not
 * be held takes the other path, DeferUnheldMessage, and needs no score.
 */
#include "filter/milter_policy.h"

#include "operations/message_score.h"

namespace brenwick {

void SenderVerdictFields::Note(std::string_view name) {
  if (const std::optional<size_t> ours = VerdictHeaderIndex(name)) {
    // Stops at MaxCounted rather than going past it, so a count still fits an int.
    if (counts_[*ours] < MaxCounted) ++counts_[*ours];
  }
}

std::vector<HeaderEdit> VerdictHeaderEdits(const SenderVerdictFields& sender,
                                           const MessageScore& score, double threshold,
                                           bool leadingSpaceKept) {
  std::vector<HeaderEdit> edits;
  for (size_t i = 0; i < VerdictHeaderNames.size(); ++i) {
    // A name with no copies must give no edit, because a deleteCount of 0 means an addition.
    if (sender.Count(i) != 0) {
      edits.push_back({std::string(VerdictHeaderNames[i]), std::string(), sender.Count(i)});
    }
  }
  for (HeaderField& field : ComposeVerdictHeaders(score, threshold)) {
    edits.push_back(
        {std::move(field.name), (leadingSpaceKept ? " " : "") + std::move(field.value), 0});
  }
  return edits;
}

ScoredAnswer AnswerScoredMessage(const MessageScore& score, double threshold,
                                 std::optional<double> rejectAt, const SenderVerdictFields& sender,
                                 bool leadingSpaceKept) {
  ScoredAnswer answer;
  answer.verdict = VerdictOf(score.percentage, threshold, rejectAt);
  // Only the verdict decides here, so a rejected message's edits stay empty and an accepted one's
  // rejectionText does.
  if (answer.verdict == Verdict::Rejected) {
    answer.answer = MessageAnswer::Reject;
    answer.rejectionText = "Message rejected as spam (score " + score.percentageText + ")";
  } else {
    answer.answer = MessageAnswer::Accept;
    answer.edits = VerdictHeaderEdits(sender, score, threshold, leadingSpaceKept);
  }
  return answer;
}

Deferral DeferUnheldMessage(std::string_view queueId, std::string_view reason) {
  Deferral deferral;
  deferral.logLine.append(queueId).append(": the message is deferred: ").append(reason);
  return deferral;
}

}  // namespace brenwick
