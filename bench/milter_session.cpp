#include "milter_session.h"

#include <libmilter/mfapi.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "filter/milter_policy.h"
#include "filter/milter_service.h"
#include "milter_wire.h"
#include "operations/message_score.h"
#include "platform/output_sink.h"

namespace brenwick {
namespace {

namespace wire = milter_wire;

constexpr uint32_t NeededActions = SMFIF_ADDHDRS | SMFIF_CHGHDRS;
// The steps brenwick-milter has no callback for, and the replies it leaves
// out: only the end of the message is answered.
constexpr uint32_t WantedSteps = SMFIP_NOCONNECT | SMFIP_NOHELO | SMFIP_NORCPT | SMFIP_NOUNKNOWN |
                                 SMFIP_NODATA | SMFIP_HDR_LEADSPC | SMFIP_NR_HDR | SMFIP_NR_EOH |
                                 SMFIP_NR_BODY;

void AppendReply(std::string& out, char reply) { wire::AppendPacket(out, reply, {}); }

// A rejection would also need its reply code (SMFIR_REPLYCODE), which the
// prototype never sends: it takes no --reject-at.
char ReplyOf(MessageAnswer answer) {
  switch (answer) {
    case MessageAnswer::Reject:
      return SMFIR_REJECT;
    case MessageAnswer::Defer:
      return SMFIR_TEMPFAIL;
    case MessageAnswer::Accept:
      break;
  }
  return SMFIR_ACCEPT;
}

}  // namespace

bool MilterSession::Negotiate(std::string_view data, std::string& out) {
  const std::optional<wire::Negotiated> offer = wire::DecodeOptionNegotiation(data);
  // libmilter takes no agent older than version 2.
  if (!offer || offer->version < 2) return false;
  if ((offer->actions & NeededActions) != NeededActions) return false;
  wire::Negotiated granted;
  granted.version = std::min<uint32_t>(offer->version, wire::ProtocolVersion);
  granted.actions = NeededActions;
  // The queue id for the log, at the end of the message, as brenwick-milter asks.
  const bool macroList = (offer->actions & SMFIF_SETSYMLIST) != 0;
  if (macroList) granted.actions |= SMFIF_SETSYMLIST;
  granted.steps = offer->steps & WantedSteps;
  leadingSpaceKept_ = (granted.steps & SMFIP_HDR_LEADSPC) != 0;
  noHeaderReply_ = (granted.steps & SMFIP_NR_HDR) != 0;
  noEndOfHeadersReply_ = (granted.steps & SMFIP_NR_EOH) != 0;
  noBodyReply_ = (granted.steps & SMFIP_NR_BODY) != 0;
  wire::AppendNegotiationReply(out, granted, SMFIM_EOM, macroList ? "{i}" : "");
  negotiated_ = true;
  return true;
}

void MilterSession::EndMessage() {
  bytes_.Clear();
  senderFields_.Clear();
  queueId_.clear();
}

void MilterSession::EndOfMessage(std::string& out) {
  const auto start = std::chrono::steady_clock::now();
  const std::string queueId = queueId_.empty() ? "NOQUEUE" : queueId_;
  bytes_.EndHeaders();  // a message the agent sent no end of headers for
  std::string failure;
  const std::optional<MessageScore> scored = scorer_.Score(bytes_, failure);
  if (!scored) {
    const Deferral deferral = DeferUnheldMessage(queueId, failure);
    log_.Print("%s\n", deferral.logLine.c_str());
    EndMessage();
    AppendReply(out, ReplyOf(deferral.answer));
    return;
  }
  const MessageScore& score = *scored;
  // No --reject-at here: every message is accepted, tagged.
  const ScoredAnswer answer = AnswerScoredMessage(score, scorer_.Threshold(), std::nullopt,
                                                  senderFields_, leadingSpaceKept_);
  for (const HeaderEdit& edit : answer.edits) {
    if (edit.deleteCount == 0) {
      wire::AppendAddHeader(out, edit.name, edit.value);
    }
    for (uint32_t index = edit.deleteCount; index >= 1; --index) {
      wire::AppendChangeHeader(out, index, edit.name, "");
    }
  }
  AppendReply(out, ReplyOf(answer.answer));
  EndMessage();
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  log_.Print(
      "%s\n",
      MessageLogLine(queueId, score.percentageText, answer.verdict, elapsed.count()).c_str());
}

bool MilterSession::Serve(char command, std::string_view data, std::string& out) {
  if (command == SMFIC_OPTNEG) return Negotiate(data, out);
  if (command == SMFIC_QUIT) return false;
  if (!negotiated_) return false;
  switch (command) {
    case SMFIC_MACRO:
      // Only the queue id of the end of message is kept; the rest is ignored.
      if (!data.empty() && data[0] == SMFIC_BODYEOB) {
        const std::optional<std::string_view> id = wire::FindMacro(data, "i");
        if (id) queueId_ = *id;
      }
      return true;
    case SMFIC_MAIL:
      EndMessage();
      AppendReply(out, SMFIR_CONTINUE);
      return true;
    case SMFIC_HEADER: {
      const std::optional<wire::HeaderView> field = wire::DecodeHeader(data);
      if (!field) return false;
      bytes_.AppendHeader(field->name, field->value, leadingSpaceKept_);
      senderFields_.Note(field->name);
      if (!noHeaderReply_) AppendReply(out, SMFIR_CONTINUE);
      return true;
    }
    case SMFIC_EOH:
      bytes_.EndHeaders();
      if (!noEndOfHeadersReply_) AppendReply(out, SMFIR_CONTINUE);
      return true;
    case SMFIC_BODY:
      bytes_.AppendBody(data);
      if (!noBodyReply_) AppendReply(out, SMFIR_CONTINUE);
      return true;
    case SMFIC_BODYEOB:
      // The end may carry the last body chunk.
      bytes_.AppendBody(data);
      EndOfMessage(out);
      return true;
    case SMFIC_ABORT:
      if (bytes_.Size() > 0) {
        log_.Print("%s: message aborted after %zu bytes; not scored\n",
                   queueId_.empty() ? "NOQUEUE" : queueId_.c_str(), bytes_.Size());
      }
      EndMessage();
      return true;
    case SMFIC_QUIT_NC:
      // The agent's next SMTP connection follows on this one.
      EndMessage();
      return true;
    case SMFIC_CONNECT:
    case SMFIC_HELO:
    case SMFIC_RCPT:
    case SMFIC_DATA:
    case SMFIC_UNKNOWN:
      // Steps brenwick-milter has no callback for, when the agent sends them
      // all the same: libmilter answers continue.
      AppendReply(out, SMFIR_CONTINUE);
      return true;
    default:
      return false;
  }
}

}  // namespace brenwick
