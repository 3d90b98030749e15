/*
 * Validates a milter's reply and encodes it into packets. CheckReply tests the whole reply against
 * the event it answers and the negotiated agreement, and writes nothing but the problem text;
 * AppendReply then encodes without checking again, so the check has to come first. Splitting the
 * two means that a reply refused for its last header change has put no earlier change into the
 * output. The helpers keep bytes out of SMTP replies and header fields that would break the
 * NUL-terminated encoding or start a new line.
 */
#include "filter/protocol/reply.h"

#include <string_view>

#include "filter/protocol/codes.h"
#include "filter/protocol/framing.h"
#include "filter/protocol/limits.h"

namespace brenwick::milter {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "550 5.7.1 text", "421-..." or a bare "450": a code of the reply's class
// and text of one line the agent can carry.
bool ValidSmtpReply(std::string_view text, char replyClass) {
  // The lower bound also makes the three index reads on the next line valid.
  if (text.size() < 3 || text.size() > MaxSmtpReplyLength) return false;
  if (text[0] != replyClass || !IsDigit(text[1]) || !IsDigit(text[2])) return false;
  // A fourth character has to separate code from text, so "5500 no" fails here while a bare "450"
  // passes.
  if (text.size() > 3 && text[3] != ' ' && text[3] != '-') return false;
  // The explicit length 3 is needed: built from the pointer alone, the view would stop at the
  // leading NUL and search for nothing.
  return text.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos;
}

// A field name: printable ASCII without the colon (RFC 5322's ftext).
bool ValidName(std::string_view name) {
  if (name.empty() || name.size() > MaxHeaderNameLength) return false;
  for (const char c : name) {
    // Bytes above 127 are refused whether char is signed or not: they are negative and below 33,
    // or above 126.
    if (c < 33 || c > 126 || c == ':') return false;
  }
  return true;
}

// A value whose only line breaks are folds: a break that a space or tab
// follows, so that no value can begin a field of its own.
bool ValidValue(std::string_view value) {
  if (value.size() > MaxHeaderValueLength) return false;
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\0') return false;
    // A CR passes only with an LF after it, and the next round then tests that LF for the space or
    // tab. In " a\r\n c" both pass; in " a\r\nX" the LF fails. The size test comes first so that
    // value[i + 1] is not read past the end.
    if (c == '\r' && (i + 1 == value.size() || value[i + 1] != '\n')) return false;
    if (c == '\n' && (i + 1 == value.size() || (value[i + 1] != ' ' && value[i + 1] != '\t'))) {
      return false;
    }
  }
  return true;
}

bool CheckHeaderChange(const HeaderChange& change, const Agreement& agreement,
                       std::string& problem) {
  const bool adds = change.kind == HeaderChangeKind::Add;
  // Deletions fall under ChangeHeaders too, since they are sent as a change with an empty value.
  const uint32_t needed = adds ? action::AddHeaders : action::ChangeHeaders;
  if (!agreement.HasAction(needed)) {
    problem = adds ? "a header addition, which the agent did not agree to"
                   : "a header change, which the agent did not agree to";
    return false;
  }
  // An addition carries no index on the wire, so its index is not looked at.
  if (!adds && change.index == 0) {
    problem = "a header change of field 0; fields count from 1";
    return false;
  }
  if (!ValidName(change.name)) {
    problem = "a header change whose name is empty, too long or not printable ASCII without ':'";
    return false;
  }
  if (change.kind != HeaderChangeKind::Delete && !ValidValue(change.value)) {
    problem =
        "a header change whose value holds a NUL or a line break that is not a fold, "
        "or is too long";
    return false;
  }
  return true;
}

char ReplyByte(ReplyKind kind) {
  switch (kind) {
    case ReplyKind::Continue:
      return reply::Continue;
    case ReplyKind::Accept:
      return reply::Accept;
    case ReplyKind::Reject:
      return reply::Reject;
    case ReplyKind::Tempfail:
      return reply::Tempfail;
    case ReplyKind::Discard:
      return reply::Discard;
    case ReplyKind::Skip:
      return reply::Skip;
  }
  // Reached only by a value that matches no enumerator, as each case above returns.
  return reply::Continue;
}

// The two words and the field of a header action: index, name, value.
std::string HeaderActionData(uint32_t index, bool indexed, std::string_view name,
                             std::string_view value) {
  std::string data;
  // Additions leave the index word out; changes and deletions start with it, and the reader tells
  // the layouts apart by the packet's command.
  if (indexed) AppendUint32(data, index);
  AppendText(data, name);
  AppendText(data, value);
  return data;
}

}  // namespace

bool CheckReply(const Reply& reply, EventKind kind, const Agreement& agreement,
                std::string& problem) {
  // Needs both the right event and the agreed step; the event is tested first, so that is the
  // problem reported when both are wrong.
  if (reply.kind == ReplyKind::Skip) {
    if (kind != EventKind::BodyChunk) {
      problem =
          std::string("a skip in answer to the ") + EventName(kind) + "; it answers body chunks";
      return false;
    }
    if (!agreement.HasStep(step::Skip)) {
      problem = "a skip, which the agent did not agree to";
      return false;
    }
  }
  if (!reply.smtpReply.empty()) {
    const bool rejects = reply.kind == ReplyKind::Reject;
    if (!rejects && reply.kind != ReplyKind::Tempfail) {
      problem = "an SMTP reply with neither a reject nor a tempfail";
      return false;
    }
    // The code's first digit must match the kind, because AppendReply sends the text in place of
    // the kind's own byte and the digit is then all that tells a reject from a tempfail.
    if (!ValidSmtpReply(reply.smtpReply, rejects ? '5' : '4')) {
      problem = std::string("an SMTP reply that is not one line of a ") + (rejects ? "5" : "4") +
                "xx code and text";
      return false;
    }
  }
  if (!reply.headerChanges.empty() && kind != EventKind::EndOfMessage) {
    problem = std::string("header changes in answer to the ") + EventName(kind) +
              "; they answer the end of message";
    return false;
  }
  if (reply.headerChanges.size() > MaxHeaderChanges) {
    problem = "more than " + std::to_string(MaxHeaderChanges) + " header changes";
    return false;
  }
  for (const HeaderChange& change : reply.headerChanges) {
    if (!CheckHeaderChange(change, agreement, problem)) return false;
  }
  return true;
}

void AppendReply(std::string& out, const Reply& answer) {
  // These packets precede the final reply because that reply closes the agent's wait for this
  // event.
  for (const HeaderChange& change : answer.headerChanges) {
    switch (change.kind) {
      case HeaderChangeKind::Add:
        AppendPacket(out, reply::AddHeader, HeaderActionData(0, false, change.name, change.value));
        break;
      case HeaderChangeKind::Change:
        AppendPacket(out, reply::ChangeHeader,
                     HeaderActionData(change.index, true, change.name, change.value));
        break;
      case HeaderChangeKind::Delete:
        AppendPacket(out, reply::ChangeHeader,
                     HeaderActionData(change.index, true, change.name, {}));
        break;
    }
  }
  if (!answer.smtpReply.empty()) {
    std::string data;
    AppendText(data, answer.smtpReply);
    AppendPacket(out, reply::ReplyCode, data);
    // Without this return a second final reply would follow, and the agent would read it as the
    // answer to its next command.
    return;
  }
  AppendPacket(out, ReplyByte(answer.kind), {});
}

}  // namespace brenwick::milter
