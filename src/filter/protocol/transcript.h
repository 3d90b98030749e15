// A session driven over an agent's stream cut into pieces, as an event loop
// drives one, written down a line at a time: each event ("> "), then each
// packet the session sent back ("< "), decoded. The unit tests compare
// transcripts with what agents must get; the fuzzer compares the
// transcripts of one stream cut two ways.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "filter/protocol/event.h"
#include "filter/protocol/negotiation.h"
#include "filter/protocol/reply.h"

namespace brenwick::milter {

struct Transcript {
  std::vector<std::string> lines;
  // Every byte the session sent, in order.
  std::string sent;
  bool ended = false;
  std::string failure;

  bool operator==(const Transcript&) const = default;
};

// The reply to an event that awaits one.
using Answerer = std::function<Reply(const Event&)>;

// Makes a session of policy, gives it the pieces one after another, takes
// every event after each and answers those that await a reply with answer.
// An answer the session refuses is written down ("! why") and followed by
// a plain continue.
Transcript Drive(const NegotiationPolicy& policy, const std::vector<std::string_view>& pieces,
                 const Answerer& answer);

// One line for an event: "MAIL FROM: <a@b.test> SIZE=310 ?", the question
// mark when it awaits a reply.
std::string DescribeEvent(const Event& event);
// One line for a packet a milter sends: "add header X-Spam-Flag= YES".
std::string DescribeMilterPacket(char command, std::string_view data);

}  // namespace brenwick::milter
