#include "filter/milter_callbacks.h"

#include <libmilter/mfapi.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "filter/milter_message.h"
#include "filter/milter_policy.h"
#include "filter/milter_service.h"
#include "message/parsed_message.h"
#include "operations/message_score.h"
#include "platform/output_sink.h"

namespace brenwick {
namespace {

// The service every callback serves from (see RegisterMilter).
MilterService* service = nullptr;

// What the milter keeps of one connection, from its first callback to
// xxfi_close. libmilter may run a connection's callbacks on different
// threads, but never two at once: a session is used by one thread at a time.
// Its memory: the current message's bytes (once, see MessageBytes), of which
// at most MessageBytes::RetainedCapacity stays mapped after the message's end
// or abort; the scoring scratch (about 30 KB, made at the first end of
// message and kept for the next ones).
struct Session {
  MessageBytes bytes;
  SenderVerdictFields senderFields;
  std::unique_ptr<ParsedMessage> scratch;
  // What the transfer agent granted (xxfi_negotiate).
  bool leadingSpaceKept = false;
  bool noHeaderReply = false;
  bool noEndOfHeadersReply = false;
  bool noBodyReply = false;

  void EndMessage() {
    bytes.Clear();
    senderFields.Clear();
  }
};

Session* SessionOf(SMFICTX* context) {
  auto* session = static_cast<Session*>(smfi_getpriv(context));
  if (session == nullptr) {
    session = new (std::nothrow) Session;
    if (session == nullptr || smfi_setpriv(context, session) != MI_SUCCESS) {
      delete session;
      return nullptr;
    }
  }
  return session;
}

sfsistat Negotiate(SMFICTX* context, unsigned long actions, unsigned long steps, unsigned long,
                   unsigned long, unsigned long* actionsWanted, unsigned long* stepsWanted,
                   unsigned long*, unsigned long*) {
  constexpr unsigned long NeededActions = SMFIF_ADDHDRS | SMFIF_CHGHDRS;
  if ((actions & NeededActions) != NeededActions) return SMFIS_REJECT;
  Session* session = SessionOf(context);
  if (session == nullptr) return SMFIS_TEMPFAIL;
  *actionsWanted = NeededActions;
  // The queue id for the log, at the end of the message.
  if ((actions & SMFIF_SETSYMLIST) != 0 &&
      smfi_setsymlist(context, SMFIM_EOM, const_cast<char*>("{i}")) == MI_SUCCESS) {
    *actionsWanted |= SMFIF_SETSYMLIST;
  }
  // Steps we have no callback for are skipped; replies to headers, to their
  // end and to body chunks are left out where the agent allows (a round
  // trip each saved: only the end of the message is answered).
  unsigned long wanted =
      steps & (SMFIP_NOCONNECT | SMFIP_NOHELO | SMFIP_NORCPT | SMFIP_NOUNKNOWN | SMFIP_NODATA);
  wanted |= steps & (SMFIP_HDR_LEADSPC | SMFIP_NR_HDR | SMFIP_NR_EOH | SMFIP_NR_BODY);
  session->leadingSpaceKept = (wanted & SMFIP_HDR_LEADSPC) != 0;
  session->noHeaderReply = (wanted & SMFIP_NR_HDR) != 0;
  session->noEndOfHeadersReply = (wanted & SMFIP_NR_EOH) != 0;
  session->noBodyReply = (wanted & SMFIP_NR_BODY) != 0;
  *stepsWanted = wanted;
  return SMFIS_CONTINUE;
}

sfsistat EnvelopeFrom(SMFICTX* context, char**) {
  Session* session = SessionOf(context);
  if (session == nullptr) return SMFIS_TEMPFAIL;
  session->EndMessage();
  return SMFIS_CONTINUE;
}

sfsistat Header(SMFICTX* context, char* name, char* value) {
  Session* session = SessionOf(context);
  if (session == nullptr) return SMFIS_TEMPFAIL;
  session->bytes.AppendHeader(name, value, session->leadingSpaceKept);
  session->senderFields.Note(name);
  return session->noHeaderReply ? SMFIS_NOREPLY : SMFIS_CONTINUE;
}

sfsistat EndOfHeaders(SMFICTX* context) {
  Session* session = SessionOf(context);
  if (session == nullptr) return SMFIS_TEMPFAIL;
  session->bytes.EndHeaders();
  return session->noEndOfHeadersReply ? SMFIS_NOREPLY : SMFIS_CONTINUE;
}

sfsistat Body(SMFICTX* context, unsigned char* chunk, size_t size) {
  Session* session = SessionOf(context);
  if (session == nullptr) return SMFIS_TEMPFAIL;
  session->bytes.AppendBody(std::string_view(reinterpret_cast<const char*>(chunk), size));
  return session->noBodyReply ? SMFIS_NOREPLY : SMFIS_CONTINUE;
}

std::string QueueId(SMFICTX* context) {
  const char* id = smfi_getsymval(context, const_cast<char*>("i"));
  if (id == nullptr) id = smfi_getsymval(context, const_cast<char*>("{i}"));
  return id != nullptr && *id != '\0' ? id : "NOQUEUE";
}

sfsistat StatusOf(MessageAnswer answer) {
  switch (answer) {
    case MessageAnswer::Reject:
      return SMFIS_REJECT;
    case MessageAnswer::Defer:
      return SMFIS_TEMPFAIL;
    case MessageAnswer::Accept:
      break;
  }
  return SMFIS_ACCEPT;
}

// Makes the edits in their order; false when the agent refuses one.
bool EditHeaders(SMFICTX* context, const std::vector<HeaderEdit>& edits) {
  for (const HeaderEdit& edit : edits) {
    char* name = const_cast<char*>(edit.name.c_str());
    if (edit.deleteCount == 0) {
      if (smfi_addheader(context, name, const_cast<char*>(edit.value.c_str())) != MI_SUCCESS) {
        return false;
      }
      continue;
    }
    for (uint32_t index = edit.deleteCount; index >= 1; --index) {
      if (smfi_chgheader(context, name, static_cast<int>(index), nullptr) != MI_SUCCESS) {
        return false;
      }
    }
  }
  return true;
}

sfsistat EndOfMessage(SMFICTX* context) {
  const auto start = std::chrono::steady_clock::now();
  Session* session = SessionOf(context);
  if (session == nullptr) return SMFIS_TEMPFAIL;
  const std::string queueId = QueueId(context);
  OutputSink& log = service->Log();
  session->bytes.EndHeaders();  // a message the agent sent no end of headers for
  // The model in use now serves this message to its end, reload or not.
  const std::shared_ptr<const ScoringModel> model = service->ModelForMessage();
  if (model == nullptr) {
    // No dictionary yet: the message passes as it came, without our fields
    // and with the sender's; the service's notices say so.
    session->EndMessage();
    return SMFIS_ACCEPT;
  }
  if (session->scratch == nullptr) {
    session->scratch.reset(new (std::nothrow) ParsedMessage);
    if (session->scratch == nullptr) {
      log.Print("%s: no memory to score the message; it is deferred\n", queueId.c_str());
      session->EndMessage();
      return SMFIS_TEMPFAIL;
    }
  }
  std::string failure;
  const std::optional<MessageScore> scored =
      ScoreHeldMessage(*model, session->bytes, *session->scratch, failure);
  if (!scored) {
    const Deferral deferral = DeferUnheldMessage(queueId, failure);
    log.Print("%s\n", deferral.logLine.c_str());
    session->EndMessage();
    return StatusOf(deferral.answer);
  }
  const MessageScore& score = *scored;
  const ScoredAnswer scoredAnswer =
      AnswerScoredMessage(score, model->settings.spamThreshold, service->RejectAt(),
                          session->senderFields, session->leadingSpaceKept);
  if (scoredAnswer.answer == MessageAnswer::Reject) {
    smfi_setreply(context, const_cast<char*>(RejectionReplyCode),
                  const_cast<char*>(RejectionStatusCode),
                  const_cast<char*>(scoredAnswer.rejectionText.c_str()));
  } else if (!EditHeaders(context, scoredAnswer.edits)) {
    log.Print("%s: the transfer agent refused our header fields; the message is deferred\n",
              queueId.c_str());
    session->EndMessage();
    return SMFIS_TEMPFAIL;
  }
  session->EndMessage();
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  log.Print(
      "%s\n",
      MessageLogLine(queueId, score.percentageText, scoredAnswer.verdict, elapsed.count()).c_str());
  return StatusOf(scoredAnswer.answer);
}

// libmilter calls this when the agent aborts a message and when a
// connection breaks in the middle of one (a packet it cannot frame, the
// peer gone), and logs neither. Only a message whose header or body had
// begun is logged: an agent aborts a message without any routinely, when
// it refuses every recipient.
sfsistat Abort(SMFICTX* context) {
  auto* session = static_cast<Session*>(smfi_getpriv(context));
  if (session == nullptr) return SMFIS_CONTINUE;
  if (session->bytes.Size() > 0) {
    service->Log().Print(
        "%s: message aborted or its connection broken after %zu bytes; not scored\n",
        QueueId(context).c_str(), session->bytes.Size());
  }
  session->EndMessage();
  return SMFIS_CONTINUE;
}

// Always called at a connection's end. A connection without a session never
// negotiated: it sent something other than the milter protocol, or nothing.
sfsistat Close(SMFICTX* context) {
  auto* session = static_cast<Session*>(smfi_getpriv(context));
  if (session == nullptr) {
    service->Log().Print("a connection closed before negotiating the milter protocol\n");
    return SMFIS_CONTINUE;
  }
  delete session;
  smfi_setpriv(context, nullptr);
  return SMFIS_CONTINUE;
}

}  // namespace

bool RegisterMilter(MilterService& serving) {
  service = &serving;
  smfiDesc description{};
  description.xxfi_name = const_cast<char*>("brenwick-milter");
  description.xxfi_version = SMFI_VERSION;
  description.xxfi_flags = SMFIF_ADDHDRS | SMFIF_CHGHDRS;
  description.xxfi_envfrom = EnvelopeFrom;
  description.xxfi_header = Header;
  description.xxfi_eoh = EndOfHeaders;
  description.xxfi_body = Body;
  description.xxfi_eom = EndOfMessage;
  description.xxfi_abort = Abort;
  description.xxfi_close = Close;
  description.xxfi_negotiate = Negotiate;
  return smfi_register(description) == MI_SUCCESS;
}

}  // namespace brenwick
