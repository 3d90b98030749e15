// Any bytes as what an agent sends a milter session, given whole and cut
// into pieces the input chooses: both must give the same transcript (events,
// replies, end and its reason), every byte sent back must be whole packets,
// and a session that failed must have ended. The answers, chosen by the
// input, take in every reply kind, SMTP replies and header changes, good
// and bad, so that refused answers are exercised too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "filter/protocol/codes.h"
#include "filter/protocol/framing.h"
#include "filter/protocol/transcript.h"

namespace {

using namespace brenwick::milter;

// Postfix's offer, put before the input when its first byte asks, so that
// the fuzzer need not find it.
const std::string AgentOffer("\0\0\0\x0dO\0\0\0\x06\0\0\x01\xff\0\x1f\xff\xff", 17);

NegotiationPolicy PolicyOf(uint8_t choice) {
  NegotiationPolicy policy;
  switch (choice % 4) {
    case 0:  // brenwick-milter's
      policy.neededActions = action::AddHeaders | action::ChangeHeaders;
      policy.wantedSteps = step::NoConnect | step::NoHelo | step::NoEnvelopeRecipient |
                           step::NoUnknownCommand | step::NoData | step::HeaderLeadingSpace |
                           step::NoReplyHeader | step::NoReplyEndOfHeaders | step::NoReplyBody;
      policy.macros = {{MacroStage::EndOfMessage, "{i}"}};
      break;
    case 1:  // every step, every one answered
      policy.neededActions = action::AddHeaders;
      break;
    case 2:  // whatever is offered
      policy.wantedActions = action::All;
      policy.wantedSteps = step::All;
      policy.macros = {{MacroStage::Connect, "j _"}, {MacroStage::EndOfHeaders, "i"}};
      break;
    default:  // needs what old agents lack
      policy.neededSteps = step::NoReplyHeader | step::Skip;
      break;
  }
  return policy;
}

std::vector<Reply> Replies() {
  std::vector<Reply> replies = {
      {},
      {ReplyKind::Accept},
      {ReplyKind::Reject},
      {ReplyKind::Tempfail},
      {ReplyKind::Discard},
      {ReplyKind::Skip},
      {ReplyKind::Reject, "550 5.7.1 Spam"},
      {ReplyKind::Tempfail, "451 4.3.0 later"},
      {ReplyKind::Reject, "451 wrong class"},
      {ReplyKind::Accept,
       {},
       {{HeaderChangeKind::Delete, 1, "X-Spam-Flag", ""},
        {HeaderChangeKind::Add, 0, "X-Spam-Flag", " YES"},
        {HeaderChangeKind::Change, 2, "Subject", " [SPAM] hi\r\n\tthere"}}},
      {ReplyKind::Continue, {}, {{HeaderChangeKind::Add, 0, "Bad: name", "v"}}},
      {ReplyKind::Accept, {}, {{HeaderChangeKind::Add, 0, "X-A", "a\nB: injected"}}},
  };
  return replies;
}

// Answers the n-th event that awaits a reply with a reply the input picks:
// the same for the same events, however the stream was cut.
Answerer AnswerFrom(std::string_view choices, size_t& answered) {
  static const std::vector<Reply> replies = Replies();
  return [choices, &answered](const Event&) -> Reply {
    const size_t n = answered++;
    if (choices.empty()) return {};
    return replies[static_cast<unsigned char>(choices[n % choices.size()]) % replies.size()];
  };
}

std::vector<std::string_view> Cut(std::string_view stream, uint32_t seed, size_t largest) {
  std::vector<std::string_view> pieces;
  while (!stream.empty()) {
    seed = seed * 1103515245u + 12345u;
    const size_t size = 1 + (seed >> 16) % largest;
    pieces.push_back(stream.substr(0, size));
    stream.remove_prefix(std::min(size, stream.size()));
  }
  return pieces;
}

void CheckSentIsWholePackets(std::string_view sent) {
  PacketView packet;
  size_t used = 0;
  while (FramePacket(sent, 0xffffffffu, packet, used) == Framing::Whole) sent.remove_prefix(used);
  if (!sent.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Byte 0: the policy, whether the offer goes first, the cuts' seed; byte
  // 1: how many answer choices follow; then the choices, then the stream.
  if (size < 2) return 0;
  const uint8_t control = data[0];
  const size_t choiceCount = std::min<size_t>(data[1] % 16, size - 2);
  const std::string_view choices(reinterpret_cast<const char*>(data) + 2, choiceCount);
  std::string stream((control & 0x80) != 0 ? AgentOffer : std::string());
  stream.append(reinterpret_cast<const char*>(data) + 2 + choiceCount, size - 2 - choiceCount);
  const NegotiationPolicy policy = PolicyOf(control);

  size_t answered = 0;
  const Transcript whole = Drive(policy, {stream}, AnswerFrom(choices, answered));
  if (!whole.failure.empty() && !whole.ended) std::abort();
  CheckSentIsWholePackets(whole.sent);

  answered = 0;
  const Transcript cut =
      Drive(policy, Cut(stream, control >> 2, 13), AnswerFrom(choices, answered));
  if (!(cut == whole)) std::abort();
  if (stream.size() <= 4096) {
    answered = 0;
    const Transcript bytes = Drive(policy, Cut(stream, 0, 1), AnswerFrom(choices, answered));
    if (!(bytes == whole)) std::abort();
  }
  return 0;
}
