// What the milter does with a message at its end, whatever engine speaks the
// protocol (libmilter's callbacks, the event-loop prototype): the header
// edits that tag it, the reply that rejects it, the deferral of one it
// could not hold. Plain values in, plain values out; each engine turns them
// into its own calls or packets.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "filter/verdict_headers.h"

namespace brenwick {

struct MessageScore;

// How many fields of each of our names (VerdictHeaderNames) a message's
// headers hold so far: the sender's copies, which are deleted before ours
// are added. Counted as the headers arrive; field k of a name (from 1) is
// the one the agent deletes at index k.
class SenderVerdictFields {
 public:
  // The most fields of one name counted: the largest index libmilter's
  // int can name. More (a message of gigabytes of such headers) are left.
  static constexpr uint32_t MaxCounted = INT32_MAX;

  // Counts name when it is one of ours.
  void Note(std::string_view name);
  // How many fields of VerdictHeaderNames[i] were noted.
  uint32_t Count(size_t i) const { return counts_[i]; }
  // Forgets them, for the next message.
  void Clear() { counts_ = {}; }

 private:
  std::array<uint32_t, VerdictHeaderNames.size()> counts_{};
};

// One change to a message's header: the fields of name deleted, deleteCount
// of them, each deleted by its index the last first (deleteCount, ..., 1,
// so that the indexes still to delete stay as they were); or, when
// deleteCount is 0, a field name: value added at the end. One edit for all
// the copies of a name: a message of a million forged fields costs no
// memory for them.
struct HeaderEdit {
  std::string name;
  std::string value;  // empty for a deletion
  uint32_t deleteCount = 0;
};

// The edits that tag a message scored so, in the order they are to be sent:
// the sender's fields of our names deleted, in the order of
// VerdictHeaderNames, then ComposeVerdictHeaders's fields added. With
// leadingSpaceKept (SMFIP_HDR_LEADSPC granted) the agent writes a value as
// it is given, so each added value starts with the space after the colon.
std::vector<HeaderEdit> VerdictHeaderEdits(const SenderVerdictFields& sender,
                                           const MessageScore& score, double threshold,
                                           bool leadingSpaceKept);

// How the milter answers the end of a message.
enum class MessageAnswer {
  Accept,  // after the header edits
  Reject,  // with the rejection reply below
  Defer,   // a temporary failure: the agent keeps the message and offers it later
};

// The SMTP reply of a message rejected under --reject-at.
inline constexpr char RejectionReplyCode[] = "550";
inline constexpr char RejectionStatusCode[] = "5.7.1";

// The end of a message that was scored.
struct ScoredAnswer {
  Verdict verdict;
  MessageAnswer answer;           // Accept or Reject
  std::vector<HeaderEdit> edits;  // for Accept
  std::string rejectionText;      // for Reject: "Message rejected as spam (score SP)"
};
ScoredAnswer AnswerScoredMessage(const MessageScore& score, double threshold,
                                 std::optional<double> rejectAt, const SenderVerdictFields& sender,
                                 bool leadingSpaceKept);

// The end of a message that could not be held whole or read back
// (ScoreHeldMessage's failure, said by reason): deferred, and this line
// (without its end) logged: "QUEUEID: the message is deferred: REASON".
struct Deferral {
  MessageAnswer answer = MessageAnswer::Defer;
  std::string logLine;
};
Deferral DeferUnheldMessage(std::string_view queueId, std::string_view reason);

}  // namespace brenwick
