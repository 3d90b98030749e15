// The milter protocol's codes, version 6, as Postfix and Sendmail speak it:
// the command byte of every packet an agent sends, the reply byte of every
// packet a milter sends back, and the bit words option negotiation trades.
// Our own names; the values are the wire's.
#pragma once

#include <cstdint>

namespace brenwick::milter {

// The protocol version this side speaks, and the oldest agent it takes.
inline constexpr uint32_t ProtocolVersion = 6;
inline constexpr uint32_t OldestAgentVersion = 2;

// The command byte of a packet from the agent.
namespace command {
inline constexpr char Abort = 'A';
inline constexpr char BodyChunk = 'B';
inline constexpr char Connect = 'C';
// Macros for the command named by the first data byte, sent just before it.
inline constexpr char Macros = 'D';
// The end of the message; its data, when any, is the body's last bytes.
inline constexpr char EndOfMessage = 'E';
inline constexpr char Helo = 'H';
// The agent's SMTP connection ended; another follows on this one.
inline constexpr char QuitNewConnection = 'K';
inline constexpr char Header = 'L';
inline constexpr char EnvelopeFrom = 'M';
inline constexpr char EndOfHeaders = 'N';
inline constexpr char Negotiate = 'O';
inline constexpr char Quit = 'Q';
inline constexpr char EnvelopeRecipient = 'R';
inline constexpr char Data = 'T';
// An SMTP command the agent does not know.
inline constexpr char UnknownCommand = 'U';
}  // namespace command

// The reply byte of a packet from the milter.
namespace reply {
inline constexpr char Negotiate = 'O';
inline constexpr char Continue = 'c';
inline constexpr char Accept = 'a';
inline constexpr char Reject = 'r';
inline constexpr char Tempfail = 't';
inline constexpr char Discard = 'd';
// Reject or tempfail with the SMTP reply given as text ("550 5.7.1 ...").
inline constexpr char ReplyCode = 'y';
// No more body chunks, please: the agent goes on to the end of message.
inline constexpr char Skip = 's';
// Header actions, at the end of message before its final reply.
inline constexpr char AddHeader = 'h';
inline constexpr char ChangeHeader = 'm';
}  // namespace reply

// The actions word: what the milter may do to a message.
namespace action {
inline constexpr uint32_t AddHeaders = 0x001;
inline constexpr uint32_t ChangeBody = 0x002;
inline constexpr uint32_t AddRecipients = 0x004;
inline constexpr uint32_t DeleteRecipients = 0x008;
inline constexpr uint32_t ChangeHeaders = 0x010;
inline constexpr uint32_t Quarantine = 0x020;
inline constexpr uint32_t ChangeSender = 0x040;
inline constexpr uint32_t AddRecipientsWithArguments = 0x080;
// The milter may name the macros it wants at each stage.
inline constexpr uint32_t MacroLists = 0x100;
inline constexpr uint32_t All = 0x1ff;
}  // namespace action

// The steps word: which commands the agent leaves out (No...), which it
// expects no reply to (NoReply...), and how it sends what it sends.
namespace step {
inline constexpr uint32_t NoConnect = 0x000001;
inline constexpr uint32_t NoHelo = 0x000002;
inline constexpr uint32_t NoEnvelopeFrom = 0x000004;
inline constexpr uint32_t NoEnvelopeRecipient = 0x000008;
inline constexpr uint32_t NoBody = 0x000010;
inline constexpr uint32_t NoHeaders = 0x000020;
inline constexpr uint32_t NoEndOfHeaders = 0x000040;
inline constexpr uint32_t NoReplyHeader = 0x000080;
inline constexpr uint32_t NoUnknownCommand = 0x000100;
inline constexpr uint32_t NoData = 0x000200;
// The milter may answer a body chunk with reply::Skip.
inline constexpr uint32_t Skip = 0x000400;
// Recipients the agent refused are sent too.
inline constexpr uint32_t RejectedRecipients = 0x000800;
inline constexpr uint32_t NoReplyConnect = 0x001000;
inline constexpr uint32_t NoReplyHelo = 0x002000;
inline constexpr uint32_t NoReplyEnvelopeFrom = 0x004000;
inline constexpr uint32_t NoReplyEnvelopeRecipient = 0x008000;
inline constexpr uint32_t NoReplyData = 0x010000;
inline constexpr uint32_t NoReplyUnknownCommand = 0x020000;
inline constexpr uint32_t NoReplyEndOfHeaders = 0x040000;
inline constexpr uint32_t NoReplyBody = 0x080000;
// A header value comes as it stands after the colon, its leading space kept.
inline constexpr uint32_t HeaderLeadingSpace = 0x100000;
inline constexpr uint32_t All = 0x1fffff;
}  // namespace step

// The stage a list of wanted macros is for, in the negotiation answer.
enum class MacroStage : uint32_t {
  Connect = 0,
  Helo = 1,
  EnvelopeFrom = 2,
  EnvelopeRecipient = 3,
  Data = 4,
  EndOfMessage = 5,
  EndOfHeaders = 6,
};
inline constexpr uint32_t LastMacroStage = 6;

// The address family byte of a connect packet.
namespace family {
inline constexpr char Unknown = 'U';
inline constexpr char Unix = 'L';
inline constexpr char Inet4 = '4';
inline constexpr char Inet6 = '6';
}  // namespace family

}  // namespace brenwick::milter
