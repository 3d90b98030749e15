/*
 * Settles what a milter connection may use. DecodeOffer turns the packet's bytes into an Offer,
 * Negotiate weighs that against the policy, and AppendNegotiationAnswer encodes the resulting
 * Agreement as the reply packet. Either of the first two can end the exchange by returning none.
 * No state is kept between calls.
 */
#include "filter/protocol/negotiation.h"

#include <algorithm>
#include <cstdio>

#include "filter/protocol/framing.h"
#include "filter/protocol/limits.h"

namespace brenwick::milter {
namespace {

constexpr size_t OfferSize = 12;

std::string Format(const char* format, uint32_t a, uint32_t b = 0) {
  char line[160];
  std::snprintf(line, sizeof line, format, a, b);
  return line;
}

// The names go out as NUL-terminated text, so a NUL inside them would end the list early for the
// reader.
bool WellFormed(const MacroRequest& request) {
  return static_cast<uint32_t>(request.stage) <= LastMacroStage && !request.names.empty() &&
         request.names.size() <= MaxMacroRequestLength &&
         request.names.find('\0') == std::string::npos;
}

}  // namespace

std::optional<Offer> DecodeOffer(std::string_view data) {
  // Keeps both substr calls and the last four-byte read inside the data.
  if (data.size() < OfferSize) return std::nullopt;
  return Offer{ReadUint32(data), ReadUint32(data.substr(4)), ReadUint32(data.substr(8))};
}

std::optional<Agreement> Negotiate(const Offer& offer, const NegotiationPolicy& policy,
                                   std::string& refusal) {
  if (offer.version < OldestAgentVersion) {
    refusal = Format("the agent offers protocol version %u; the milter takes %u or later",
                     offer.version, OldestAgentVersion);
    return std::nullopt;
  }
  if ((offer.actions & policy.neededActions) != policy.neededActions) {
    refusal =
        Format("the agent does not offer the actions the milter needs (needs 0x%x, offers 0x%x)",
               policy.neededActions, offer.actions);
    return std::nullopt;
  }
  if ((offer.steps & policy.neededSteps) != policy.neededSteps) {
    refusal = Format(
        "the agent does not offer the protocol steps the milter needs (needs 0x%x, offers 0x%x)",
        policy.neededSteps, offer.steps);
    return std::nullopt;
  }
  // Runs before the test for action::MacroLists, so a malformed policy is refused even when the
  // agent could not be sent the lists.
  for (const MacroRequest& request : policy.macros) {
    if (!WellFormed(request)) {
      refusal = Format("the milter's macro request for stage %u is malformed",
                       static_cast<uint32_t>(request.stage));
      return std::nullopt;
    }
  }
  Agreement agreement;
  agreement.version = std::min(offer.version, ProtocolVersion);
  // The mask drops bits that were offered but not asked for: steps 0x301fffff against a policy of
  // 0x1c038b give 0x1c038b.
  agreement.actions = offer.actions & (policy.neededActions | policy.wantedActions);
  agreement.steps = offer.steps & (policy.neededSteps | policy.wantedSteps);
  // Sending lists requires the bit in the answer, even if the policy's action masks omit it: 0x11
  // becomes 0x111.
  if (!policy.macros.empty() && (offer.actions & action::MacroLists) != 0) {
    agreement.actions |= action::MacroLists;
    agreement.macros = policy.macros;
  }
  return agreement;
}

void AppendNegotiationAnswer(std::string& out, const Agreement& agreement) {
  std::string data;
  AppendUint32(data, agreement.version);
  AppendUint32(data, agreement.actions);
  AppendUint32(data, agreement.steps);
  for (const MacroRequest& request : agreement.macros) {
    AppendUint32(data, static_cast<uint32_t>(request.stage));
    AppendText(data, request.names);
  }
  AppendPacket(out, reply::Negotiate, data);
}

}  // namespace brenwick::milter
