// For the protocol's tests: the negotiation brenwick-milter asks for (see
// milter_callbacks.cpp): headers added and changed, the queue id at the end
// of message; connect, HELO, RCPT, DATA and unknown commands left out;
// headers as they stand, and no replies to headers, their end and the body.
#pragma once

#include "filter/protocol/codes.h"
#include "filter/protocol/negotiation.h"

namespace brenwick::milter {

inline NegotiationPolicy FilterPolicy() {
  NegotiationPolicy policy;
  policy.neededActions = action::AddHeaders | action::ChangeHeaders;
  policy.wantedSteps = step::NoConnect | step::NoHelo | step::NoEnvelopeRecipient |
                       step::NoUnknownCommand | step::NoData | step::HeaderLeadingSpace |
                       step::NoReplyHeader | step::NoReplyEndOfHeaders | step::NoReplyBody;
  policy.macros = {{MacroStage::EndOfMessage, "{i}"}};
  return policy;
}

}  // namespace brenwick::milter
