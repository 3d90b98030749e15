// The milter's side of one connection, for the event-loop prototype
// (loop_milter): packets in, answers out, negotiated and answered as
// brenwick-milter negotiates and answers on libmilter. No sockets and no
// threads here: the loop frames the packets and moves the bytes, so a test
// drives a session from strings.
//
// What it does not do that brenwick-milter does: --reject-at (every message
// is tagged), reloads and registry requests.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "filter/milter_message.h"
#include "filter/milter_policy.h"
#include "operations/message_score.h"

namespace brenwick {

class OutputSink;

// What a session scores with. One per loop thread, shared by that thread's
// sessions: scoring runs to its end inside one packet's serving, so no two
// sessions use it at once.
class MessageScorer {
 public:
  virtual ~MessageScorer() = default;
  // Scores one message, as brenwick -s scores a file holding its bytes;
  // nothing when it is not whole or cannot be read back (failure says why).
  virtual std::optional<MessageScore> Score(const MessageBytes& message, std::string& failure) = 0;
  // The spam percentage at or above which a message is spam.
  virtual double Threshold() const = 0;
};

// One connection's protocol state. Invariant: bytes_ and senderFields_
// hold the current message since its MAIL FROM (or since the last end,
// abort or new connection), nothing of the one before.
class MilterSession {
 public:
  // scorer and log must outlive the session; log takes one line a message.
  MilterSession(MessageScorer& scorer, OutputSink& log) : scorer_(scorer), log_(log) {}

  // Serves one packet, appending the answers (if any) to out. Returns false
  // when the connection is to be closed: a quit, a negotiation refused, a
  // command before negotiation, a packet it cannot decode, or a command it
  // does not know (libmilter closes on those too).
  bool Serve(char command, std::string_view data, std::string& out);

 private:
  bool Negotiate(std::string_view data, std::string& out);
  void EndOfMessage(std::string& out);
  void EndMessage();

  MessageScorer& scorer_;
  OutputSink& log_;
  bool negotiated_ = false;
  // What the agent granted.
  bool leadingSpaceKept_ = false;
  bool noHeaderReply_ = false;
  bool noEndOfHeadersReply_ = false;
  bool noBodyReply_ = false;
  MessageBytes bytes_;
  SenderVerdictFields senderFields_;
  // The queue id of the end of message's macros, for the log line.
  std::string queueId_;
};

}  // namespace brenwick
