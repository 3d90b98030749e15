/*
 * Builds the verdict fields for a scored message and recognises their names in incoming mail. The
 * yes or no, the flag and the printed threshold all derive from one threshold value, so the fields
 * agree with each other.
 */
#include "filter/milter_verdict_headers.h"

#include <array>
#include <charconv>

#include "operations/message_score.h"
#include "text/text_helpers.h"

namespace brenwick {
namespace {

// Equal sizes are required first, so a longer name that merely begins with b does not match.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a.data(), b.data(), b.size());
}

}  // namespace

bool IsVerdictHeaderName(std::string_view name) {
  return SameNameIgnoringCase(name, ScoreHeaderName) ||
         SameNameIgnoringCase(name, SpamStatusHeaderName) ||
         SameNameIgnoringCase(name, SpamFlagHeaderName);
}

bool IsSpam(const MessageScore& score, double threshold) { return score.percentage >= threshold; }

std::vector<HeaderField> ComposeVerdictHeaders(const MessageScore& score, double threshold) {
  std::array<char, 64> text{};
  const auto written =
      std::to_chars(text.data(), text.data() + text.size(), threshold, std::chars_format::fixed);
  const std::string thresholdText(text.data(), written.ptr);
  const bool spam = IsSpam(score, threshold);
  std::vector<HeaderField> fields;
  fields.push_back({std::string(ScoreHeaderName), score.percentageText});
  // With percentage text "97.2" and threshold 90 this reads "Yes, score=97.2 required=90".
  fields.push_back({std::string(SpamStatusHeaderName), std::string(spam ? "Yes" : "No") +
                                                           ", score=" + score.percentageText +
                                                           " required=" + thresholdText});
  if (spam) fields.push_back({std::string(SpamFlagHeaderName), "YES"});
  return fields;
}

}  // namespace brenwick
