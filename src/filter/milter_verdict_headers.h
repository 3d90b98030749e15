// The header fields the milter gives a message: its spam percentage and the
// verdict in the forms that mail clients and sieve rules already read, and
// the names a sender must not set (their copies are deleted before ours are
// added, or a sender could mark their own mail as clean).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brenwick {

struct MessageScore;

struct HeaderField {
  std::string name;
  std::string value;
};

// The names the milter sets, and deletes from a message before it does.
inline constexpr std::string_view ScoreHeaderName = "X-Brenwick-Score";
inline constexpr std::string_view SpamStatusHeaderName = "X-Spam-Status";
inline constexpr std::string_view SpamFlagHeaderName = "X-Spam-Flag";

// Whether name is one of the three names above, ASCII letters compared
// without regard to case; the whole name must match.
bool IsVerdictHeaderName(std::string_view name);

// Whether a message scored so is spam: its spam percentage (SP as printed,
// read back) at least threshold.
bool IsSpam(const MessageScore& score, double threshold);

// The fields to add, in this order:
//   X-Brenwick-Score: <SP>
//   X-Spam-Status: Yes|No, score=<SP> required=<threshold>
//   X-Spam-Flag: YES            (only for spam)
// where <SP> is the percentage text brenwick -s prints and the threshold is
// written as the shortest decimal that reads back as itself ("90", "97.5").
std::vector<HeaderField> ComposeVerdictHeaders(const MessageScore& score, double threshold);

}  // namespace brenwick
