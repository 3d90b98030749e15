// The headers our mail filters give a message: its spam percentage and the
// verdict in the forms that mail clients and sieve rules already read, and
// the names that only we may set (a sender's own copies are removed first,
// or it could mark its mail as clean).
//
// Shared by the pipe filter, which edits the message's bytes, and the
// milter, which asks the transfer agent to add and delete fields.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenwick {

struct MessageScore;

struct HeaderField {
  std::string name;
  std::string value;
};

// The field names the filters set, and remove from a message before they do.
inline constexpr std::string_view ScoreHeaderName = "X-Brenwick-Score";
inline constexpr std::string_view SpamStatusHeaderName = "X-Spam-Status";
inline constexpr std::string_view SpamFlagHeaderName = "X-Spam-Flag";

// The three, in the order the milters delete a sender's copies of them.
inline constexpr std::array<std::string_view, 3> VerdictHeaderNames = {
    ScoreHeaderName, SpamStatusHeaderName, SpamFlagHeaderName};

// Which of VerdictHeaderNames name is, ASCII letters compared without regard
// to case; nothing when it is none. The whole name must match:
// "X-Spam-Flagged" is not ours.
std::optional<size_t> VerdictHeaderIndex(std::string_view name);

// Whether name is one of the three names above (VerdictHeaderIndex).
bool IsVerdictHeaderName(std::string_view name);

// What our filters make of a message's spam percentage (SP as it is
// printed, read back).
enum class Verdict { Ham, Spam, Rejected };
// "ham", "spam" or "rejected", for the log.
const char* VerdictName(Verdict verdict);

// The verdict of a spam percentage: rejected at or above rejectAt (when
// given; the milter's --reject-at), else spam at or above threshold, else
// ham. A percentage that is no number is ham.
Verdict VerdictOf(double percentage, double threshold, std::optional<double> rejectAt);

// The threshold as the status header writes it: the shortest decimal in
// fixed notation that reads back as the same double, so with no trailing
// zeros and no exponent ("90", "97.5", "0.0005").
std::string ThresholdText(double threshold);

// The fields to add, in this order:
//   X-Brenwick-Score: <SP>
//   X-Spam-Status: Yes|No, score=<SP> required=<threshold>
//   X-Spam-Flag: YES            (only for spam)
// where <SP> is the percentage text brenwick -s prints, and spam is the
// verdict under threshold alone (a message rejected is given no fields).
std::vector<HeaderField> ComposeVerdictHeaders(const MessageScore& score, double threshold);

}  // namespace brenwick
