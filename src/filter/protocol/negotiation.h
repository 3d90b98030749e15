// Option negotiation, the first packet of a milter connection: the agent
// offers a protocol version, the actions it would let a milter take and the
// steps it could leave out or send without waiting for a reply; the milter
// answers with what it takes of them, by a policy of what it needs and what
// it would like.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "filter/protocol/codes.h"

namespace brenwick::milter {

// What the agent offers.
struct Offer {
  uint32_t version = 0;
  uint32_t actions = 0;
  uint32_t steps = 0;
};

// The macros a milter asks for at one stage: names separated by spaces, as
// "{i} {auth_type}".
struct MacroRequest {
  MacroStage stage = MacroStage::Connect;
  std::string names;
};

// What a milter asks for. Needed bits the agent does not offer refuse the
// negotiation; wanted bits are taken where offered.
struct NegotiationPolicy {
  uint32_t neededActions = 0;
  uint32_t wantedActions = 0;
  uint32_t neededSteps = 0;
  uint32_t wantedSteps = 0;
  // Asked for when the agent offers action::MacroLists (which is then
  // taken); left out otherwise, unless neededActions holds that bit.
  std::vector<MacroRequest> macros;
};

// What both sides agreed: the lower version, and of the actions and steps
// those the agent offered and the milter asked for.
struct Agreement {
  uint32_t version = 0;
  uint32_t actions = 0;
  uint32_t steps = 0;
  std::vector<MacroRequest> macros;

  bool HasAction(uint32_t bit) const { return (actions & bit) == bit; }
  bool HasStep(uint32_t bit) const { return (steps & bit) == bit; }
};

// The agent's offer in a negotiation packet's data: three words (anything
// after them is ignored). None when the data is shorter.
std::optional<Offer> DecodeOffer(std::string_view data);

// The answer policy gives offer, or none with refusal set to one line
// saying why: an agent older than OldestAgentVersion, a needed action or
// step not offered, or a malformed macro request in the policy.
std::optional<Agreement> Negotiate(const Offer& offer, const NegotiationPolicy& policy,
                                   std::string& refusal);

// Appends the negotiation packet that answers with agreement.
void AppendNegotiationAnswer(std::string& out, const Agreement& agreement);

}  // namespace brenwick::milter
