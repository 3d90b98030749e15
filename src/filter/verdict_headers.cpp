/*
 * Recognises the filters' own field names, turns a spam percentage into a verdict and writes that
 * verdict as header fields. ComposeVerdictHeaders takes its verdict from VerdictOf and its
 * threshold text from ThresholdText, so the headers follow the same comparison as a direct call of
 * VerdictOf. No state is kept between calls.
 */
#include "filter/verdict_headers.h"

#include <charconv>
#include <system_error>

#include "operations/message_score.h"
#include "text/text_helpers.h"

namespace brenwick {
std::optional<size_t> VerdictHeaderIndex(std::string_view name) {
  for (size_t i = 0; i < VerdictHeaderNames.size(); ++i) {
    if (EqualsNoCase(name, VerdictHeaderNames[i])) return i;
  }
  return std::nullopt;
}

bool IsVerdictHeaderName(std::string_view name) { return VerdictHeaderIndex(name).has_value(); }

// Ham leaves the switch for the last return, which also gives a value outside the enumerators a
// name.
const char* VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Spam:
      return "spam";
    case Verdict::Rejected:
      return "rejected";
    case Verdict::Ham:
      break;
  }
  return "ham";
}

// The reject limit is tested first and wins even below the threshold: 50 with threshold 90 and
// rejectAt 40 is Rejected.
Verdict VerdictOf(double percentage, double threshold, std::optional<double> rejectAt) {
  // A percentage that is no number fails both comparisons: ham.
  if (rejectAt && percentage >= *rejectAt) return Verdict::Rejected;
  return percentage >= threshold ? Verdict::Spam : Verdict::Ham;
}

std::string ThresholdText(double threshold) {
  // The registry's reader keeps the threshold within 0 to 100, so fixed
  // notation stays short; 400 bytes hold any double in it all the same.
  char text[400];
  const std::to_chars_result written =
      std::to_chars(text, text + sizeof text, threshold, std::chars_format::fixed);
  if (written.ec != std::errc()) return "nan";
  // to_chars writes no terminating zero, so the end comes from written.ptr.
  return std::string(text, written.ptr);
}

std::vector<HeaderField> ComposeVerdictHeaders(const MessageScore& score, double threshold) {
  // The number decides and the text is printed, so score must hold both in agreement.
  const bool spam = VerdictOf(score.percentage, threshold, std::nullopt) == Verdict::Spam;
  std::vector<HeaderField> fields;
  fields.push_back({std::string(ScoreHeaderName), score.percentageText});
  fields.push_back({std::string(SpamStatusHeaderName),
                    std::string(spam ? "Yes" : "No") + ", score=" + score.percentageText +
                        " required=" + ThresholdText(threshold)});
  if (spam) fields.push_back({std::string(SpamFlagHeaderName), "YES"});
  return fields;
}

}  // namespace brenwick
